// The form that names a point set and a polygon line, so that the point set is cut down to its
// vertexes inside the polygon. The operations hub opens it as `CopyByPolygonDialog` and connects
// `sig_start` to its worker.
#pragma once

#include "tavik/widgets/formkit.h"

namespace tavik::gopoint::edit::fenceclip
{

/// The polygon-selection form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Select vertexes inside of polygon", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the object tree (whose grab both rows use), or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Input Point": grabs a "Point"; the name is `grabPoint->lineedit->edit`'s text.
    widgets::formkit::ButtonRow* grabPoint = nullptr;
    /// "Polygon": grabs a "Line"; the name is `grabLine->lineedit->edit`'s text.
    widgets::formkit::ButtonRow* grabLine = nullptr;

    /// Emits `sig_start` once with the two rows' texts exactly as they stand.
    void apply() override;

Q_SIGNALS:
    /// Payload: the point set's name, then the polygon line's name; texts unchanged.
    void sig_start(const QString& point_name, const QString& line_name);

private:
    void setup_page();
};

} // namespace tavik::gopoint::edit::fenceclip
