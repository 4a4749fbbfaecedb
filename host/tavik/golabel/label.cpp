#include "tavik/golabel/label.h"

#include "tavik/core/error.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"

namespace tavik::golabel::label
{

using utils::logger::logger;

Label::Label(std::string name_)
    : DataObject(std::move(name_))
{
    vertexes.xyz.array = NdArray::zeros(DType::float64, {0, 3});
    set_text_style();
}

void Label::set_vertexes(NdArray xyz, bool save)
{
    api::dataobject::check_xyz(xyz, "positions of " + name);
    vertexes.xyz.set(std::move(xyz), save);
}

void Label::set_labels(NdArray label, bool save)
{
    if (label.dtype() != DType::text || label.ndim() != 1)
    {
        throw ValueError("texts of " + name + " must be a one-axis text array, not " +
                         label.dtype_name() + " " + shape_text(label.shape()));
    }
    if (!vertexes.label)
    {
        vertexes.label.emplace();
    }
    vertexes.label->set(std::move(label), save);
}

void Label::set_text_style(std::optional<utils::plotting::TextStyle> style)
{
    text_style = style ? std::move(*style) : utils::plotting::TEXT_STYLE;
}

void Label::create_sqlite_tables()
{
    ProjVault& v = vault();
    v.ct_geometry_type();
    v.ct_text_style();
    v.ct_point_vertexes();
    v.ct_text_labels();
}

void Label::save_to_sqlite(std::shared_ptr<ProjVault> projvault, bool to_project, bool to_object)
{
    logger.info("Start save object: {}", name);
    ProjVault& v = vault_or(projvault);
    v.save_geom(name, geometry_type());
    v.save_vtx(name, vertexes, to_project, to_object);
    v.save_lbl(name, vertexes, to_project, to_object);
    v.save_tsty(name, text_style);
    logger.info("Done save object: {}", name);
}

void Label::load_from_sqlite(std::shared_ptr<ProjVault> projvault, bool save)
{
    logger.info("Start load {}", name);
    if (projvault != nullptr)
    {
        set_database(std::move(projvault));
    }
    ProjVault& v = vault();
    set_vertexes(v.load_vtx(name), save);
    NdArray labels = v.load_lbl(name);
    if (labels.dtype() != DType::text || labels.ndim() != 1 ||
        labels.rows() != vertexes.xyz.array.rows())
    {
        refuse_load("text_labels", "the labels are " + labels.dtype_name() + " " +
                                       shape_text(labels.shape()) +
                                       ", expected one text for each of " +
                                       std::to_string(vertexes.xyz.array.rows()) + " vertexes");
    }
    set_labels(std::move(labels), save);
    text_style = v.load_tsty(name);
    logger.info("Complete load {}", name);
}

void Label::for_each_block(const std::function<void(Block&)>& visit)
{
    vertexes.for_each(visit);
}

} // namespace tavik::golabel::label
