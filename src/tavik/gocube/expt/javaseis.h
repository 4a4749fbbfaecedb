// The form "Export cube to JavaSeis dataset": a cube of the object tree, one of its properties and
// a directory for the dataset, handed to the receiver for export. The form writes nothing.
#pragma once

#include "tavik/widgets/formkit.h"

namespace tavik::gocube::expt::javaseis
{

/// The JavaSeis export form. GUI thread only.
class Dialog : public widgets::formkit::HandyDialog
{
    Q_OBJECT

public:
    /// The translated title "Export cube to JavaSeis dataset", made once on first use.
    static const QString& NAME();

    /// Builds the rows. `parent` is the object tree, or none.
    explicit Dialog(QWidget* parent = nullptr);

    /// "Output cube": the cube's name is `grabob->lineedit->edit`'s text; its button grabs a
    /// "Cube".
    widgets::formkit::ButtonRow* grabob = nullptr;
    /// "Property": the property names of the cube grabbed last, its current property chosen.
    widgets::formkit::ChoiceRow* property = nullptr;
    /// "JavaSeis name": the directory where the JavaSeis dataset is to go; its button asks for an
    /// existing directory.
    widgets::formkit::ButtonRow* jsname = nullptr;

    /// Fills "Property" from the grabbed cube (`object`): its property names in the cube's
    /// order, its current property chosen. Throws ValueError when the current property is not
    /// among them; the list is filled then and shows its first name.
    void load_object() override;
    /// Emits `sig_start` once with the three texts.
    void apply() override;

Q_SIGNALS:
    /// The cube name as typed or grabbed, the chosen property name (empty when the list is
    /// empty) and the dataset's directory, each exactly as the rows hold them.
    void sig_start(const QString& cube_name, const QString& prop_name, const QString& file_name);

private:
    void setup_page();
};

} // namespace tavik::gocube::expt::javaseis
