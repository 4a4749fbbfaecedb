// The host's label object: texts placed at map points, with a text style, saved to and loaded
// from a project store.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/core/blocks.h"
#include "tavik/utils/plotting.h"

#include <QColor>
#include <QFont>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavik::golabel::label
{

using api::dataobject::ProjVault;

/// A label's text style: the stored values (size, angle, anchor, colour, opacity) and the font
/// and colour the texts are drawn with. `qcolor` carries the opacity as its alpha.
struct LabelTextStyle : utils::plotting::TextStyle
{
    QFont qfont;
    QColor qcolor;
};

/// `style` with the drawing font (point size `font_size`, when positive) and colour (`color`'s
/// red, green and blue, `opacity` as alpha). Throws ValueError when `color` has fewer than three
/// components or a component or the opacity is not a whole number from 0 to 255.
LabelTextStyle drawn_text_style(const utils::plotting::TextStyle& style);

/// One 2-D text item of a label as a viewer draws it; the viewer fills it in.
class TextItem
{
public:
    virtual ~TextItem() = default;
    /// Draws the text in `color` (alpha included) from now on.
    virtual void setColor(const QColor& color) = 0;
};

/// Texts at points, of geometry type "Label": `vertexes` holds the positions `xyz` and the
/// texts `label`, one per vertex.
class Label : public api::dataobject::DataObject
{
public:
    /// No points, no texts, the default text style.
    explicit Label(std::string name = {});

    std::string geometry_type() const override
    {
        return "Label";
    }

    Vertexes vertexes;
    LabelTextStyle text_style;
    /// The label's texts in 2-D viewers, in vertex order; the viewers add and remove them.
    std::vector<std::shared_ptr<TextItem>> pg2d_labels;

    std::int64_t n_vertexes() const noexcept
    {
        return vertexes.xyz.array.rows();
    }
    /// Replaces the positions ((N, 3), numeric) and stamps the change as `save` says.
    /// Moves every label by (x, y, z); stamps the change.
    void translate_xyz(double x = 0, double y = 0, double z = 0);
    void set_vertexes(NdArray xyz, bool save = true);
    /// Replaces the texts (a one-axis text array) and stamps the change as `save` says.
    /// Throws ValueError for another type or shape.
    void set_labels(NdArray label, bool save = true);
    /// Sets the text style; without one, TEXT_STYLE with its drawing font and colour. With
    /// `update_plots`, the 2-D texts take the style's colour and every visual is restyled.
    void set_text_style(std::optional<LabelTextStyle> text_style = std::nullopt,
                        bool update_plots = false);

    /// Tables: geometry type, text style, vertexes and texts. A save writes geometry type,
    /// positions, texts (KeyError "label" when the object has none) and text style; a load
    /// restores positions, texts (refused unless one per vertex) and text style.
    const api::dataobject::StoredKind& stored_kind() const override;
    /// Restores the texts from `v`, refusing anything but one text per vertex.
    void load_labels(ProjVault& v, bool save);

    void for_each_block(const std::function<void(Block&)>& visit) override;
};

} // namespace tavik::golabel::label
