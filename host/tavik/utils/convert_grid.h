// Conversions between map coordinates (x, y) and inline/crossline numbers of a survey, from the
// survey's three corners and its map steps. The grid is affine: moving one inline adds the
// inline step to (x, y), moving one crossline adds the crossline step.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/core/records.h"

#include <array>

namespace tavik::utils::convert_grid
{

/// Map steps of a survey: `iline` is the offset (dx, dy) from one inline to the next, `xline`
/// the offset from one crossline to the next.
struct SurveyStep
{
    std::array<double, 2> iline{};
    std::array<double, 2> xline{};
    bool operator==(const SurveyStep&) const = default;
};

/// The map steps of the grid through the three corners: (ILDX, ILDY, XLDX, XLDY). All twelve
/// keys are used, so corners whose line numbers are not aligned with the axes still give the
/// affine grid through them. Throws ValueError when the corners' line numbers do not span the
/// grid (P2 and P3 lie on one line of line-number space through P1).
std::array<double, 4> get_step(const DictSgmt& geometry);

/// Map coordinates of line numbers. `ln` holds (inline, crossline) per row, shape (N, 2) or
/// more columns (the first two are used), or one pair of shape (2,). Returns float64 (N, 2)
/// x, y (or (2,) for one pair). Throws ValueError for other shapes and TypeError for text.
NdArray ln2xy(const NdArray& ln, const DictSgmt& geometry, const SurveyStep& step);

/// Line numbers of map coordinates, the inverse of `ln2xy`: `xy` holds x, y per row, shape
/// (N, 2) or more columns (an (N, 3) vertex array is fine), or one point of shape (2,) or (3,).
/// Returns float64 (N, 2) inline, crossline numbers, not rounded (or (2,) for one point).
/// Throws ValueError when the steps are parallel (no inverse) or for other shapes.
NdArray xy2ln(const NdArray& xy, const DictSgmt& geometry, const SurveyStep& step);

} // namespace tavik::utils::convert_grid
