/*
 * Builds a synthetic data set from closed formulas and either puts it into an object tree or saves
 * it as a project file. Line numbers are the common coordinate: two helpers turn them into map
 * positions and two depth functions give the horizons, so the cube's velocity steps, the
 * triangulated surface and the grids agree with each other. The survey is made first because the
 * cube takes its geometry. Saving fills a temporary tree through the same path, then releases the
 * file.
 */
#include "tavik/app/sample.h"

#include "tavik/app/project.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/cube_old.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/golabel/label.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/projvault.h"

#include <cmath>
#include <filesystem>

namespace tavik::app::sample
{

namespace
{

// Map origin in metres and the spacing between neighbouring line numbers; inline 200 lies 100 * 25
// = 2500 m east of inline 100.
constexpr double k_x0 = 500000, k_y0 = 6000000, k_bin = 25;
// Both ends are inclusive, so each direction has 101 line numbers.
constexpr int k_il0 = 100, k_il1 = 200, k_xl0 = 200, k_xl1 = 300;
// The cube holds every second inline and crossline.
constexpr int k_cube_step = 2;

// Map position of a line-number pair: inlines step along x, crosslines along y.
double x_of(double il)
{
    return k_x0 + (il - k_il0) * k_bin;
}
double y_of(double xl)
{
    return k_y0 + (xl - k_xl0) * k_bin;
}

// The two horizons: gentle domes over the survey, in metres of depth.
double top_depth(double il, double xl)
{
    // The angles are in radians. Depths stay within 260 to 340 m, which keeps this horizon above
    // the base everywhere.
    return 300 + 40 * std::sin((il - k_il0) / 16.0) * std::cos((xl - k_xl0) / 20.0);
}
double base_depth(double il, double xl)
{
    // Ranges from 620 m to 710 m: the cosine swings by 30 m and the last term adds up to 30 m at
    // crossline 300.
    return 650 + 30 * std::cos((il - k_il0) / 25.0) + 0.3 * (xl - k_xl0);
}

// Three corners fix the geometry: P1 is the origin, P2 the far end of the first inline and P3 the
// far end of the first crossline.
std::shared_ptr<gosurvey::survey::Survey> make_survey()
{
    DictSgmt g;
    g.P1_ILNO = k_il0;
    g.P1_XLNO = k_xl0;
    g.P1_CRSX = x_of(k_il0);
    g.P1_CRSY = y_of(k_xl0);
    g.P2_ILNO = k_il0;
    g.P2_XLNO = k_xl1;
    g.P2_CRSX = x_of(k_il0);
    g.P2_CRSY = y_of(k_xl1);
    g.P3_ILNO = k_il1;
    g.P3_XLNO = k_xl0;
    g.P3_CRSX = x_of(k_il1);
    g.P3_CRSY = y_of(k_xl0);
    auto survey = std::make_shared<gosurvey::survey::Survey>("sample_survey");
    survey->set_geometry(g);
    survey->initialize();
    return survey;
}

std::shared_ptr<gocube::cube::Cube> make_cube(const gosurvey::survey::Survey& survey)
{
    DictVidx v;
    // First, last, increment and amount must agree on each axis: (200 - 100) / 2 + 1 = 51 lines,
    // and 1000 / 20 + 1 = 51 depths.
    v.IL_FRST = k_il0, v.IL_LAST = k_il1, v.IL_NCRT = k_cube_step, v.IL_AMNT = 51;
    v.XL_FRST = k_xl0, v.XL_LAST = k_xl1, v.XL_NCRT = k_cube_step, v.XL_AMNT = 51;
    v.DP_FRST = 0, v.DP_LAST = 1000, v.DP_NCRT = 20, v.DP_AMNT = 51;
    // The memory starts with no defined content, so the loops below have to write all 51 * 51 * 51
    // samples.
    NdArray values = NdArray::uninitialized(DType::float32, {51, 51, 51});
    auto out = values.values<float>();
    // Running flat index: depth varies fastest and inline slowest, matching the array's shape.
    // Reordering the loops would scramble the samples.
    std::size_t n = 0;
    for (int i = 0; i < 51; ++i)
    {
        for (int j = 0; j < 51; ++j)
        {
            // The steps of 2.0 here and 20.0 below repeat the increments in `v`; change them
            // together.
            const double il = k_il0 + 2.0 * i, xl = k_xl0 + 2.0 * j;
            for (int k = 0; k < 51; ++k, ++n)
            {
                // Layered velocities that step up across the two horizons.
                const double z = 20.0 * k;
                // Below the base both terms apply. At inline 100, crossline 200 the horizons lie
                // at 300 and 680 m: z = 300 gives 1650, z = 320 gives 2060 and z = 700 gives 2850.
                const double layer =
                    (z > top_depth(il, xl) ? 400 : 0) + (z > base_depth(il, xl) ? 600 : 0);
                out[n] = static_cast<float>(1500 + 0.5 * z + layer);
            }
        }
    }
    auto cube = std::make_shared<gocube::cube::Cube>("sample_cube");
    // `values` is moved from here on. The percentiles are computed once the cube has its samples,
    // before the colour map is set up.
    gocube::cube_old::instvolbuildD(*cube, v, survey.geometry(), std::move(values));
    cube->calc_prop_percentile();
    cube->init_colormap();
    return cube;
}

std::shared_ptr<gotsurf::surface::Tsurface> make_top()
{
    // 21 nodes at every fifth line span the whole survey, giving 441 vertices and 20 * 20 * 2 =
    // 800 triangles.
    constexpr int n = 21;
    std::vector<double> xyz;
    std::vector<std::int64_t> ijk;
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < n; ++j)
        {
            const double il = k_il0 + 5.0 * i, xl = k_xl0 + 5.0 * j;
            xyz.insert(xyz.end(), {x_of(il), y_of(xl), top_depth(il, xl)});
            // Nodes in the last row or column start no cell, as their neighbours would lie outside
            // the grid.
            if (i + 1 < n && j + 1 < n)
            {
                // Vertex numbers follow the insertion order. For i = j = 0 the corners are 0, 1,
                // 21 and 22, giving triangles (0, 1, 22) and (0, 22, 21), which share a diagonal
                // and wind the same way.
                const std::int64_t a = i * n + j, b = a + 1, c = a + n, d = c + 1;
                ijk.insert(ijk.end(), {a, b, d, a, d, c});
            }
        }
    }
    auto ts = std::make_shared<gotsurf::surface::Tsurface>("top_horizon");
    ts->set_surf_style();
    NdArray xyz_a = NdArray::from_values(xyz, {n * n, 3});
    ts->set_vertexes(xyz_a);
    ts->set_triangles(NdArray::from_values(ijk, {static_cast<std::int64_t>(ijk.size() / 3), 3}));
    std::vector<double> z;
    // Starts at the third coordinate and strides by three, yielding one depth per vertex in vertex
    // order.
    for (std::size_t r = 2; r < xyz.size(); r += 3)
    {
        z.push_back(xyz[r]);
    }
    ts->add_property("Z", NdArray::from_values(z));
    ts->current_property = "Z";
    return ts;
}

// A horizon gridded on the cube's own lines (every second inline and crossline), so that the
// cube commands that take gsurfs run on it as it is.
std::shared_ptr<gogsurf::surface::Gsurface> make_grid(const std::string& name,
                                                      double (*depth)(double, double))
{
    constexpr int n = (k_il1 - k_il0) / k_cube_step + 1;
    DictSidx s;
    s.IL_FRST = k_il0, s.IL_LAST = k_il1, s.IL_NCRT = k_cube_step, s.IL_AMNT = n;
    s.XL_FRST = k_xl0, s.XL_LAST = k_xl1, s.XL_NCRT = k_cube_step, s.XL_AMNT = n;
    std::vector<double> z;
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < n; ++j)
        {
            z.push_back(depth(k_il0 + k_cube_step * i, k_xl0 + k_cube_step * j));
        }
    }
    auto gs = std::make_shared<gogsurf::surface::Gsurface>(name);
    gs->set_surf_style();
    gs->set_dict_sidx(s);
    // The same depths serve twice, as the grid's shape and as its "Z" property.
    gs->set_gridz(NdArray::from_values(z, {n, n}));
    gs->add_property("Z", NdArray::from_values(z, {n, n}));
    gs->set_current_property();
    return gs;
}

std::shared_ptr<gopoint::point::Point> make_fault()
{
    // A plane dipping east, crossing the survey from south to north.
    std::vector<double> rows;
    std::int64_t n = 0;
    for (int a = 0; a <= 20; ++a)
    {
        for (int b = 0; b <= 10; ++b, ++n)
        {
            const double z = 100.0 * b, xl = k_xl0 + 5.0 * a;
            // The inline grows by 20 over 1000 m of depth, a shift of 500 m east; the sine bends
            // the plane by up to 3 inlines along its strike.
            const double il = 140 + z / 50.0 + 3 * std::sin(a / 3.0);
            rows.insert(rows.end(), {x_of(il), y_of(xl), z});
        }
    }
    auto pts = std::make_shared<gopoint::point::Point>("fault_points");
    pts->set_atom_style();
    const NdArray xyz = NdArray::from_values(rows, {n, 3});
    pts->set_vertexes(xyz);
    pts->init_property({"X", "Y", "Z"}, xyz);
    return pts;
}

std::shared_ptr<goline::line::Line> make_well()
{
    std::vector<double> rows;
    for (int k = 0; k <= 10; ++k)
    {
        // Drifts from the wellhead at inline 170, crossline 250 to 40 m east and 20 m south at
        // 1000 m depth.
        rows.insert(rows.end(), {x_of(170) + 4.0 * k, y_of(250) - 2.0 * k, 100.0 * k});
    }
    auto line = std::make_shared<goline::line::Line>("well_path");
    line->set_atom_style();
    const NdArray xyz = NdArray::from_values(rows, {11, 3});
    line->set_vertexes(xyz);
    line->init_property({"X", "Y", "Z"}, xyz);
    line->set_connect(line->make_connect());
    line->set_segment(line->make_segment());
    return line;
}

std::shared_ptr<golabel::label::Label> make_labels()
{
    auto labels = std::make_shared<golabel::label::Label>("well_labels");
    labels->set_text_style();
    // These two positions repeat the first and last points of the well path, so moving the well
    // means moving them too. The texts below pair with them row by row.
    labels->set_vertexes(NdArray::from_values(
        std::vector<double>{x_of(170), y_of(250), 0, x_of(170) + 40, y_of(250) - 20, 1000},
        {2, 3}));
    labels->set_labels(NdArray::from_texts({"Well A top", "Well A TD"}));
    return labels;
}

} // namespace

void fill_tree(gui::objtree::ObjectTree& tree)
{
    const auto survey = make_survey();
    std::vector<std::shared_ptr<api::dataobject::DataObject>> objects = {
        make_cube(*survey),
        make_top(),
        make_grid("top_horizon_grid", &top_depth),
        make_grid("base_horizon", &base_depth),
        make_fault(),
        make_well(),
        make_labels()};
    for (auto& dob : objects)
    {
        tree.add_object(dob);
    }
    project::adopt_survey(tree, survey);
}

bool write_sample_project(const std::string& path)
{
    std::error_code ec;
    // With an error code the check does not throw; a lookup that fails counts as no file, and the
    // save goes ahead.
    if (std::filesystem::exists(path, ec))
    {
        return false;
    }
    gui::objtree::ObjectTree tree;
    fill_tree(tree);
    // Written under a name of its own first and put in place once complete, so that an
    // interrupted first run leaves no half project that later runs would open.
    auto store = project::save_tree_as(tree, path);
    // Drops the hold on the file and closes the connection before returning, so that the caller
    // can open the project straight away.
    store->guard.reset();
    store->connect->close();
    return true;
}

} // namespace tavik::app::sample
