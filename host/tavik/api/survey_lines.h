// Line numbers of a data object's vertexes in the survey it lives in. A header of templates: the
// survey module itself makes lines and labels, so the data-object modules cannot load it; the
// survey's members are read where a caller that knows the survey asks for line numbers.
#pragma once

#include "tavik/core/error.h"
#include "tavik/core/ndarray.h"
#include "tavik/utils/convert_grid.h"

#include <memory>
#include <string>

namespace tavik::api::survey_lines
{

/// Float64 (N, 2) inline and crossline numbers (not rounded) of the map positions in the first
/// two columns of `xyz` ((N, 3)) in `survey`. Throws ValueError naming `owner` when there is no
/// survey; the survey's own errors (a survey not yet initialized) pass through.
template <class SurveyT>
NdArray xyz_to_line_numbers(const std::shared_ptr<SurveyT>& survey, const NdArray& xyz,
                            const std::string& owner)
{
    if (!survey)
    {
        throw ValueError("cannot compute line numbers of " + owner + ": it has no survey");
    }
    if (xyz.rows() == 0)
    {
        return NdArray::zeros(DType::float64, {0, 2});
    }
    return utils::convert_grid::xy2ln(xyz, survey->geometry(), survey->step());
}

/// Float64 (N, 2) map x, y of the (inline, crossline) rows of `ln` in `survey`. Throws
/// ValueError naming `owner` when there is no survey.
template <class SurveyT>
NdArray line_numbers_to_xy(const std::shared_ptr<SurveyT>& survey, const NdArray& ln,
                           const std::string& owner)
{
    if (!survey)
    {
        throw ValueError("cannot compute map positions of " + owner + ": it has no survey");
    }
    return utils::convert_grid::ln2xy(ln, survey->geometry(), survey->step());
}

} // namespace tavik::api::survey_lines
