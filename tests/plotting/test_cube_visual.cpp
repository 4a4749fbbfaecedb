// The cube's 3-D visual redraws a section only when what it shows changed.
#include "tavik/gocube/cube.h"
#include "tavik/plotting/scene_visual.h"
#include "tavik/plotting/objvisuals.h"

#include <vtkActor.h>
#include <vtkAssembly.h>
#include <vtkMapper.h>
#include <vtkProp3DCollection.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{

using namespace tavik;

std::shared_ptr<gocube::cube::Cube> small_cube()
{
    auto cube = std::make_shared<gocube::cube::Cube>("c");
    cube->dict_vidx = {1, 4, 1, 4, 1, 5, 1, 5, 0, 18, 3, 7};
    cube->dict_vxyz = {0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0, 18};
    std::vector<float> v(4 * 5 * 7);
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        v[i] = static_cast<float>(i);
    }
    cube->add_property("p", NdArray::from_values(v, {4, 5, 7}));
    cube->set_current_property();
    cube->set_section_number();
    return cube;
}

// The data each of the three sections draws.
std::array<vtkDataObject*, 3> inputs(const api::dataobject::Visual& visual)
{
    auto* node = vtkAssembly::SafeDownCast(
        dynamic_cast<const plotting::figure::SceneVisual&>(visual).node());
    std::array<vtkDataObject*, 3> out{};
    vtkProp3DCollection* parts = node->GetParts();
    parts->InitTraversal();
    for (auto& in : out)
    {
        in = vtkActor::SafeDownCast(parts->GetNextProp3D())->GetMapper()->GetInputDataObject(0, 0);
    }
    return out;
}

TEST(CubeVisualTest, MovingOneSectionRedrawsThatOneAloneAndNewValuesRedrawAll)
{
    const auto cube = small_cube();
    const auto visual = plotting::objvisuals::cube_visual(*cube);
    const auto first = inputs(*visual);
    cube->vs3d["viewer"] = visual;

    cube->move_section("xline", 4);
    auto now = inputs(*visual);
    EXPECT_EQ(now[0], first[0]);
    EXPECT_NE(now[1], first[1]);
    EXPECT_EQ(now[2], first[2]);

    // The same section again: nothing to redraw.
    const auto moved = now;
    visual->handy_update();
    EXPECT_EQ(inputs(*visual), moved);

    // New colours, and new values under the same name: every section again.
    cube->prop.at("p").colorClip = {3, 90};
    visual->handy_update();
    now = inputs(*visual);
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_NE(now[k], moved[k]) << k;
    }
    const auto recoloured = now;
    cube->add_property("p", NdArray::zeros(DType::float32, {4, 5, 7}));
    visual->handy_update();
    now = inputs(*visual);
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_NE(now[k], recoloured[k]) << k;
    }
}

} // namespace
