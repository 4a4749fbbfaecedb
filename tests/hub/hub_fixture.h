// A main window with its object tree and an operations hub, and small synthetic objects to put
// into the tree: a cube over a given depth axis and flat or shaped gridded surfaces.
#pragma once

#include "../widgets/qt_app.h"
#include "gosurvey/survey_fixture.h"

#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/gopoint/point.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/utils/sprigs.h"

#include <memory>
#include <string>
#include <vector>

namespace tavik::test
{

/// A cube named `name` of `nil` × `nxl` traces of `ndp` samples from `dp_frst` to `dp_last`.
inline std::shared_ptr<gocube::cube::Cube> make_cube(const std::string& name, std::int64_t nil,
                                                     std::int64_t nxl, std::int64_t ndp,
                                                     double dp_frst, double dp_last)
{
    auto cube = std::make_shared<gocube::cube::Cube>(name);
    DictVidx& v = cube->dict_vidx;
    v.IL_FRST = 100;
    v.IL_NCRT = 1;
    v.IL_AMNT = static_cast<double>(nil);
    v.IL_LAST = v.IL_FRST + static_cast<double>(nil - 1);
    v.XL_FRST = 200;
    v.XL_NCRT = 1;
    v.XL_AMNT = static_cast<double>(nxl);
    v.XL_LAST = v.XL_FRST + static_cast<double>(nxl - 1);
    v.DP_FRST = dp_frst;
    v.DP_LAST = dp_last;
    v.DP_AMNT = static_cast<double>(ndp);
    v.DP_NCRT = ndp > 1 ? (dp_last - dp_frst) / static_cast<double>(ndp - 1) : 1;
    return cube;
}

/// A gridded surface of `nil` × `nxl` nodes at `depth` everywhere, with the property `prop`
/// holding `value` everywhere.
inline std::shared_ptr<gogsurf::surface::Gsurface>
make_flat_gsurf(const std::string& name, std::int64_t nil, std::int64_t nxl, double depth,
                const std::string& prop, double value)
{
    auto surf = std::make_shared<gogsurf::surface::Gsurface>(name);
    surf->set_dict_sidx({100, 100 + nil - 1, 1, nil, 200, 200 + nxl - 1, 1, nxl});
    const auto n = static_cast<std::size_t>(nil * nxl);
    surf->set_gridz(NdArray::from_values(std::vector<double>(n, depth), {nil, nxl}));
    surf->add_property(prop, NdArray::from_values(std::vector<double>(n, value), {nil, nxl}));
    return surf;
}

/// A point set on a 3 × 3 map grid (x, y 0, 50, 100) with Z = 100 + x / 10 and the properties
/// "Z" and "amp" = x + y.
inline std::shared_ptr<gopoint::point::Point> make_points(const std::string& name)
{
    auto point = std::make_shared<gopoint::point::Point>(name);
    std::vector<double> xyz;
    std::vector<double> z;
    std::vector<double> amp;
    for (double y : {0.0, 50.0, 100.0})
    {
        for (double x : {0.0, 50.0, 100.0})
        {
            xyz.insert(xyz.end(), {x, y, 100 + x / 10});
            z.push_back(100 + x / 10);
            amp.push_back(x + y);
        }
    }
    point->set_vertexes(NdArray::from_values(xyz, {9, 3}));
    point->add_property("Z", NdArray::from_values(z));
    point->add_property("amp", NdArray::from_values(amp));
    return point;
}

/// A cube as `make_cube` with the float32 property `prop` holding 100 i + 10 j + k at sample (i, j,
/// k).
inline std::shared_ptr<gocube::cube::Cube> make_isum_cube(const std::string& name, std::int64_t nil,
                                                          std::int64_t nxl, std::int64_t ndp,
                                                          const std::string& prop)
{
    auto cube = make_cube(name, nil, nxl, ndp, 0, static_cast<double>(ndp - 1) * 4);
    std::vector<float> v;
    for (std::int64_t i = 0; i < nil; ++i)
    {
        for (std::int64_t j = 0; j < nxl; ++j)
        {
            for (std::int64_t k = 0; k < ndp; ++k)
            {
                v.push_back(static_cast<float>(100 * i + 10 * j + k));
            }
        }
    }
    cube->dict_vxyz = {
        0, 0, 0, 0, static_cast<double>(nil - 1) * 10, 0, static_cast<double>(nxl - 1) * 10,
        0, 0, 0, 0, static_cast<double>(ndp - 1) * 4};
    cube->add_property(prop, NdArray::from_values(v, {nil, nxl, ndp}));
    return cube;
}

/// A main window, its tree and a hub on it.
struct HubWorld
{
    HubWorld()
    {
        qt_app();
        window = std::make_unique<gui::mainwindow::MainWindow>();
        tree = window->treebase;
        hub = std::make_unique<utils::sprigs::Dava>(tree);
    }
    ~HubWorld()
    {
        hub.reset();
    }
    std::unique_ptr<gui::mainwindow::MainWindow> window;
    gui::objtree::ObjectTree* tree = nullptr;
    std::unique_ptr<utils::sprigs::Dava> hub;
};

/// The values of one trace (inline i, crossline j) of a cube property, as doubles.
inline std::vector<double> trace(const NdArray& volume, std::int64_t i, std::int64_t j)
{
    const std::int64_t nxl = volume.shape()[1];
    const std::int64_t ndp = volume.shape()[2];
    std::vector<double> out;
    for (std::int64_t k = 0; k < ndp; ++k)
    {
        out.push_back(volume.value_at((i * nxl + j) * ndp + k));
    }
    return out;
}

} // namespace tavik::test
