// The form that asks for a new point set merged from existing point sets, named in one text
// separated by commas. The operations hub opens it as `PtsUnionDialog` and connects `sig_start`
// to its worker.
#pragma once

#include "tavik/widgets/formkit.h"

namespace tavik::gopoint::new_::ptsunion
{

/// The merge-points form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "New point from merging points", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the object tree, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Input Points": empty, with the translated hint "points separated by comma" shown while
    /// it is.
    widgets::formkit::TextRow* inputPoints = nullptr;
    /// "Output Point": the name of the new point set, empty at first.
    widgets::formkit::TextRow* newPoint = nullptr;

    /// Emits `sig_start` once with the two rows' texts exactly as they stand.
    void apply() override;

Q_SIGNALS:
    /// Payload: the names of the point sets to merge ("a, b"), the name of the new point set;
    /// texts unchanged (the worker splits the names).
    void sig_start(const QString& point_names, const QString& object_name);

private:
    void setup_page();
};

} // namespace tavik::gopoint::new_::ptsunion
