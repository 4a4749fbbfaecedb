// The visuals layer's side of a data object's visual: a visual that a figure draws through a VTK
// scene node. Data objects know only api::dataobject::Visual; the figure reaches the node here.
#pragma once

#include "tavik/api/dataobject.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <vtkSmartPointer.h>

class vtkColorTransferFunction;
class vtkMapper;
class vtkProp;

namespace tavik::plotting::figure
{

/// A 4 × 4 placement matrix, row by row.
using DisplayMatrix = std::array<double, 16>;

/// A visual drawn by VTK. Used on the GUI thread only.
class SceneVisual : public api::dataobject::Visual
{
public:
    ~SceneVisual() override;
    /// The scene node that draws the visual in a figure; none for a visual that draws nothing.
    virtual vtkProp* node() const = 0;

    /// Draws the object again when anything the visual draws of it changed since it last drew
    /// (its arrays, triangles, depth grid, current property with its colour clip and gradient,
    /// its survey, or what `drawn_parts` adds); returns whether it did. The change is taken as
    /// seen before the redraw, so a redraw that throws is not tried again until the object
    /// changes once more.
    bool follow_object();

    /// Places the node by `matrix` in the scene (none: as the data lie). The figure calls this
    /// with its cell's display transform when the visual joins the cell.
    virtual void set_display_matrix(const std::optional<DisplayMatrix>& matrix);
    const std::optional<DisplayMatrix>& display_matrix() const noexcept
    {
        return display_matrix_;
    }

protected:
    /// Records the object as drawn now; a visual calls it at the end of its redraw, so that the
    /// next `follow_object` finds nothing to do.
    void mark_drawn();
    /// What else the drawing depends on, appended to `parts` (section numbers, ...).
    virtual void drawn_parts(std::vector<std::uint64_t>& parts) const;

private:
    std::vector<std::uint64_t> drawn_state() const;

    std::vector<std::uint64_t> drawn_;
    std::optional<DisplayMatrix> display_matrix_;
};

/// The scene node of `visual`: none when it is not a SceneVisual or draws nothing.
vtkProp* scene_node(const api::dataobject::Visual& visual);

/// The colour function of the gradient of `entry` (its ticks, 0 to 255 per channel; without
/// ticks blue to red over the entry's colour clip), values beyond its ends clamped.
vtkSmartPointer<vtkColorTransferFunction> gradient_function(const PropEntry& entry);

/// Colours `mapper`'s scalars by the gradient of `entry` (its ticks, 0 to 255 per channel;
/// without ticks blue to red) over the entry's colour clip, values beyond it clamped.
void apply_gradient(vtkMapper& mapper, const PropEntry& entry);

/// `point` moved by `matrix` (none: unchanged).
std::array<double, 3> apply_matrix(const std::optional<DisplayMatrix>& matrix,
                                   const std::array<double, 3>& point);

} // namespace tavik::plotting::figure
