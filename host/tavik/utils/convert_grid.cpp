/*
 * Converts between line numbers and map coordinates with one 2 × 2 matrix whose columns are the
 * inline step and the crossline step. get_step derives that matrix from the three survey corners;
 * ln2xy applies it to offsets from corner P1, and xy2ln applies its inverse. Both conversions
 * first bring their input to float64 rows, so one pair and a whole array take the same loop, and
 * the result gets back the form of the input.
 */
#include "tavik/utils/convert_grid.h"

#include "tavik/core/error.h"

#include <Eigen/Dense>

#include <cmath>
#include <string>

namespace tavik::utils::convert_grid
{

namespace
{

// Input brought to one form: row r starts at element r * columns, and only its first two elements
// are read, so an (N, 3) array is walked in strides of 3.
struct Pairs
{
    NdArray values; // float64, (rows, columns)
    std::int64_t rows = 0;
    std::int64_t columns = 0;
    bool single = false;
};

// Accepts one pair (shape (2,) or (3,)) or rows of at least two columns.
Pairs read_pairs(const NdArray& input, const char* what)
{
    if (input.dtype() == DType::text)
    {
        throw TypeError(std::string(what) + " must be numeric, not text");
    }
    Pairs p;
    p.values = input.dtype() == DType::float64 ? input : input.astype(DType::float64);
    if (input.ndim() == 1 && input.shape()[0] >= 2)
    {
        p.rows = 1;
        p.columns = input.shape()[0];
        p.single = true;
    }
    else if (input.ndim() == 2 && input.shape()[1] >= 2)
    {
        p.rows = input.shape()[0];
        p.columns = input.shape()[1];
    }
    else
    {
        throw ValueError(std::string(what) + " must have shape (N, 2) or (2,), not " +
                         shape_text(input.shape()));
    }
    return p;
}

// The result always has two columns, whatever the input had. A single pair gives shape (2,) again,
// not (1, 2).
NdArray make_result(const Pairs& p)
{
    return p.single ? NdArray::zeros(DType::float64, {2})
                    : NdArray::zeros(DType::float64, {p.rows, 2});
}

// Columns: the inline step and the crossline step.
Eigen::Matrix2d step_matrix(const SurveyStep& step)
{
    Eigen::Matrix2d a;
    a << step.iline[0], step.xline[0], step.iline[1], step.xline[1];
    return a;
}

} // namespace

std::array<double, 4> get_step(const DictSgmt& g)
{
    // Line-number offsets of P2 and P3 from P1 (columns) and their map offsets (columns). The
    // offsets are taken in reals: line numbers read from a file may lie too far apart for their
    // difference to fit an integer.
    const auto offset = [](std::int64_t to, std::int64_t from)
    {
        return static_cast<double>(to) - static_cast<double>(from);
    };
    Eigen::Matrix2d ln;
    ln << offset(g.P2_ILNO, g.P1_ILNO), offset(g.P3_ILNO, g.P1_ILNO), offset(g.P2_XLNO, g.P1_XLNO),
        offset(g.P3_XLNO, g.P1_XLNO);
    Eigen::Matrix2d xy;
    xy << g.P2_CRSX - g.P1_CRSX, g.P3_CRSX - g.P1_CRSX, g.P2_CRSY - g.P1_CRSY,
        g.P3_CRSY - g.P1_CRSY;
    // Eigen's inverse does not report a singular matrix, so the test must come first. Coinciding
    // corners give a zero determinant as well.
    if (ln.determinant() == 0.0)
    {
        throw ValueError("Survey corners do not span the grid: P1 (" + std::to_string(g.P1_ILNO) +
                         ", " + std::to_string(g.P1_XLNO) + "), P2 (" + std::to_string(g.P2_ILNO) +
                         ", " + std::to_string(g.P2_XLNO) + ") and P3 (" +
                         std::to_string(g.P3_ILNO) + ", " + std::to_string(g.P3_XLNO) +
                         ") lie on one line");
    }
    // The matrix a solves a * ln = xy. For P1 (1, 1) at (0, 0), P2 (101, 1) at (2500, 0) and P3
    // (101, 201) at (2500, 5000), it is 25 on the diagonal and 0 elsewhere. It is returned column
    // by column, so the inline step comes first.
    const Eigen::Matrix2d a = xy * ln.inverse();
    return {a(0, 0), a(1, 0), a(0, 1), a(1, 1)};
}

NdArray ln2xy(const NdArray& ln, const DictSgmt& geometry, const SurveyStep& step)
{
    const Pairs p = read_pairs(ln, "line numbers");
    NdArray out = make_result(p);
    const auto in = p.values.values<const double>();
    const auto res = out.values<double>();
    const Eigen::Matrix2d a = step_matrix(step);
    const Eigen::Vector2d origin(geometry.P1_CRSX, geometry.P1_CRSY);
    const Eigen::Vector2d first(static_cast<double>(geometry.P1_ILNO),
                                static_cast<double>(geometry.P1_XLNO));
    for (std::int64_t r = 0; r < p.rows; ++r)
    {
        const Eigen::Vector2d d(in[r * p.columns] - first[0], in[r * p.columns + 1] - first[1]);
        const Eigen::Vector2d xy = origin + a * d;
        res[2 * r] = xy[0];
        res[2 * r + 1] = xy[1];
    }
    return out;
}

NdArray xy2ln(const NdArray& xy, const DictSgmt& geometry, const SurveyStep& step)
{
    const Pairs p = read_pairs(xy, "map coordinates");
    const Eigen::Matrix2d a = step_matrix(step);
    const double det = a.determinant();
    // A NaN determinant equals nothing, not even zero, so only the isfinite test catches steps
    // that hold a NaN.
    if (det == 0.0 || !std::isfinite(det))
    {
        throw ValueError("IL is parallel to XL.");
    }
    const Eigen::Matrix2d inv = a.inverse();
    NdArray out = make_result(p);
    const auto in = p.values.values<const double>();
    const auto res = out.values<double>();
    const Eigen::Vector2d origin(geometry.P1_CRSX, geometry.P1_CRSY);
    const Eigen::Vector2d first(static_cast<double>(geometry.P1_ILNO),
                                static_cast<double>(geometry.P1_XLNO));
    for (std::int64_t r = 0; r < p.rows; ++r)
    {
        const Eigen::Vector2d d(in[r * p.columns] - origin[0], in[r * p.columns + 1] - origin[1]);
        const Eigen::Vector2d ln = first + inv * d;
        res[2 * r] = ln[0];
        res[2 * r + 1] = ln[1];
    }
    return out;
}

} // namespace tavik::utils::convert_grid
