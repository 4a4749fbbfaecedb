// The preparation calls of the viewer and property tools among the host forms.
#include "tavik/dialogs/hostforms.h"

#include "tavik/api/dataobject.h"
#include "tavik/core/numtext.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/logger.h"
#include "tavik/widgets/scenepane.h"

#include <QLineEdit>

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include <cmath>
#include <numbers>

namespace tavik::dialogs::hostforms
{

namespace
{

/// The index of the row labelled `label`; KeyError naming it when the form has none.
std::size_t row_of(const FormSpec& spec, std::string_view label)
{
    for (std::size_t i = 0; i < spec.rows.size(); ++i)
    {
        if (label == spec.rows[i].label)
        {
            return i;
        }
    }
    throw KeyError(std::string(label));
}

} // namespace

void HostForm::load_property()
{
    // The row is looked up only once there is a name to show, so a form without an object or a
    // current property keeps its text and raises no KeyError.
    if (object && object->current_property)
    {
        edit(row_of(spec_, "Property"))->setText(QString::fromStdString(*object->current_property));
    }
}

void HostForm::load_from_viewer()
{
    // Tree, main window and viewer are tested in turn, so a gap anywhere in the chain ends as the
    // one null handled below.
    widgets::scenepane::ScenePane* viewer = treebase != nullptr && treebase->main != nullptr
                                                ? treebase->main->current_viewer.data()
                                                : nullptr;
    if (viewer == nullptr)
    {
        utils::logger::logger.error("No current viewer to read the camera from");
        return;
    }
    vtkCamera* camera = viewer->canvas00->renderer()->GetActiveCamera();
    double p[3];
    double f[3];
    camera->GetPosition(p);
    camera->GetFocalPoint(f);
    const double dx = f[0] - p[0];
    const double dy = f[1] - p[1];
    const double dz = f[2] - p[2];
    // Length of the view direction on the map. It is never negative, which keeps the elevation
    // within -90 to 90 degrees; looking straight down makes it 0, and atan2 still gives -90.
    const double horizontal = std::hypot(dx, dy);
    const double deg = 180.0 / std::numbers::pi;
    // Counted from +x towards +y: a direction of (0, 1, 0) gives 90.
    edit(row_of(spec_, "Azimuth"))
        ->setText(QString::fromStdString(format_double(std::atan2(dy, dx) * deg)));
    edit(row_of(spec_, "Elevation"))
        ->setText(QString::fromStdString(format_double(std::atan2(dz, horizontal) * deg)));
}

} // namespace tavik::dialogs::hostforms
