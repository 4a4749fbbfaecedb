/*
 * Checks the VTK plots that a line builds for its 2D and 3D views. Making a visual first derives
 * the segments from the connection flags if there are none yet, then hands positions, segments and
 * colours to a LinePlot stored in vs2d or vs3d under a key, "viewer" by default. After a change,
 * update_vs2d and update_vs3d bring the new geometry to the existing plots, and set_line_style can
 * pass on the styling. The tests read the results back from the VTK data and actors.
 */
#include "tavik/goline/line.h"

#include "tavik/goline/visual.h"
#include "tavik/utils/logger.h"

#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

namespace
{

using namespace tavik;
using tavik::goline::line::Line;
using tavik::goline::visual::LinePlot;
using tavik::utils::logger::CaptureSink;
using tavik::utils::logger::Level;

// Sets the flags but leaves the segments unset, so that a test can watch the first visual create
// them. The Z values 5, 6 and 7 are non-zero to tell a 3D plot from a flat one.
std::unique_ptr<Line> three_point_line()
{
    auto line = std::make_unique<Line>("a");
    line->set_vertexes(NdArray::from_values<double>({0, 0, 5, 10, 0, 6, 10, 10, 7}, {3, 3}));
    line->set_connect(line->make_connect());
    return line;
}

std::shared_ptr<LinePlot> plot_in(const api::dataobject::VisualMap& map, const std::string& key)
{
    // A missing key throws, while a visual of another type gives a null pointer. The result shares
    // ownership, so it stays valid after the map entry is replaced.
    return std::dynamic_pointer_cast<LinePlot>(map.at(key));
}

// The segments of a visual as vertex index pairs.
std::vector<std::array<vtkIdType, 2>> segments_of(const LinePlot& plot)
{
    std::vector<std::array<vtkIdType, 2>> out;
    vtkCellArray* cells = plot.line_data()->GetLines();
    vtkNew<vtkIdList> ids;
    // The position of the traversal is kept in the cell array, so it must be reset before reading;
    // GetNextCell returns 0 at the end. Two ids are read per cell, which requires each cell to be
    // a single segment.
    for (cells->InitTraversal(); cells->GetNextCell(ids) != 0;)
    {
        out.push_back({ids->GetId(0), ids->GetId(1)});
    }
    return out;
}

TEST(LineVisualTest, FirstVisualMakesTheSegmentsAndLaterOnesReuseThem)
{
    auto line = three_point_line();
    ASSERT_FALSE(line->vertexes.segment.has_value());
    line->make_vs3d();
    ASSERT_TRUE(line->vertexes.segment.has_value());
    // A copy, not a reference: the LMT check below must compare with the value from before the
    // second visual was made.
    const Block made = *line->vertexes.segment;
    EXPECT_EQ(made.array, NdArray::from_values<std::int32_t>({0, 1, 1, 2}, {2, 2}));
    EXPECT_TRUE(made.changed());

    line->make_vs2d();
    // An unchanged LMT shows that the segments were reused and not built again with equal content.
    EXPECT_EQ(line->vertexes.segment->LMT, made.LMT);
    using Pairs = std::vector<std::array<vtkIdType, 2>>;
    EXPECT_EQ(segments_of(*plot_in(line->vs2d, "viewer")), (Pairs{{0, 1}, {1, 2}}));
}

TEST(LineVisualTest, TwoAndThreeDimensionalVisualsTakeTheirPositionsAndFlags)
{
    auto line = three_point_line();
    line->make_vs2d("map");
    line->make_vs3d("scene");
    const auto flat = plot_in(line->vs2d, "map");
    const auto deep = plot_in(line->vs3d, "scene");

    EXPECT_EQ(flat->dimension(), 2);
    EXPECT_FALSE(flat->queryable_in_3d);
    EXPECT_EQ(flat->host_dob, line.get());
    double p[3];
    flat->line_data()->GetPoint(2, p);
    // VTK points have three coordinates, so the flat plot puts the vertex (10, 10, 7) at (10, 10,
    // 0).
    EXPECT_EQ((std::array<double, 3>{p[0], p[1], p[2]}), (std::array<double, 3>{10, 10, 0}));

    EXPECT_EQ(deep->dimension(), 3);
    EXPECT_TRUE(deep->queryable_in_3d);
    EXPECT_EQ(deep->host_dob, line.get());
    deep->line_data()->GetPoint(2, p);
    EXPECT_EQ((std::array<double, 3>{p[0], p[1], p[2]}), (std::array<double, 3>{10, 10, 7}));
    // One marker per vertex, independent of how the vertexes are joined.
    EXPECT_EQ(deep->marker_data()->GetNumberOfVerts(), 3);
}

TEST(LineVisualTest, ColoursReachTheVisualAsFractions)
{
    auto line = three_point_line();
    line->line_style->color = {255, 0, 0};
    line->line_style->width = 4;
    line->make_vs3d();
    auto plot = plot_in(line->vs3d, "viewer");
    EXPECT_EQ(plot->color(), (std::vector<double>{1.0, 0.0, 0.0}));
    EXPECT_EQ(plot->width(), 4);
    double rgb[3];
    plot->line_actor()->GetProperty()->GetColor(rgb);
    EXPECT_EQ((std::array<double, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(plot->line_actor()->GetProperty()->GetLineWidth(), 4.0F);

    // Components are divided by 255, so 51 becomes 0.2 and 102 becomes 0.4. The fourth one is the
    // opacity and has to reach the actor as well.
    line->line_style->color = {0, 51, 255, 102};
    line->make_vs3d();
    // Fetched again because make_vs3d puts a new plot under the same key; the old pointer would
    // still show the red one.
    plot = plot_in(line->vs3d, "viewer");
    EXPECT_EQ(plot->color(), (std::vector<double>{0.0, 0.2, 1.0, 0.4}));
    EXPECT_DOUBLE_EQ(plot->line_actor()->GetProperty()->GetOpacity(), 0.4);
    EXPECT_EQ(line->vs3d.size(), 1U); // the second visual replaced the first
}

TEST(LineVisualTest, UnknownDimensionIsLoggedAndRefused)
{
    auto line = three_point_line();
    CaptureSink sink;
    EXPECT_THROW(line->make_line_visual(4), ValueError);
    EXPECT_EQ(sink.texts(Level::error), std::vector<std::string>{"Unknown dimension"});
    // The dimension is refused before any work is done, so not even the segments are derived.
    EXPECT_FALSE(line->vertexes.segment.has_value());
    EXPECT_TRUE(line->vs2d.empty());
    EXPECT_TRUE(line->vs3d.empty());
}

TEST(LineVisualTest, UpdatesShowTheReshapedLineInEveryVisual)
{
    auto line = three_point_line();
    line->update_vs2d(); // no visuals: nothing to do
    line->make_vs2d("a");
    line->make_vs2d("b");
    line->make_vs3d();

    line->line_style->closed = true;
    line->set_connect(line->make_connect());
    // The visuals made above already caused segments to be stored, and stored segments are reused.
    // Without this step the plots would get four points but still only the pairs 0-1 and 1-2.
    line->set_segment(line->make_segment());
    line->update_vs2d();
    line->update_vs3d();
    using Pairs = std::vector<std::array<vtkIdType, 2>>;
    for (const auto* map : {&line->vs2d, &line->vs3d})
    {
        for (const auto& [key, vis] : *map)
        {
            const auto& plot = dynamic_cast<const LinePlot&>(*vis);
            EXPECT_EQ(plot.line_data()->GetNumberOfPoints(), 4) << key;
            EXPECT_EQ(segments_of(plot), (Pairs{{0, 1}, {1, 2}, {2, 3}})) << key;
        }
    }
}

TEST(LineVisualTest, RestylingReachesEveryVisual)
{
    auto line = three_point_line();
    line->make_vs2d();
    line->make_vs3d();
    line->line_style->color = {0, 255, 0};
    line->line_style->width = 9;
    line->atom_style.size = 11;
    line->atom_style.face_color = {255, 0, 0};
    line->atom_style.opacity = 255;
    line->atom_style.symbol = "square";
    // The style is the one the line already has, edited in place; passing true sends it on to the
    // existing visuals, together with the marker settings from atom_style.
    line->set_line_style(line->line_style, true);
    for (const auto* map : {&line->vs2d, &line->vs3d})
    {
        const auto& plot = dynamic_cast<const LinePlot&>(*map->at("viewer"));
        EXPECT_EQ(plot.color(), (std::vector<double>{0, 1, 0}));
        EXPECT_EQ(plot.width(), 9);
        EXPECT_EQ(plot.marker_size(), 11);
        EXPECT_EQ(plot.symbol(), "square");
        // The face colour is joined with the marker opacity: {255, 0, 0} and 255 become {1, 0, 0,
        // 1}.
        EXPECT_EQ(plot.face_color(), (std::vector<double>{1, 0, 0, 1}));
        EXPECT_EQ(plot.marker_actor()->GetProperty()->GetPointSize(), 11.0F);
    }
}

TEST(LineVisualTest, AVisualOutlivingItsLineNoLongerReachesIt)
{
    // Shares ownership of the plot, so the plot lives on after the line and its maps are
    // destroyed.
    std::shared_ptr<LinePlot> kept;
    {
        auto line = three_point_line();
        line->make_vs3d();
        kept = plot_in(line->vs3d, "viewer");
    }
    // The plot must not keep pointing at the destroyed line, so the link has to be cleared when
    // the line goes away.
    EXPECT_EQ(kept->host_dob, nullptr);
    api::dataobject::VisualUpdate values;
    // Only the width is set, and the update leaves the geometry as it was, with three points.
    values.width = 6;
    kept->handy_update(values);
    EXPECT_EQ(kept->width(), 6);
    EXPECT_EQ(kept->line_data()->GetNumberOfPoints(), 3);
}

TEST(LineVisualTest, SegmentsOutsideTheVertexesAreRefused)
{
    // Builds a plot with two vertexes, so 0 and 1 are the only valid indexes; everything but the
    // pairs stays the same between calls.
    const auto make = [](NdArray connect)
    {
        return LinePlot({.data = NdArray::zeros(DType::float64, {2, 3}),
                         .symbol = "disc",
                         .width = 1,
                         .color = {1, 1, 1},
                         .face_color = {1, 1, 1, 1},
                         .edge_width = 0,
                         .marker_size = 5,
                         .connect = std::move(connect)});
    };
    EXPECT_NO_THROW(make(NdArray::from_values<std::int32_t>({0, 1}, {1, 2})));
    EXPECT_THROW(make(NdArray::from_values<std::int32_t>({1, 2}, {1, 2})), ValueError);
    // The value 0.5 lies between two valid indexes but names no vertex, so a range check alone
    // would let it through.
    EXPECT_THROW(make(NdArray::from_values<double>({0, 0.5}, {1, 2})), ValueError);
}

} // namespace
