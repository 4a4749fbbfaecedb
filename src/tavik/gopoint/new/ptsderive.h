// The form that asks for a new point set from three properties of an existing one: the values
// of the first, second and third chosen property at each vertex become the x, y and z of a
// vertex of the new point set. The operations hub opens it as `PointXyzDialog` and connects
// `sig_start` to its worker.
#pragma once

#include "tavik/widgets/formkit.h"

namespace tavik::gopoint::new_::ptsderive
{

/// The new-point-from-three-properties form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "New point from existing point", made once on first use.
    static const QString& NAME();

    /// Builds the rows; `parent` is the object tree (whose grab the "Input Point" row uses), or
    /// none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Input Point": grabs a "Point" object; its name is `grabob->lineedit->edit`'s text.
    widgets::formkit::ButtonRow* grabob = nullptr;
    /// "Output Point": the name of the new point set.
    widgets::formkit::TextRow* newPoint = nullptr;
    /// "Property X", "Property Y", "Property Z": the grabbed point set's property names.
    widgets::formkit::ChoiceRow* propX = nullptr;
    widgets::formkit::ChoiceRow* propY = nullptr;
    widgets::formkit::ChoiceRow* propZ = nullptr;

    /// After a grab: proposes "<name>_new" as the output name, fills the three lists with the
    /// object's property names sorted by character code and makes its current property current
    /// in each. Throws ValueError when the current property is none of its properties (the name
    /// and the lists are filled by then, each showing its first name).
    void load_object() override;
    /// Emits `sig_start` once with the five texts.
    void apply() override;

Q_SIGNALS:
    /// Payload, in the order of the hub worker's parameters: the existing point set's name, the
    /// properties whose values become x, y and z (empty when a list has no entries), the name of
    /// the new point set; all texts unchanged.
    void sig_start(const QString& point_name, const QString& px_name, const QString& py_name,
                   const QString& pz_name, const QString& object_name);

private:
    void setup_page();
};

} // namespace tavik::gopoint::new_::ptsderive
