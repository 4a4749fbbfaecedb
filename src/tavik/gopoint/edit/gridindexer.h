// The form that asks for the inline and crossline numbers of the vertexes of a point set, line,
// tsurf or gsurf, to be stored as two new properties of it. The operations hub opens it as
// `CalculateLinesDialog` and connects `sig_start` to its worker.
#pragma once

#include "tavik/widgets/formkit.h"

namespace tavik::gopoint::edit::gridindexer
{

/// The line-numbers form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Calculate line numbers", made once on first use.
    static const QString& NAME();
    /// The translated help text "This is applicable to vertex-based objects.<br>", made once on
    /// first use.
    static const QString& HELP_BODY();

    /// Builds the rows; `parent` is the object tree (whose grab the "Object" row uses), or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Object": grabs a "Point", "Line", "Tsurface" or "Gsurface"; the name is
    /// `leObject->lineedit->edit`'s text.
    widgets::formkit::ButtonRow* leObject = nullptr;
    /// "Property I", at first the translation of "ILINE_NO".
    widgets::formkit::TextRow* propi = nullptr;
    /// "Property J", at first the translation of "XLINE_NO".
    widgets::formkit::TextRow* propj = nullptr;

    /// Emits `sig_start` once with the three rows' texts exactly as they stand.
    void apply() override;

Q_SIGNALS:
    /// Payload, in the order of the hub worker's parameters: the object's name, the name of the
    /// new property for the inline numbers, that for the crossline numbers; texts unchanged.
    void sig_start(const QString& object_name, const QString& piName, const QString& pjName);

private:
    void setup_page();
};

} // namespace tavik::gopoint::edit::gridindexer
