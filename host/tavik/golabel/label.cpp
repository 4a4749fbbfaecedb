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
    set_labels(v.load_lbl(name), save);
    text_style = v.load_tsty(name);
    logger.info("Complete load {}", name);
}

void Label::mark_changed()
{
    DataObject::mark_changed();
    vertexes.touch_all();
}

namespace
{

// Moves the (N, 3) coordinates by (x, y, z), or turns their depths over, into a new float64
// array.
NdArray moved(const NdArray& xyz, double x, double y, double z, bool flip)
{
    NdArray out = xyz.astype(DType::float64);
    const auto v = out.values<double>();
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
    {
        v[i] += x;
        v[i + 1] += y;
        v[i + 2] = flip ? -v[i + 2] : v[i + 2] + z;
    }
    return out;
}

} // namespace

void Label::translate_xyz(double x, double y, double z)
{
    set_vertexes(moved(vertexes.xyz.array, x, y, z, false));
}

} // namespace tavik::golabel::label
