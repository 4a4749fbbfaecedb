// A survey and a cube on it, built as the application builds them (app/tavik/app/sample.cpp):
// the cube's corners come from the survey, so that the viewer can place it, and its property has
// its colour scale.
#pragma once

#include "tavik/gocube/cube.h"
#include "tavik/gocube/cube_old.h"
#include "tavik/gosurvey/survey.h"

#include <memory>
#include <string>

namespace tavik::bench
{

constexpr double k_bin = 25;

/// A survey of `nil` inlines from `il0` and `nxl` crosslines from `xl0`, 25 m apart, inlines
/// along x and crosslines along y from the map origin.
inline std::shared_ptr<gosurvey::survey::Survey> bench_survey(std::int64_t il0, std::int64_t xl0,
                                                              std::int64_t nil, std::int64_t nxl)
{
    DictSgmt g;
    g.P1_ILNO = il0, g.P1_XLNO = xl0, g.P1_CRSX = 0, g.P1_CRSY = 0;
    g.P2_ILNO = il0, g.P2_XLNO = xl0 + nxl - 1, g.P2_CRSX = 0;
    g.P2_CRSY = k_bin * static_cast<double>(nxl - 1);
    g.P3_ILNO = il0 + nil - 1, g.P3_XLNO = xl0, g.P3_CRSY = 0;
    g.P3_CRSX = k_bin * static_cast<double>(nil - 1);
    auto survey = std::make_shared<gosurvey::survey::Survey>("survey");
    survey->set_geometry(g);
    survey->initialize();
    return survey;
}

/// The cube `name` holding `values` (shape inlines x crosslines x samples) as its property
/// `property`, every line of the survey from its first, samples `dp_step` apart from depth 0.
inline std::shared_ptr<gocube::cube::Cube> placed_cube(const std::string& name,
                                                       const std::string& property,
                                                       const gosurvey::survey::Survey& survey,
                                                       double dp_step, NdArray values)
{
    const DictSgmt& g = survey.geometry();
    const Shape s = values.shape();
    DictVidx v;
    v.IL_FRST = static_cast<double>(g.P1_ILNO), v.IL_NCRT = 1;
    v.IL_AMNT = static_cast<double>(s[0]), v.IL_LAST = v.IL_FRST + v.IL_AMNT - 1;
    v.XL_FRST = static_cast<double>(g.P1_XLNO), v.XL_NCRT = 1;
    v.XL_AMNT = static_cast<double>(s[1]), v.XL_LAST = v.XL_FRST + v.XL_AMNT - 1;
    v.DP_FRST = 0, v.DP_NCRT = dp_step;
    v.DP_AMNT = static_cast<double>(s[2]), v.DP_LAST = dp_step * (v.DP_AMNT - 1);
    auto cube = std::make_shared<gocube::cube::Cube>(name);
    gocube::cube_old::VolbuildParams params;
    params.dataVelType = property;
    gocube::cube_old::instvolbuildD(*cube, v, g, std::move(values), params);
    cube->calc_prop_percentile();
    cube->init_colormap();
    return cube;
}

} // namespace tavik::bench
