#include "tavik/utils/sprigs.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/new/new.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/goline/grid.h"
#include "tavik/goline/line.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs/sprigs_p.h"
#include "tavik/api/survey_lines.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <span>
#include <type_traits>

namespace tavik::utils::sprigs
{

using detail::lookup;
using gocube::cube::Cube;
using gogsurf::surface::Gsurface;
using utils::logger::logger;

namespace
{

// Throws IndexError unless `grid` is a 2-D array with a node (i, NXL - 1).
void check_grid(const NdArray& grid, std::int64_t i, std::int64_t NXL)
{
    if (grid.ndim() != 2)
    {
        throw ValueError("a surface grid must have two axes, not the shape " +
                         shape_text(grid.shape()));
    }
    if (i < 0 || i >= grid.shape()[0] || NXL > grid.shape()[1])
    {
        throw IndexError("index " + std::to_string(i) + ", " + std::to_string(NXL - 1) +
                         " is out of bounds for a surface grid of shape " +
                         shape_text(grid.shape()));
    }
}

// Four samples of the blend at a time. Each lane is computed with the operations of the scalar
// expression in the same order, so the values are those of the one-sample-at-a-time loop.
using Doubles4 = double __attribute__((vector_size(32)));
using Floats4 = float __attribute__((vector_size(16)));

// out[k] = vtop + delta * ((z[k] - top) / thickness) for k in [0, n).
template <class T>
void blend_segment(const double* z, std::int64_t n, double top, double thickness, double vtop,
                   double delta, T* out)
{
    std::int64_t k = 0;
    for (; k + 4 <= n; k += 4)
    {
        Doubles4 zv;
        std::memcpy(&zv, z + k, sizeof zv);
        const Doubles4 v = vtop + delta * ((zv - top) / thickness);
        if constexpr (std::is_same_v<T, float>)
        {
            const Floats4 f = __builtin_convertvector(v, Floats4);
            std::memcpy(out + k, &f, sizeof f);
        }
        else
        {
            std::memcpy(out + k, &v, sizeof v);
        }
    }
    for (; k < n; ++k)
    {
        out[k] = static_cast<T>(vtop + delta * ((z[k] - top) / thickness));
    }
}

// The first sample from `k` on whose depth lies below `bottom` (NDP when none does). On an axis
// known to increase (finite values) a binary search finds it; otherwise the samples are walked.
std::int64_t leave_layer(const double* DP, std::int64_t k, std::int64_t NDP, double bottom,
                         bool increasing)
{
    if (increasing)
    {
        return std::upper_bound(DP + k, DP + NDP, bottom) - DP;
    }
    while (k < NDP && !(DP[k] > bottom))
    {
        ++k;
    }
    return k;
}

// One inline of the layer fill written into `out` (NXL × NDP, row j the trace at crossline j).
// A sample takes the first layer whose bottom lies at or below it: the layer index advances
// while the sample lies below the layer's bottom, so a depth step larger than a layer never
// extrapolates along a layer the sample has left. The trace is walked layer by layer: the run of
// samples that stay in a layer is blended in one pass.
template <class T>
void fill_prop_line(std::int64_t i, std::int64_t NXL, std::int64_t NDP, const double* DP,
                    bool increasing, const std::vector<NdArray>& depth_arrays,
                    const std::vector<NdArray>& prop_arrays, T* out)
{
    const std::size_t n = depth_arrays.size();
    std::vector<double> depth(n);
    std::vector<double> value(n);
    std::vector<const double*> drow(n);
    std::vector<const double*> prow(n);
    for (std::size_t s = 0; s < n; ++s)
    {
        drow[s] = depth_arrays[s].values<double>().data() + i * depth_arrays[s].shape()[1];
        prow[s] = prop_arrays[s].values<double>().data() + i * prop_arrays[s].shape()[1];
    }
    for (std::int64_t j = 0; j < NXL; ++j)
    {
        for (std::size_t s = 0; s < n; ++s)
        {
            depth[s] = drow[s][j];
            value[s] = prow[s][j];
        }
        std::size_t isurf = 0;
        T* trace = out + j * NDP;
        std::int64_t k = 0;
        while (k < NDP)
        {
            const double z = DP[k];
            while (z > depth[isurf + 1])
            {
                ++isurf;
                if (isurf + 1 == n)
                {
                    throw IndexError("Bottom layer depth is too small.");
                }
            }
            const double top = depth[isurf];
            const double bottom = depth[isurf + 1];
            const double vtop = value[isurf];
            const double delta = value[isurf + 1] - vtop;
            // Sample k lies in the layer; so do the following ones up to the first below it.
            const std::int64_t end = leave_layer(DP, k + 1, NDP, bottom, increasing);
            const double thickness = bottom - top;
            if (thickness > 1.0)
            {
                blend_segment(DP + k, end - k, top, thickness, vtop, delta, trace + k);
            }
            else
            {
                std::fill(trace + k, trace + end, static_cast<T>(vtop + delta * 0.0));
            }
            k = end;
        }
    }
}

// True when the depth axis is finite and never decreases: a layer's samples are then found by
// a binary search.
bool finite_increasing(const std::vector<double>& DP)
{
    return std::all_of(DP.begin(), DP.end(),
                       [](double z)
                       {
                           return std::isfinite(z);
                       }) &&
           std::is_sorted(DP.begin(), DP.end());
}

void check_stack(std::int64_t i, std::int64_t NXL, const std::vector<NdArray>& depth_arrays,
                 const std::vector<NdArray>& prop_arrays)
{
    if (depth_arrays.size() < 2 || depth_arrays.size() != prop_arrays.size())
    {
        throw ValueError("a layer stack needs as many property grids as depth grids, at least 2");
    }
    for (std::size_t s = 0; s < depth_arrays.size(); ++s)
    {
        check_grid(depth_arrays[s], i, NXL);
        check_grid(prop_arrays[s], i, NXL);
    }
}

// One inline of the mask written into `out`: a sample is 1 exactly when its depth number lies
// below the surface, whichever way the depth axis runs.
template <class T>
void fill_mask_line(std::int64_t i, std::int64_t NXL, std::int64_t NDP, const double* DP,
                    const NdArray& depth_array, bool increasing, T* out)
{
    const double* row = depth_array.values<double>().data() + i * depth_array.shape()[1];
    for (std::int64_t j = 0; j < NXL; ++j)
    {
        const double s = row[j];
        T* trace = out + j * NDP;
        if (increasing)
        {
            // On an increasing axis the trace is 0 down to the surface and 1 below it.
            const std::int64_t first = std::isnan(s) ? NDP : std::upper_bound(DP, DP + NDP, s) - DP;
            std::fill(trace, trace + first, T(0));
            std::fill(trace + first, trace + NDP, T(1));
            continue;
        }
        for (std::int64_t k = 0; k < NDP; ++k)
        {
            trace[k] = DP[k] > s ? T(1) : T(0);
        }
    }
}

bool is_increasing(const std::vector<double>& DP)
{
    return std::is_sorted(DP.begin(), DP.end());
}

// The first NIL rows and NXL columns of a grid as float64 (their absolute values when
// `absolute`); IndexError before any work when the grid is smaller than the cube's
// inline/crossline layout.
NdArray cropped_grid(const NdArray& grid, std::int64_t NIL, std::int64_t NXL,
                     const std::string& what, bool absolute = false)
{
    if (grid.ndim() != 2)
    {
        throw ValueError("the grid of " + what + " must have two axes, not the shape " +
                         shape_text(grid.shape()));
    }
    if (grid.shape()[0] < NIL || grid.shape()[1] < NXL)
    {
        throw IndexError("the grid of " + what + " has the shape " + shape_text(grid.shape()) +
                         ", smaller than the cube's " + std::to_string(NIL) + " inlines by " +
                         std::to_string(NXL) + " crosslines");
    }
    const NdArray full = grid.dtype() == DType::float64 ? grid : grid.astype(DType::float64);
    // The grids are only read from here on: one of the cube's size is taken as it is.
    if (!absolute && full.shape()[0] == NIL && full.shape()[1] == NXL)
    {
        return full;
    }
    NdArray out = NdArray::uninitialized(DType::float64, {NIL, NXL});
    const std::int64_t ncol = full.shape()[1];
    const double* src = full.values<double>().data();
    double* dst = out.values<double>().data();
    for (std::int64_t r = 0; r < NIL; ++r)
    {
        if (absolute)
        {
            std::transform(src + r * ncol, src + r * ncol + NXL, dst + r * NXL,
                           [](double v)
                           {
                               return std::abs(v);
                           });
        }
        else
        {
            std::copy_n(src + r * ncol, NXL, dst + r * NXL);
        }
    }
    return out;
}

NdArray absolute_grid(const NdArray& grid, std::int64_t NIL, std::int64_t NXL,
                      const std::string& what)
{
    return cropped_grid(grid, NIL, NXL, what, true);
}

struct CubeAxes
{
    std::int64_t NIL = 0;
    std::int64_t NXL = 0;
    std::int64_t NDP = 0;
    std::vector<double> DP;
};

CubeAxes cube_axes(const Cube& cube)
{
    CubeAxes axes;
    axes.NIL = checked_count(cube.dict_vidx.IL_AMNT, "IL_AMNT");
    axes.NXL = checked_count(cube.dict_vidx.XL_AMNT, "XL_AMNT");
    axes.NDP = checked_count(cube.dict_vidx.DP_AMNT, "DP_AMNT");
    checked_mul(checked_mul(axes.NIL, axes.NXL), checked_mul(axes.NDP, 8));
    axes.DP = depth_axis(cube.dict_vidx.DP_FRST, cube.dict_vidx.DP_LAST, axes.NDP);
    return axes;
}

std::string join_names(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
    {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

struct SurfaceRecord
{
    std::string name;
    double sort_depth = 0;
    NdArray depth;
    NdArray prop;
};

// The layer stack of one property; logs the listed and the sorted names. A sort depth that is
// not a number sorts after every number; equal depths keep the listed order.
LayerStack build_layer_stack(const ObjectData& registry, const std::vector<std::string>& gsurfs,
                             const std::string& prop_name, const CubeAxes& axes)
{
    std::vector<SurfaceRecord> records;
    for (const std::string& name : gsurfs)
    {
        const auto surf = lookup<Gsurface>(registry, name);
        const auto entry = surf->prop.find(prop_name);
        if (entry == surf->prop.end())
        {
            throw KeyError(prop_name);
        }
        NdArray depth =
            absolute_grid(surf->gridz.array.array, axes.NIL, axes.NXL, "gsurface '" + name + "'");
        NdArray values = cropped_grid(entry->second.array(surf->prop_array_key), axes.NIL, axes.NXL,
                                      "property '" + prop_name + "' of '" + name + "'");
        const double sort_depth = depth.values<double>()[0];
        records.push_back({name, sort_depth, std::move(depth), std::move(values)});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const SurfaceRecord& a, const SurfaceRecord& b)
                     {
                         if (std::isnan(a.sort_depth) || std::isnan(b.sort_depth))
                         {
                             return !std::isnan(a.sort_depth) && std::isnan(b.sort_depth);
                         }
                         return a.sort_depth < b.sort_depth;
                     });
    std::vector<std::string> sorted;
    for (const SurfaceRecord& r : records)
    {
        sorted.push_back(r.name);
    }
    logger.info("Input gsurf names: {}", join_names(gsurfs));
    logger.info("Sorted gsurf names: {}", join_names(sorted));
    if (records.empty())
    {
        throw ValueError("no gridded surface given");
    }
    LayerStack stack;
    NdArray top = records.front().depth.copy();
    for (double& v : top.values<double>())
    {
        v -= surfShiftZ;
    }
    NdArray bottom = records.back().depth.copy();
    for (double& v : bottom.values<double>())
    {
        v += surfShiftZ;
    }
    stack.depth_arrays.push_back(std::move(top));
    stack.prop_arrays.push_back(records.front().prop);
    for (SurfaceRecord& r : records)
    {
        stack.depth_arrays.push_back(r.depth);
        stack.prop_arrays.push_back(r.prop);
    }
    stack.depth_arrays.push_back(std::move(bottom));
    stack.prop_arrays.push_back(records.back().prop);
    return stack;
}

} // namespace

NdArray cube_prop_line(std::int64_t i, std::int64_t NXL, std::int64_t NDP,
                       const std::vector<double>& DP, const std::vector<NdArray>& depth_arrays,
                       const std::vector<NdArray>& prop_arrays)
{
    check_stack(i, NXL, depth_arrays, prop_arrays);
    if (static_cast<std::int64_t>(DP.size()) != NDP)
    {
        throw ValueError("the depth axis holds " + std::to_string(DP.size()) + " values, not " +
                         std::to_string(NDP));
    }
    NdArray out = NdArray::uninitialized(DType::float64, {NXL, NDP});
    fill_prop_line(i, NXL, NDP, DP.data(), finite_increasing(DP), depth_arrays, prop_arrays,
                   out.values<double>().data());
    logger.info("Done IL = {}", i);
    return out;
}

NdArray mask_line(std::int64_t i, std::int64_t NXL, std::int64_t NDP, const std::vector<double>& DP,
                  const NdArray& depth_array)
{
    check_grid(depth_array, i, NXL);
    if (static_cast<std::int64_t>(DP.size()) != NDP)
    {
        throw ValueError("the depth axis holds " + std::to_string(DP.size()) + " values, not " +
                         std::to_string(NDP));
    }
    NdArray out = NdArray::uninitialized(DType::float64, {NXL, NDP});
    fill_mask_line(i, NXL, NDP, DP.data(), depth_array, is_increasing(DP),
                   out.values<double>().data());
    logger.info("Done IL = {}", i);
    return out;
}

namespace
{

// The finite range of each inline of a new volume, taken as the inline is written (while it is
// still in the processor's cache) and merged in inline order at the end: the new property's
// colour scale then needs no other pass over the volume.
class LineRanges
{
public:
    LineRanges(api::dataobject::FiniteRange* merged, std::int64_t lines)
        : merged_(merged)
        , ranges_(merged != nullptr ? static_cast<std::size_t>(lines) : 0)
    {
    }
    template <class T>
    void take(std::int64_t i, const T* line, std::int64_t n)
    {
        if (merged_ != nullptr)
        {
            ranges_[static_cast<std::size_t>(i)] = api::dataobject::finite_range(
                std::span<const T>(line, static_cast<std::size_t>(n)));
        }
    }
    void finish() const
    {
        if (merged_ != nullptr)
        {
            *merged_ = {};
            for (const api::dataobject::FiniteRange& r : ranges_)
            {
                merged_->merge(r);
            }
        }
    }

private:
    api::dataobject::FiniteRange* merged_;
    std::vector<api::dataobject::FiniteRange> ranges_;
};

template <class T>
NdArray layerfill_typed(const LayerStack& stack, const std::vector<double>& DP, std::int64_t NIL,
                        std::int64_t NXL, const Progress& progress, std::int64_t nthread,
                        std::int64_t pool_threads, api::dataobject::FiniteRange* range)
{
    const auto NDP = static_cast<std::int64_t>(DP.size());
    check_stack(NIL - 1, NXL, stack.depth_arrays, stack.prop_arrays);
    NdArray volume = nthread == 1
                         ? NdArray::uninitialized(dtype_of<T>(), {NIL, NXL, NDP})
                         : NdArray::uninitialized_for_parallel_fill(dtype_of<T>(), {NIL, NXL, NDP});
    T* data = volume.values<T>().data();
    const std::int64_t line = NXL * NDP;
    const bool increasing = finite_increasing(DP);
    LineRanges ranges(range, NIL);
    auto job = [&](std::int64_t i)
    {
        fill_prop_line(i, NXL, NDP, DP.data(), increasing, stack.depth_arrays, stack.prop_arrays,
                       data + i * line);
        ranges.take(i, data + i * line, line);
        logger.info("Done IL = {}", i);
    };
    if (nthread == 1)
    {
        detail::run_serial(NIL, progress, job);
    }
    else
    {
        detail::run_batches(NIL, nthread, pool_threads, line * static_cast<std::int64_t>(sizeof(T)),
                            progress, job);
    }
    ranges.finish();
    return volume;
}

} // namespace

NdArray layerfill_volume(const LayerStack& stack, const std::vector<double>& DP, std::int64_t NIL,
                         std::int64_t NXL, const Progress& progress, std::int64_t nthread,
                         std::int64_t pool_threads, api::dataobject::FiniteRange* range)
{
    check_threads(nthread);
    if (stack.depth_arrays.size() < 2 || stack.depth_arrays.size() != stack.prop_arrays.size())
    {
        throw ValueError("a layer stack needs as many property grids as depth grids, at least 2");
    }
    if (nthread == 1)
    {
        return layerfill_typed<double>(stack, DP, NIL, NXL, progress, 1, 1, range);
    }
    return layerfill_typed<float>(stack, DP, NIL, NXL, progress, nthread, pool_threads, range);
}

NdArray layerclip_volume(const NdArray& depth_array, const std::vector<double>& DP,
                         std::int64_t NIL, std::int64_t NXL, std::int64_t nthread,
                         std::int64_t pool_threads, const Progress& progress,
                         api::dataobject::FiniteRange* range)
{
    check_threads(nthread);
    check_grid(depth_array, NIL - 1, NXL);
    LineRanges ranges(range, NIL);
    const auto NDP = static_cast<std::int64_t>(DP.size());
    const bool increasing = is_increasing(DP);
    const std::int64_t line = NXL * NDP;
    if (nthread == 1)
    {
        NdArray volume = NdArray::uninitialized(DType::float64, {NIL, NXL, NDP});
        double* data = volume.values<double>().data();
        detail::run_serial(NIL, progress,
                           [&](std::int64_t i)
                           {
                               fill_mask_line(i, NXL, NDP, DP.data(), depth_array, increasing,
                                              data + i * line);
                               ranges.take(i, data + i * line, line);
                               logger.info("Done IL = {}", i);
                           });
        ranges.finish();
        return volume;
    }
    NdArray volume = NdArray::uninitialized_for_parallel_fill(DType::float32, {NIL, NXL, NDP});
    float* data = volume.values<float>().data();
    detail::run_pool(
        NIL, pool_threads > 0 ? pool_threads : nthread,
        line * static_cast<std::int64_t>(sizeof(float)),
        [&](std::int64_t i)
        {
            fill_mask_line(i, NXL, NDP, DP.data(), depth_array, increasing, data + i * line);
            ranges.take(i, data + i * line, line);
            logger.info("Done IL = {}", i);
        },
        progress);
    ranges.finish();
    return volume;
}

void Dava::cube_layerfill_worker(const std::string& cube_name, const std::string& gsurf_names,
                                 const std::string& prop_names, std::int64_t nthread)
{
    // Every input is checked before the first property is computed, so that a mistake in the
    // last name does not cost the work on the first.
    const auto cube = detail::chosen<Cube>(base->object_data, cube_name, "Input cube");
    const auto surfs =
        detail::chosen_all<Gsurface>(base->object_data, gsurf_names, "Input gsurfaces");
    dialogs::hostforms::check_filled(prop_names, "Gsurface properties");
    std::vector<std::string> gsurfs;
    for (const auto& surf : surfs)
    {
        gsurfs.push_back(surf->name);
    }
    const std::vector<std::string> props = split_names_text(prop_names);
    for (const std::string& prop_name : props)
    {
        dialogs::hostforms::check_filled(prop_name, "Gsurface properties");
        for (const auto& surf : surfs)
        {
            if (surf->prop.find(prop_name) == surf->prop.end())
            {
                throw KeyError("Gsurface '" + surf->name + "' has no property '" + prop_name +
                               "' for 'Gsurface properties'");
            }
        }
    }
    const detail::ProgressEnd bar_ends(*this);
    const CubeAxes axes = cube_axes(*cube);
    logger.info("Number of ILs = {}", axes.NIL);
    logger.info("Number of threads to run = {}", nthread);
    for (const std::string& prop_name : props)
    {
        logger.info("Working on property: {}", prop_name);
        const LayerStack stack = build_layer_stack(base->object_data, gsurfs, prop_name, axes);
        api::dataobject::FiniteRange range;
        NdArray volume = layerfill_volume(stack, axes.DP, axes.NIL, axes.NXL, progress_bar(),
                                          nthread, 0, &range);
        detail::warn_if_replaced(*cube, prop_name);
        cube->add_property(prop_name, std::move(volume), range);
        base->add_object_property(*cube, prop_name);
        logger.info("Made property '{}' of cube '{}' from {} gsurfaces: {} x {} x {} samples",
                    prop_name, cube_name, gsurfs.size(), axes.NIL, axes.NXL, axes.NDP);
    }
}

void Dava::cube_layerclip_worker(const std::string& cube_name, const std::string& gsurf_name,
                                 const std::string& prop_name, std::int64_t nthread)
{
    const auto cube = detail::chosen<Cube>(base->object_data, cube_name, "Input cube");
    // The property's name is taken as typed: an empty name makes a property of that name.
    const auto surf = detail::chosen<Gsurface>(base->object_data, gsurf_name, "Input gsurface");
    const detail::ProgressEnd bar_ends(*this);
    const CubeAxes axes = cube_axes(*cube);
    logger.info("Number of ILs = {}", axes.NIL);
    logger.info("Number of threads to run = {}", nthread);
    check_threads(nthread);
    const NdArray depth =
        absolute_grid(surf->gridz.array.array, axes.NIL, axes.NXL, "gsurface '" + gsurf_name + "'");
    api::dataobject::FiniteRange range;
    NdArray mask =
        layerclip_volume(depth, axes.DP, axes.NIL, axes.NXL, nthread, 0, progress_bar(), &range);
    detail::warn_if_replaced(*cube, prop_name);
    cube->add_property(prop_name, std::move(mask), range);
    base->add_object_property(*cube, prop_name);
    logger.info("Made mask '{}' of cube '{}' below gsurface '{}': {} x {} x {} samples", prop_name,
                cube_name, gsurf_name, axes.NIL, axes.NXL, axes.NDP);
}

namespace
{

// What every export checks on the GUI thread before its work starts, in words about the form:
// the cube, each property to export and the file to write. Returns the cube.
std::shared_ptr<Cube> check_export(const ObjectData& registry, const std::string& cube_name,
                                   const std::vector<std::string>& prop_names,
                                   const std::string& file_name, const char* file_row)
{
    const auto cube = detail::chosen<Cube>(registry, cube_name, "Output cube");
    if (prop_names.empty())
    {
        throw ValueError("Choose a property to export");
    }
    for (const std::string& prop : prop_names)
    {
        if (cube->prop.find(prop) == cube->prop.end())
        {
            // The empty name is a property's name like any other: refused only when the cube
            // holds no property of that name.
            if (prop.empty())
            {
                throw ValueError("Choose a property to export");
            }
            throw KeyError("Cube '" + cube_name + "' has no property '" + prop + "' to export");
        }
    }
    if (strip(file_name).empty())
    {
        throw ValueError(std::string("Choose where to write the export: '") + file_row +
                         "' is empty");
    }
    return cube;
}

std::int64_t traces_of(const Cube& cube)
{
    return checked_count(cube.dict_vidx.IL_AMNT, "IL_AMNT") *
           checked_count(cube.dict_vidx.XL_AMNT, "XL_AMNT");
}

// The exports, with the registry they look the cube up in: the tree's own on the GUI thread, a
// snapshot on a worker thread. Each says what it wrote.
void export_segy(const ObjectData& registry, const std::string& cube_name,
                 const std::string& prop_name, const std::string& file_name)
{
    const auto cube = check_export(registry, cube_name, {prop_name}, file_name, "Segy name");
    cube->write_segy(file_name, prop_name);
    logger.info("Exported '{}' of '{}' to {}: {} traces", prop_name, cube_name, file_name,
                traces_of(*cube));
}

void export_voxet(const ObjectData& registry, const std::string& cube_name,
                  const std::string& prop_names, const std::string& file_name)
{
    const std::vector<std::string> names = split_names_text(prop_names);
    const auto cube = check_export(registry, cube_name, names, file_name, "Voxet name");
    cube->write_voxet(file_name, names);
    logger.info("Exported {} properties ({}) of '{}' to {}: {} traces each", names.size(),
                join_names(names), cube_name, file_name, traces_of(*cube));
}

void export_parms(const ObjectData& registry, const std::string& cube_name,
                  const std::string& prop_name, const std::string& file_name)
{
    const auto cube = check_export(registry, cube_name, {prop_name}, file_name, "Parameter file");
    cube->write_rux_parms(file_name, prop_name);
    logger.info("Exported '{}' of '{}' to {}: {} traces", prop_name, cube_name, file_name,
                traces_of(*cube));
}

void export_javaseis(const ObjectData& registry, const std::string& cube_name,
                     const std::string& prop_name, const std::string& file_name)
{
    const auto cube = check_export(registry, cube_name, {prop_name}, file_name, "JavaSeis name");
    cube->write_javaseis(file_name, prop_name);
    logger.info("Exported '{}' of '{}' to {}: {} traces", prop_name, cube_name, file_name,
                traces_of(*cube));
}

Shape vidx_shape(const DictVidx& v)
{
    return {checked_count(v.IL_AMNT, "IL_AMNT"), checked_count(v.XL_AMNT, "XL_AMNT"),
            checked_count(v.DP_AMNT, "DP_AMNT")};
}

void log_new_cube(const Cube& cube, const std::string& prop_name, const std::string& method)
{
    const Shape shape = vidx_shape(cube.dict_vidx);
    logger.info("Made cube '{}' with property '{}' ({}): {} x {} x {} samples", cube.name,
                prop_name, method, shape[0], shape[1], shape[2]);
}

} // namespace

void Dava::cube_extract_subcube_worker(const std::string& cube_name, const std::string& new_name,
                                       const DictVidx& dict_vidx)
{
    const auto source = detail::chosen<Cube>(base->object_data, cube_name, "Input cube");
    dialogs::hostforms::check_free_name(base->object_data, new_name, "New cube");
    const detail::BusyBar busy(*this);
    gocube::cube::CubeCut cut = source->extract_subset(dict_vidx);
    // A cut whose arrays do not have the requested shape would make a cube that contradicts its
    // own index: refuse it before the new cube exists.
    const Shape wanted = vidx_shape(dict_vidx);
    for (const auto& [name, array] : cut.props)
    {
        if (array.shape() != wanted)
        {
            throw ValueError("cannot make sub-cube '" + new_name + "': property '" + name +
                             "' of the cut has the shape " + shape_text(array.shape()) +
                             ", not the requested " + shape_text(wanted));
        }
    }
    const auto survey = base->survey;
    auto cube = std::make_shared<Cube>(new_name);
    cube->dict_parm = cut.dict_parm;
    cube->dict_vidx = dict_vidx;
    cube->dict_vxyz = cut.dict_vxyz;
    cube->survey = survey;
    for (auto it = cut.props.begin(); it != cut.props.end(); ++it)
    {
        cube->add_property(it->first, it->second);
    }
    cube->init_xyz_range();
    cube->set_section_number();
    cube->init_colormap();
    cube->set_current_property();
    Q_EMIT base->sigDataObjectLoaded(cube);
    logger.info("Made cube '{}' from '{}': {} x {} x {} samples, {} properties", new_name,
                cube_name, wanted[0], wanted[1], wanted[2], cut.props.size());
}

void Dava::cube_new_volbuild_manager(const DictVidx& dict_vidx, const std::string& cube_name,
                                     const std::string& prop_name, const std::string& prop_method)
{
    // The name is checked before the work: a taken one would be refused only once the cube is
    // built.
    dialogs::hostforms::check_free_name(base->object_data, cube_name, "New cube");
    // The survey is read here, on the GUI thread that owns it; the worker gets its own reference.
    auto survey = base->survey;
    ObjectTree* tree = base;
    start_worker("cube_new_volbuild_worker",
                 [=](const ObjectData& /*registry*/)
                 {
                     auto cube = gocube::new_::new_::new_cube_volbuild(dict_vidx, survey, cube_name,
                                                                       prop_name, prop_method);
                     // The tree adds it on the GUI thread: its connection queues a worker's emit.
                     Q_EMIT tree->sigDataObjectLoaded(cube);
                     log_new_cube(*cube, prop_name, prop_method);
                 });
}

void Dava::cube_new_volbuild_worker(const DictVidx& dict_vidx, const std::string& cube_name,
                                    const std::string& prop_name, const std::string& prop_method)
{
    dialogs::hostforms::check_free_name(base->object_data, cube_name, "New cube");
    auto cube = gocube::new_::new_::new_cube_volbuild(dict_vidx, base->survey, cube_name, prop_name,
                                                      prop_method);
    Q_EMIT base->sigDataObjectLoaded(cube);
    log_new_cube(*cube, prop_name, prop_method);
}

void Dava::cube_export_parms_manager(const std::string& cube_name, const std::string& prop_name,
                                     const std::string& file_name)
{
    check_export(base->object_data, cube_name, {prop_name}, file_name, "Parameter file");
    start_worker("cube_export_parms_worker",
                 [=](const ObjectData& registry)
                 {
                     export_parms(registry, cube_name, prop_name, file_name);
                 });
}

void Dava::cube_export_parms_worker(const std::string& cube_name, const std::string& prop_name,
                                    const std::string& file_name)
{
    export_parms(base->object_data, cube_name, prop_name, file_name);
}

void Dava::cube_export_voxet_manager(const std::string& cube_name, const std::string& prop_names,
                                     const std::string& file_name)
{
    check_export(base->object_data, cube_name, split_names_text(prop_names), file_name,
                 "Voxet name");
    start_worker("cube_export_voxet_worker",
                 [=](const ObjectData& registry)
                 {
                     export_voxet(registry, cube_name, prop_names, file_name);
                 });
}

void Dava::cube_export_voxet_worker(const std::string& cube_name, const std::string& prop_names,
                                    const std::string& file_name)
{
    export_voxet(base->object_data, cube_name, prop_names, file_name);
}

void Dava::cube_export_segy_manager(const std::string& cube_name, const std::string& prop_name,
                                    const std::string& file_name)
{
    check_export(base->object_data, cube_name, {prop_name}, file_name, "Segy name");
    start_worker("cube_export_segy_worker",
                 [=](const ObjectData& registry)
                 {
                     export_segy(registry, cube_name, prop_name, file_name);
                 });
}

void Dava::cube_export_segy_worker(const std::string& cube_name, const std::string& prop_name,
                                   const std::string& file_name)
{
    export_segy(base->object_data, cube_name, prop_name, file_name);
}

void Dava::cube_export_javaseis_manager(const std::string& cube_name, const std::string& prop_name,
                                        const std::string& file_name)
{
    check_export(base->object_data, cube_name, {prop_name}, file_name, "JavaSeis name");
    start_worker("cube_export_javaseis_worker",
                 [=](const ObjectData& registry)
                 {
                     export_javaseis(registry, cube_name, prop_name, file_name);
                 });
}

void Dava::cube_export_javaseis_worker(const std::string& cube_name, const std::string& prop_name,
                                       const std::string& file_name)
{
    export_javaseis(base->object_data, cube_name, prop_name, file_name);
}

void Dava::cube_cut_aline_section_worker(const std::string& cube_name, const std::string& line_name,
                                         const std::string& section_name)
{
    const auto cube = detail::chosen<Cube>(base->object_data, cube_name, "Input cube");
    // The section name is not checked: a section is no object of the tree and needs no free
    // name, and an empty one makes the section 'aline_'.
    const auto line =
        detail::chosen<goline::line::Line>(base->object_data, line_name, "Input line");
    const auto survey = base->survey;
    const NdArray ln =
        api::survey_lines::xyz_to_line_numbers(survey, line->vertexes.xyz.array, line_name);
    CubeSection section{"aline", "aline_" + section_name,
                        goline::grid::grid_line(ln, cube->dict_vidx)};
    cube->add_aline_section(section);
    base->add_cube_section(cube_name, section);
    logger.info("Cut section '{}' of cube '{}' along line '{}': {} traces", section.name, cube_name,
                line_name, section.line_grid.rows());
}

} // namespace tavik::utils::sprigs
