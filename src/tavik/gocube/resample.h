// Resampling of a cube's value array onto a new inline/crossline/depth index: by trilinear
// interpolation at fractional array positions with edge values beyond the faces (`rspCube_Map`),
// or over the line-number grid in parts, refusing nodes outside it (`rspCube_RGI`). Also the cube
// wrapper and the stand-alone run.
//
// Every engine prints its progress lines through the console print. Counts of an index are reals
// (a cube index read back from a project holds them so); a count with no fraction counts as that
// whole number, any other is a TypeError. Sizes are checked before anything is allocated.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/core/records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavik::gocube::cube
{
class Cube;
}

namespace tavik::gocube::resample
{

/// From this many points on, `rspCube_RGI` evaluates the grid in parts of at most this many.
inline constexpr std::int64_t k_npts_cap = 1'000'000'000;

/// `array3d` (inline, crossline, depth; any numeric type, taken as float32) resampled onto the
/// nodes of `dict_vidx_new`: per axis, the new count of evenly spaced numbers from its first to
/// its last number (increments unused), placed in the input array at
/// (number − input first) / input increment. Each value is the trilinear interpolation there,
/// a position beyond an edge taking the edge value. Returns float32 shaped (new IL_AMNT,
/// XL_AMNT, DP_AMNT). Prints "$$Interpolation Start @", "Number of points to interpolate =",
/// "Number of points interpolated =" and "$$Interpolation Ended @". Runs in parallel over output
/// rows; the result does not depend on the thread count.
/// Throws ZeroDivisionError for an input increment of 0, TypeError for a count that is not a
/// whole number or a text array, ValueError for a negative count, a point count that overflows,
/// an array without three axes, or an empty axis with points to evaluate.
NdArray rspCube_Map(const NdArray& array3d, const DictVidx& dict_vidx,
                    const DictVidx& dict_vidx_new);

/// The inline slabs of `rspCube_Map`'s result, one after the other, each of at most
/// `slab_points` points (but at least one inline): `sink` receives the first new inline index
/// of the slab and the slab, float32 (inlines, XL_AMNT, DP_AMNT), valid during the call.
/// Memory stays bounded by one slab. Prints the four lines of `rspCube_Map` and, when there is
/// more than one slab, "So many points - Split to %i parts" and "Interpolating part %i of %i"
/// per slab. Values equal those of `rspCube_Map`. Throws as `rspCube_Map`, and ValueError for
/// `slab_points` below 1.
void rspCube_Map_slabs(const NdArray& array3d, const DictVidx& dict_vidx,
                       const DictVidx& dict_vidx_new, std::int64_t slab_points,
                       const std::function<void(std::int64_t, const NdArray&)>& sink);

/// Trilinear interpolation over a grid of strictly increasing whole-number axes (spacing may
/// vary). A point on a node yields the node's value; a point outside the grid is an error.
/// Weights and sums are computed in float64 in the order of the cell's corners, last axis
/// fastest. An axis of one number gives the value of that layer at that number.
class RegularGridInterpolator
{
public:
    /// `grid`: the inline, crossline and depth numbers; `values`: numeric (inline, crossline,
    /// depth), float32 kept as it is, other types taken as float64. Throws ValueError
    /// "The points in dimension %d must be strictly ascending" or
    /// "There are %d points and %d values in dimension %d", and TypeError for text.
    RegularGridInterpolator(std::array<std::vector<std::int32_t>, 3> grid, NdArray values);

    /// The values at the rows of `pts` (n, 3) int32 (inline, crossline, depth), float64 (n,).
    /// Throws ValueError "One of the requested xi is out of bounds in dimension %d" (the lowest
    /// such dimension) before evaluating anything.
    NdArray operator()(const NdArray& pts) const;

    const std::array<std::vector<std::int32_t>, 3>& grid() const noexcept
    {
        return grid_;
    }
    const NdArray& values() const noexcept
    {
        return values_;
    }

private:
    std::array<std::vector<std::int32_t>, 3> grid_;
    NdArray values_;
};

/// `array3d` resampled over line numbers: old and new axes are the count of evenly spaced
/// numbers from first to last (increments unused), cut to whole numbers (toward zero); the
/// result, float32 (new IL_AMNT, XL_AMNT, DP_AMNT), holds the trilinear interpolation of the
/// old grid at each new node. From `nptsCap` points on, the grid is evaluated in
/// nsplit = ⌊npts / nptsCap⌋ + 1 consecutive parts of nearly equal length (longer ones first),
/// each tested against the grid's bounds when it is evaluated. Prints
/// "$$Interpolation Start @", "Number of points to interpolate =", in parts
/// "So many points - Split to %i parts" and "Interpolating part %i of %i" per part, then
/// "Number of points interpolated =" and "$$Interpolation Ended @". Runs in parallel; the
/// result does not depend on the thread count or on `nptsCap`.
/// Throws as `RegularGridInterpolator`, TypeError/ValueError for bad counts as `rspCube_Map`,
/// and ValueError for an `nptsCap` below 1 or a number outside the int32 range.
NdArray rspCube_RGI(const NdArray& array3d, const DictVidx& dict_vidx,
                    const DictVidx& dict_vidx_new, std::int64_t nptsCap = k_npts_cap);

/// `f` at the points (xv[p], yv[p], zv[p]) (numeric one-axis arrays, cut to int32), float64,
/// as `f` gives them. Prints "Interpolating" and `i`. Throws ValueError
/// "could not broadcast input array from shape (m,) into shape (n,)" when `yv` or `zv` is not
/// as long as `xv`, and what `f` throws.
NdArray rspSlab(std::int64_t i, const NdArray& xv, const NdArray& yv, const NdArray& zv,
                const RegularGridInterpolator& f);

/// A new cube holding `wex`'s value array resampled by `rspCube_Map` onto `dict_vidx_new`,
/// placed by the survey geometry `dict_sgmt`, with `wex`'s DATA_PRECISION, DATA_VEL_TYPE,
/// DEPTH_OUTPUT, TRACE_UNIT, PANEL_UNIT, SAMPLE_UNIT and DATA_UNIT. `wex` is only read. Throws
/// what `rspCube_Map` throws, then (after the interpolation) ValueError when `wex` has no
/// parameter record and KeyError naming the first of the seven keys it lacks.
std::shared_ptr<cube::Cube> rspCube_wrap(const cube::Cube& wex, const DictVidx& dict_vidx_new,
                                         const DictSgmt& dict_sgmt);

} // namespace tavik::gocube::resample
