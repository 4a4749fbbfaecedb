// The hub's line operations: lines from point sets and from coordinates, and the target lines.
#include "tavik/utils/sprigs.h"

#include "tavik/core/error.h"
#include "tavik/goline/line.h"
#include "tavik/goline/new/new.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/objedit.h"
#include "tavik/utils/sprigs_p.h"

namespace tavik::utils::sprigs
{

using detail::lookup;
namespace lnew = goline::new_::new_;

namespace
{

/// The fixed name of the target-lines object.
const std::string k_target_lines = "TARGET_LINES";

} // namespace

void Dava::line_new_from_point_worker(const std::string& point_name, const std::string& line_name,
                                      bool is_closed)
{
    const auto point = lookup<gopoint::point::Point>(base->object_data, point_name);
    Q_EMIT base->sigDataObjectLoaded(lnew::from_point(*point, line_name, is_closed));
}

void Dava::line_new_from_coord_worker(const CoordinatePayload& payload)
{
    Q_EMIT base->sigDataObjectLoaded(
        lnew::from_coordinate(payload.object_name, payload.coords,
                              payload.line_numbers ? gopoint::new_::new_::CoordinateKind::ilxlz
                                                   : gopoint::new_::new_::CoordinateKind::xyz,
                              base->survey));
}

void Dava::update_target_lines(const NdArray& points)
{
    const NdArray xyz = objedit::target_line_xyz(points, base->survey);
    const auto found = base->object_data.find(k_target_lines);
    if (found == base->object_data.end())
    {
        const auto& names = envars::COORDINATE_PROPERTY_NAMES;
        const dframe::DataFrame table(xyz,
                                      std::vector<std::string>(names.begin(), names.begin() + 3));
        base->add_item(lnew::init_dob_from_dframe(k_target_lines, table), true);
        return;
    }
    // The tree is not told: the line's visuals follow its new vertexes in place.
    objedit::update_target_line(*found->second, xyz);
}

} // namespace tavik::utils::sprigs
