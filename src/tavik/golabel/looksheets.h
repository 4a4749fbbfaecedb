// The two style pages of a label object in the style editor: the graphics page (opacity, colour,
// font, angle and anchor of the texts) and the information page (the object's name and number
// of labels). The style editor makes the graphics page first and the information page second.
#pragma once

#include "tavik/golabel/label.h"
#include "tavik/widgets/lookpane.h"

#include <QColor>
#include <QFont>

class QLineEdit;
class QScrollBar;

namespace tavik::golabel::looksheets
{

using widgets::lookpane::ConfigDialog;
using widgets::lookpane::LookPane;

/// The graphics page of a label: what the texts look like. Dragging the opacity bar recolours
/// the label's 2-D texts at once; everything else waits for `apply_changes`. GUI thread only.
class GraphicsPage : public LookPane
{
    Q_OBJECT

public:
    /// The title, translated from "Graphics" on first use, and the "genprefs" icon.
    static const std::optional<QString>& NAME();
    static const std::optional<QIcon>& ICON();

    using LookPane::LookPane;

    /// The opacity (0 to 255), used as the colour's alpha; made by `setup_page`.
    QScrollBar* opacity = nullptr;
    /// The angle as text, and the anchor as "x, y"; made by `setup_page`.
    QLineEdit* angle = nullptr;
    QLineEdit* anchor = nullptr;
    /// The label's own text style (not a copy), bound by `load_style`; none before.
    label::LabelTextStyle* text_style = nullptr;
    /// The working font and colour (the colour's alpha is the opacity).
    QFont font;
    QColor qcolor;

    /// Builds the "Text" group (opacity bar, "Pick color", "Pick font") above the "Geometry"
    /// group (angle, anchor and three rows still to come).
    void setup_page() override;
    /// Fills the page from the label's text style. Throws TypeError when the object is not a
    /// label, ValueError before `setup_page` or when its colour has not exactly four components or
    /// a component or the opacity is not a whole number from 0 to 255; steps already done keep
    /// their effect.
    void load_style() override;
    /// Writes angle, anchor, colour with the opacity, opacity, colour, font and font size into
    /// the label's text style and restyles the label with its displays. Every text is converted
    /// before the first write: ValueError, with the style unchanged and the label not
    /// restyled, when the angle is not a number or the anchor is not exactly two numbers.
    void apply_changes() override;

    /// The bar was dragged: the working colour takes the bar's value as alpha, and every 2-D
    /// text of the label is drawn in it. The text style is not touched.
    void opacity_changed();
    /// Asks for a colour, starting from the working colour; a chosen one becomes the working
    /// colour, a cancel keeps it.
    void color_picker();
    /// Asks for a font, starting from the working font; an accepted one becomes the working
    /// font.
    void font_picker();

    const std::optional<QString>& get_name() const override
    {
        return NAME();
    }
    const std::optional<QIcon>& get_icon() const override
    {
        return ICON();
    }

private:
    label::Label& label() const;
    /// Throws ValueError when `setup_page` has not built the widgets yet.
    void check_built() const;
};

/// The information page of a label: its name and its number of labels, read once when the page
/// is built. It loads and applies nothing. GUI thread only.
class DataInfoPage : public LookPane
{
    Q_OBJECT

public:
    /// The title "Information" (never translated) and the "DataInformation" icon.
    static const std::optional<QString>& NAME();
    static const std::optional<QIcon>& ICON();

    using LookPane::LookPane;

    /// Two rows: "Object name" with the name as stored, "Number of labels" with its count.
    /// Throws TypeError when the object is not a label, ValueError when the page has none.
    void setup_page() override;
    void load_style() override
    {
    }
    void apply_changes() override
    {
    }

    const std::optional<QString>& get_name() const override
    {
        return NAME();
    }
    const std::optional<QIcon>& get_icon() const override
    {
        return ICON();
    }
};

} // namespace tavik::golabel::looksheets
