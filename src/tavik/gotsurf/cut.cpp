#include "tavik/gotsurf/cut.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/memlimit.h"
#include "tavik/core/numtext.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/cut.h"
#include "tavik/goline/line.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/utils/convert_grid.h"
#include "tavik/utils/delaunay2d.h"

#include <string>
#include <vector>

namespace tavik::gotsurf::cut
{

namespace
{

// `count` numbers from `first` to `last`, both included: i × step + first, the last one set to
// `last` exactly, so that the ends of the section are the cube's own first and last numbers.
std::vector<double> evenly_spaced(double first, double last, double count)
{
    const std::int64_t n = trunc_to_int64(count);
    if (n < 0)
    {
        throw ValueError("Number of samples, " + std::to_string(n) + ", must be non-negative.");
    }
    std::vector<double> out(static_cast<std::size_t>(n));
    const double div = static_cast<double>(n - 1);
    const double delta = last - first;
    const double step = n > 1 ? delta / div : 0.0;
    for (std::int64_t i = 0; i < n; ++i)
    {
        const double k = static_cast<double>(i);
        // A zero step (equal ends, or a difference too small to divide) spreads the difference
        // over the fraction of the way instead.
        const double offset = n > 1 && step == 0 ? k / div * delta : k * (n > 1 ? step : delta);
        out[static_cast<std::size_t>(i)] = offset + first;
    }
    if (n > 1)
    {
        out.back() = last;
    }
    return out;
}

// A section of `count` traces holds per trace its line numbers, its map position, its triangle
// and its cut point: 64 bytes. A damaged or mistyped count must end in a clear error before
// any of them is allocated.
void check_section_fits(const gocube::cube::Cube& cube, double count)
{
    if (!(count >= 0) || count > 9.0e18)
    {
        return; // evenly_spaced refuses it with its own message
    }
    const auto n = static_cast<std::int64_t>(count);
    const std::string what = "cannot cut along a section of " + std::to_string(n) +
                             " traces of cube '" + cube.name + "'";
    check_fits_memory(array_bytes({n}, 64, what), what);
}

// One row per trace of the section: inline number, crossline number.
NdArray section_traces(const gocube::cube::Cube& cube, bool inline_cut)
{
    const DictVidx& vidx = cube.dict_vidx;
    check_section_fits(cube, inline_cut ? vidx.XL_AMNT : vidx.IL_AMNT);
    const std::vector<double> along = inline_cut
                                          ? evenly_spaced(vidx.XL_FRST, vidx.XL_LAST, vidx.XL_AMNT)
                                          : evenly_spaced(vidx.IL_FRST, vidx.IL_LAST, vidx.IL_AMNT);
    const double section = inline_cut ? cube.section_number.iline : cube.section_number.xline;
    const auto n = static_cast<std::int64_t>(along.size());
    NdArray ln = NdArray::uninitialized(DType::float64, {n, 2});
    auto out = ln.values<double>();
    for (std::size_t i = 0; i < along.size(); ++i)
    {
        out[2 * i] = inline_cut ? section : along[i];
        out[2 * i + 1] = inline_cut ? along[i] : section;
    }
    return ln;
}

// The mean of the three corner depths, summed and divided in the precision of the depths.
template <class T>
void fill_cut(const NdArray& xyz, const NdArray& simplices, const NdArray& itri,
              const NdArray& traces_xy, NdArray& vertexes)
{
    const auto z = xyz.values<T>();
    const auto tri = simplices.values<std::int64_t>();
    const auto xy = traces_xy.values<double>();
    auto out = vertexes.values<double>();
    std::size_t row = 0;
    const auto located = itri.values<std::int64_t>();
    for (std::size_t i = 0; i < located.size(); ++i)
    {
        if (located[i] < 0)
        {
            continue;
        }
        const auto t = static_cast<std::size_t>(located[i]) * 3;
        const T sum = z[static_cast<std::size_t>(tri[t]) * 3 + 2] +
                      z[static_cast<std::size_t>(tri[t + 1]) * 3 + 2] +
                      z[static_cast<std::size_t>(tri[t + 2]) * 3 + 2];
        out[3 * row] = xy[2 * i];
        out[3 * row + 1] = xy[2 * i + 1];
        out[3 * row + 2] = static_cast<double>(sum / static_cast<T>(3.0));
        ++row;
    }
}

} // namespace

NdArray calc_tsurf_cut_vertexes(const surface::Tsurface& tsurf, const gocube::cube::Cube& cube,
                                const std::string& section_type)
{
    bool inline_cut = false;
    if (section_type == "iline")
    {
        inline_cut = true;
    }
    else if (section_type != "xline")
    {
        throw ValueError("Unknown value");
    }
    const NdArray traces_ln = section_traces(cube, inline_cut);
    if (cube.survey == nullptr)
    {
        throw ValueError("cannot cut tsurf '" + tsurf.name + "' along cube '" + cube.name +
                         "': the cube has no survey");
    }
    const NdArray traces_xy =
        utils::convert_grid::ln2xy(traces_ln, cube.survey->geometry(), cube.survey->step());
    const auto delaunay = tsurf.delaunay();
    const NdArray itri = delaunay->find_simplex(traces_xy);

    // A trace outside the triangulation is located at -1, which must not pick a triangle: it
    // gives no cut point.
    std::int64_t inside = 0;
    for (const std::int64_t t : itri.values<std::int64_t>())
    {
        inside += t >= 0 ? 1 : 0;
    }
    if (inside == 0)
    {
        const double number = inline_cut ? cube.section_number.iline : cube.section_number.xline;
        throw ValueError("cannot cut tsurf '" + tsurf.name + "' along " + section_type + " " +
                         format_double(number) + " of cube '" + cube.name +
                         "': no trace of the section lies on the tsurf");
    }
    NdArray vertexes = NdArray::uninitialized(DType::float64, {inside, 3});
    const NdArray& xyz = tsurf.vertexes.xyz.array;
    if (xyz.dtype() == DType::float32)
    {
        fill_cut<float>(xyz, delaunay->simplices(), itri, traces_xy, vertexes);
    }
    else
    {
        fill_cut<double>(xyz.astype(DType::float64), delaunay->simplices(), itri, traces_xy,
                         vertexes);
    }
    return vertexes;
}

std::shared_ptr<goline::line::Line> make_tsurf_cut(const surface::Tsurface& tsurf,
                                                   const gocube::cube::Cube& cube,
                                                   const std::string& section_type,
                                                   const std::string& line_name)
{
    const NdArray vertexes = calc_tsurf_cut_vertexes(tsurf, cube, section_type);
    return gogsurf::cut::make_line_from_vertexes(line_name, vertexes);
}

void update_tsurf_cut(const surface::Tsurface& tsurf, const gocube::cube::Cube& cube,
                      const std::string& section_type, goline::line::Line& line)
{
    line.set_pg3d_lines(calc_tsurf_cut_vertexes(tsurf, cube, section_type));
}

} // namespace tavik::gotsurf::cut
