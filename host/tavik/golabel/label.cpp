/*
 * Holds texts and their positions as two separate blocks and turns plain style values into a Qt
 * font and colour. Either block can be replaced alone and neither setter compares their lengths,
 * so callers must keep one text per vertex themselves. The comparison is made when texts are
 * loaded, which is why positions have to be restored first. A style change reaches existing text
 * items and visuals only on request.
 */
#include "tavik/golabel/label.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"

#include <cmath>

namespace tavik::golabel::label
{

using utils::logger::logger;

namespace
{

int channel(double value, const char* what)
{
    // The negated range test also refuses NaN, for which both comparisons are false. A value such
    // as 254.5 passes the range but fails the floor test, so no fraction is silently dropped by
    // the cast.
    if (!(value >= 0 && value <= 255) || value != std::floor(value))
    {
        throw ValueError(std::string("text style ") + what +
                         " must be a whole number from 0 to 255, not " + format_real(value));
    }
    return static_cast<int>(value);
}

} // namespace

LabelTextStyle drawn_text_style(const utils::plotting::TextStyle& style)
{
    // Components past the third are ignored, since alpha comes from `opacity` and not from the
    // colour list.
    if (style.color.size() < 3)
    {
        throw ValueError("text style color needs red, green and blue, not " +
                         std::to_string(style.color.size()) + " components");
    }
    LabelTextStyle drawn;
    // Assigns only the base part, the plain style values; the font and colour members are filled
    // in separately below.
    static_cast<utils::plotting::TextStyle&>(drawn) = style;
    drawn.qcolor = QColor(channel(style.color[0], "red"), channel(style.color[1], "green"),
                          channel(style.color[2], "blue"), channel(style.opacity, "opacity"));
    // A size that is zero, negative, infinite or NaN raises no error: the font simply keeps its
    // default size.
    if (style.font_size > 0 && std::isfinite(style.font_size))
    {
        drawn.qfont.setPointSizeF(style.font_size);
    }
    return drawn;
}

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
    // The text block is created on first use. Until then the label has no texts at all, which is a
    // different state from holding an empty text array.
    if (!vertexes.label)
    {
        vertexes.label.emplace();
    }
    vertexes.label->set(std::move(label), save);
}

void Label::set_text_style(std::optional<LabelTextStyle> style, bool update_plots)
{
    // A style passed in is taken as it is: its font and colour are not derived again from its
    // plain values. Make it with `drawn_text_style` so that the two agree.
    text_style = style ? std::move(*style) : drawn_text_style(utils::plotting::TEXT_STYLE);
    if (!update_plots)
    {
        return;
    }
    // Only the colour is passed on to existing 2-D items; a new font or size is not sent to them
    // here.
    for (const auto& item : pg2d_labels)
    {
        item->setColor(text_style.qcolor);
    }
    api::dataobject::VisualUpdate restyle;
    // Colours go to the visuals as fractions from 0 to 1, so a channel of 255 arrives as 1.0. The
    // text items above take the QColor itself.
    restyle.color = std::vector<double>{text_style.qcolor.redF(), text_style.qcolor.greenF(),
                                        text_style.qcolor.blueF(), text_style.qcolor.alphaF()};
    for (const auto* visuals : {&vs2d, &vs3d})
    {
        for (const auto& [key, visual] : *visuals)
        {
            visual->handy_update(restyle);
        }
    }
}

const api::dataobject::StoredKind& Label::stored_kind() const
{
    namespace steps = api::dataobject::steps;
    static const api::dataobject::StoredKind kind{
        {&ProjVault::ct_geometry_type, &ProjVault::ct_text_style, &ProjVault::ct_point_vertexes,
         &ProjVault::ct_text_labels},
        {steps::save_geom,
         steps::save<Label>(
             [](Label& l, ProjVault& v, bool to_project, bool to_object)
             {
                 v.save_vtx(l.name, l.vertexes, to_project, to_object);
             }),
         steps::save<Label>(
             [](Label& l, ProjVault& v, bool to_project, bool to_object)
             {
                 v.save_lbl(l.name, l.vertexes, to_project, to_object);
             }),
         steps::save<Label>(
             [](Label& l, ProjVault& v, bool, bool)
             {
                 v.save_tsty(l.name, l.text_style);
             })},
        {steps::load<Label>(
             [](Label& l, ProjVault& v, bool save)
             {
                 l.set_vertexes(l.load_stored_vertexes(v), save);
             }),
         steps::load<Label>(
             [](Label& l, ProjVault& v, bool save)
             {
                 l.load_labels(v, save);
             }),
         steps::load<Label>(
             [](Label& l, ProjVault& v, bool)
             {
                 // The drawing font and colour are rebuilt from the loaded values, so a stored
                 // colour out of range throws ValueError here. No item or visual is restyled by
                 // this step.
                 l.text_style = drawn_text_style(v.load_tsty(l.name));
             })}};
    return kind;
}

void Label::load_labels(ProjVault& v, bool save)
{
    NdArray labels = v.load_lbl(name);
    // With 5 positions in the object, exactly 5 texts are accepted. A numeric array is refused
    // even when its length fits.
    if (labels.dtype() != DType::text || labels.ndim() != 1 ||
        labels.rows() != vertexes.xyz.array.rows())
    {
        refuse_load("text_labels", "the labels are " + labels.dtype_name() + " " +
                                       shape_text(labels.shape()) +
                                       ", expected one text for each of " +
                                       std::to_string(vertexes.xyz.array.rows()) + " vertexes");
    }
    set_labels(std::move(labels), save);
}

void Label::for_each_block(const std::function<void(Block&)>& visit)
{
    vertexes.for_each(visit);
}

void Label::translate_xyz(double x, double y, double z)
{
    // Going through `set_vertexes` gives the moved positions the usual check and stamp. The texts
    // are left alone, as they belong to vertexes by row.
    set_vertexes(api::dataobject::moved_xyz(vertexes.xyz.array, x, y, z, false));
}

} // namespace tavik::golabel::label
