// The host's line visual: the vertexes of a polyline as markers and its segments as lines, built
// as VTK polydata and actors that a viewer adds to its scene.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/goline/line.h"
#include "tavik/plotting/scene_visual.h"

#include <memory>
#include <string>
#include <vector>

class vtkActor;
class vtkAssembly;
class vtkPolyData;

namespace tavik::goline::visual
{

/// A polyline shown in one viewer. Positions are (N, 3), or (N, 2) for a map view (drawn at
/// z = 0); segments are (M, 2) vertex index pairs. Colours are fractions 0 to 1, (r, g, b[, a]).
/// Used on the GUI thread only. Loading this module registers LinePlot as the factory of line
/// visuals (goline::line::set_line_visual_factory).
class LinePlot : public plotting::figure::SceneVisual
{
public:
    /// Every argument is required; construct with designated initializers.
    using Args = goline::line::LineVisualArgs;

    /// Builds the visual. Throws ValueError for positions that are not (N, 2) or (N, 3)
    /// numbers, segments that are not index pairs of those vertexes, or colours of other than
    /// three or four components.
    explicit LinePlot(const Args& args);
    ~LinePlot() override;

    /// Restyles with the given values; the positions and segments are read again from
    /// `host_dob` (its `xyz` and `segment`) when it is a point set.
    void handy_update(const api::dataobject::VisualUpdate& values = {}) override;

    /// The columns of the positions: 2 for a map view, 3 otherwise.
    int dimension() const noexcept;
    const std::vector<double>& color() const noexcept;
    double width() const noexcept;
    const std::string& symbol() const noexcept;
    double marker_size() const noexcept;
    double edge_width() const noexcept;
    const std::vector<double>& face_color() const noexcept;

    /// The segments as line cells over the vertexes.
    vtkPolyData* line_data() const noexcept;
    /// The vertexes as vertex cells.
    vtkPolyData* marker_data() const noexcept;
    vtkActor* line_actor() const noexcept;
    vtkActor* marker_actor() const noexcept;
    /// Both actors together: what a viewer adds to its renderer.
    vtkAssembly* prop() const noexcept;
    /// The same assembly, as the visual's scene node.
    vtkProp* node() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Makes LinePlot what lines draw with. Loading the module already does so; a module that draws
/// lines calls this once, so that the linker keeps this module among its dependencies.
void register_line_plot();

} // namespace tavik::goline::visual
