// The cube's 3-D visual redraws a section only when what it shows changed.
#include "tavik/gocube/cube.h"
#include "tavik/plotting/scene_visual.h"
#include "tavik/plotting/objvisuals.h"
#include "tavik/utils/logger.h"

#include <vtkActor.h>
#include <vtkAssembly.h>
#include <vtkColorTransferFunction.h>
#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkMapper.h>
#include <vtkProp3DCollection.h>
#include <vtkTexture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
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

// The actors of the three sections, inline, crossline and depth.
std::array<vtkActor*, 3> section_actors(const api::dataobject::Visual& visual)
{
    auto* node = vtkAssembly::SafeDownCast(
        dynamic_cast<const plotting::figure::SceneVisual&>(visual).node());
    std::array<vtkActor*, 3> out{};
    vtkProp3DCollection* parts = node->GetParts();
    parts->InitTraversal();
    for (auto& actor : out)
    {
        actor = vtkActor::SafeDownCast(parts->GetNextProp3D());
    }
    return out;
}

// The data each of the three sections draws.
std::array<vtkDataObject*, 3> inputs(const api::dataobject::Visual& visual)
{
    std::array<vtkDataObject*, 3> out{};
    std::ranges::transform(section_actors(visual), out.begin(),
                           [](vtkActor* actor)
                           {
                               return actor->GetMapper()->GetInputDataObject(0, 0);
                           });
    return out;
}

// The picture each of the three sections shows.
std::array<vtkImageData*, 3> textures(const api::dataobject::Visual& visual)
{
    std::array<vtkImageData*, 3> out{};
    std::ranges::transform(section_actors(visual), out.begin(),
                           [](vtkActor* actor)
                           {
                               vtkTexture* texture = actor->GetTexture();
                               return texture != nullptr
                                          ? vtkImageData::SafeDownCast(texture->GetInput())
                                          : nullptr;
                           });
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

// Each section's picture holds, for every sample of the section, the gradient's colour of its
// value: a row per sample across the section, a column per sample down it.
TEST(CubeVisualTest, EverySectionShowsTheGradientColourOfEachOfItsSamples)
{
    for (const DType dtype : {DType::float32, DType::float64})
    {
        const auto cube = small_cube();
        PropEntry& entry = cube->prop.at("p");
        entry.array3d = entry.array3d->astype(dtype);
        entry.colorClip = {10, 120};
        entry.colorGradient.ticks = {{10, {0, 0, 255}}, {60, {0, 255, 0}}, {120, {255, 0, 0}}};
        cube->move_section("iline", 2);
        cube->move_section("xline", 4);
        cube->move_section("depth", 12);
        const auto visual = plotting::objvisuals::cube_visual(*cube);
        const auto colours = plotting::figure::gradient_function(entry);
        // Inline 2, crossline 4 and depth 12 are indexes 1, 3 and 4.
        const std::array<std::array<std::int64_t, 3>, 3> first_and_steps = {{
            {1 * 35, 7, 1}, // inline: rows along crosslines, columns down the traces
            {3 * 7, 35, 1}, // crossline: rows along inlines
            {4, 35, 7},     // depth: rows along inlines, columns along crosslines
        }};
        const auto images = textures(*visual);
        const auto quads = inputs(*visual);
        for (std::size_t k = 0; k < 3; ++k)
        {
            vtkImageData* image = images[k];
            ASSERT_NE(image, nullptr);
            int dims[3];
            image->GetDimensions(dims);
            const auto [first, row, col] = first_and_steps[k];
            // Each corner of the quad lies where the sample at its texel's centre lies: sample
            // (i, j, k) at (10 i, 10 j, 3 k).
            auto* quad = vtkPolyData::SafeDownCast(quads[k]);
            ASSERT_EQ(quad->GetNumberOfPoints(), 4);
            for (vtkIdType p = 0; p < 4; ++p)
            {
                double st[2];
                quad->GetPointData()->GetTCoords()->GetTuple(p, st);
                const double u = std::round(st[1] * dims[1] - 0.5);
                const double v = std::round(st[0] * dims[0] - 0.5);
                EXPECT_NEAR(st[0] * dims[0] - 0.5, v, 1e-4);
                EXPECT_NEAR(st[1] * dims[1] - 0.5, u, 1e-4);
                const auto flat = static_cast<std::int64_t>(first + u * row + v * col);
                const std::array<double, 3> at = {10.0 * static_cast<double>(flat / 35),
                                                  10.0 * static_cast<double>(flat / 7 % 5),
                                                  3.0 * static_cast<double>(flat % 7)};
                for (int c = 0; c < 3; ++c)
                {
                    EXPECT_NEAR(quad->GetPoint(p)[c], at[static_cast<std::size_t>(c)], 1e-9)
                        << "section " << k << " corner " << p;
                }
            }
            for (int u = 0; u < dims[1]; ++u)
            {
                for (int v = 0; v < dims[0]; ++v)
                {
                    const double value = static_cast<double>(first + u * row + v * col);
                    const unsigned char* rgb = colours->MapValue(value);
                    for (int c = 0; c < 3; ++c)
                    {
                        ASSERT_EQ(image->GetScalarComponentAsDouble(v, u, 0, c), rgb[c])
                            << "section " << k << " sample " << u << ", " << v << " dtype "
                            << static_cast<int>(dtype);
                    }
                }
            }
        }
    }
}
// Values anywhere in and beyond the colour clip, and not-a-number, get exactly the colours the
// gradient's own function gives them.
TEST(CubeVisualTest, SectionColoursAreTheGradientsOwnForAnyValue)
{
    auto cube = std::make_shared<gocube::cube::Cube>("c");
    cube->dict_vidx = {1, 1, 1, 1, 1, 300, 1, 300, 0, 299, 1, 300};
    cube->dict_vxyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-20.0F, 140.0F);
    std::vector<float> v(300 * 300);
    for (float& x : v)
    {
        x = spread(random);
    }
    v[5] = std::numeric_limits<float>::quiet_NaN();
    v[6] = std::numeric_limits<float>::infinity();
    v[7] = 10.0F;
    v[8] = 120.0F;
    cube->add_property("p", NdArray::from_values(v, {1, 300, 300}));
    cube->set_current_property();
    cube->set_section_number();
    PropEntry& entry = cube->prop.at("p");
    entry.colorClip = {10, 120};
    entry.colorGradient.ticks = {
        {10, {0, 0, 255}}, {33.3, {20, 255, 0}}, {60, {250, 10, 7}}, {120, {255, 255, 255}}};
    const auto visual = plotting::objvisuals::cube_visual(*cube);
    const auto colours = plotting::figure::gradient_function(entry);
    vtkImageData* image = textures(*visual)[0];
    ASSERT_NE(image, nullptr);
    for (int j = 0; j < 300; ++j)
    {
        for (int k = 0; k < 300; ++k)
        {
            const unsigned char* rgb = colours->MapValue(v[static_cast<std::size_t>(j * 300 + k)]);
            for (int c = 0; c < 3; ++c)
            {
                ASSERT_EQ(image->GetScalarComponentAsDouble(k, j, 0, c), rgb[c])
                    << "sample " << j << ", " << k;
            }
        }
    }
}

// A cube without corners has no place in the scene: the user is told which cube and why, and
// nothing of it is drawn; once its corners are set it shows and nothing more is said.
TEST(CubeVisualTest, ACubeWithoutCornersIsNotDrawnAndTheUserIsTold)
{
    using utils::logger::Level;
    utils::logger::CaptureSink log;
    const auto cube = small_cube();
    const DictVxyz corners = cube->dict_vxyz;
    cube->dict_vxyz = {};
    const auto visual = plotting::objvisuals::cube_visual(*cube);
    auto* node = dynamic_cast<const plotting::figure::SceneVisual&>(*visual).node();
    EXPECT_EQ(log.texts(Level::warning),
              std::vector<std::string>{"Cube 'c' is not drawn: it has no corners to place it"});
    EXPECT_FALSE(node->GetVisibility());

    // Updates of the same cube say it once.
    cube->move_section("xline", 4);
    visual->handy_update();
    EXPECT_EQ(log.texts(Level::warning).size(), 1U);

    log.clear();
    cube->dict_vxyz = corners;
    visual->handy_update();
    EXPECT_TRUE(node->GetVisibility());
    EXPECT_TRUE(log.texts(Level::warning).empty());
}

} // namespace
