// The visuals layer's side of a data object's visual: a visual that a figure draws through a VTK
// scene node. Data objects know only api::dataobject::Visual; the figure reaches the node here.
#pragma once

#include "tavik/api/dataobject.h"

class vtkProp;

namespace tavik::plotting::figure
{

/// A visual drawn by VTK. Used on the GUI thread only.
class SceneVisual : public api::dataobject::Visual
{
public:
    ~SceneVisual() override;
    /// The scene node that draws the visual in a figure; none for a visual that draws nothing.
    virtual vtkProp* node() const = 0;
};

/// The scene node of `visual`: none when it is not a SceneVisual or draws nothing.
vtkProp* scene_node(const api::dataobject::Visual& visual);

} // namespace tavik::plotting::figure
