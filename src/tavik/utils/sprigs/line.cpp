// The hub's line operations: lines from point sets and from coordinates, and the target lines.
#include "tavik/utils/sprigs.h"

#include "tavik/core/error.h"
#include "tavik/goline/line.h"
#include "tavik/goline/new/new.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/objedit.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs/sprigs_p.h"
#include "tavik/widgets/formkit.h"

namespace tavik::utils::sprigs
{

using detail::lookup;
namespace lnew = goline::new_::new_;

namespace
{

/// The fixed name of the target-lines object.
const std::string k_target_lines = "TARGET_LINES";

// Called after the line has been emitted, so a maker that throws earlier leaves no log entry. The
// count is the number of rows in the vertex array.
void log_new_line(const goline::line::Line& made, const std::string& from)
{
    logger::logger.info("Made line '{}' from {}: {} vertexes", made.name, from,
                        made.vertexes.xyz.array.rows());
}

} // namespace

// The source is looked up and the output name is checked before the line is built, so an exception
// from either check stops the command before anything is announced.
void Dava::line_new_from_point_worker(const std::string& point_name, const std::string& line_name,
                                      bool is_closed)
{
    const auto point =
        detail::chosen<gopoint::point::Point>(base->object_data, point_name, "Input Point");
    widgets::formkit::check_free_name(base->object_data, line_name, "Output Line");
    auto made = lnew::from_point(*point, line_name, is_closed);
    // The new line is announced by signal, unlike the target lines below, which go straight to
    // add_item.
    Q_EMIT base->sigDataObjectLoaded(made);
    log_new_line(*made, "point set '" + point_name + "'");
}

void Dava::line_new_from_coord_worker(const CoordinatePayload& payload)
{
    widgets::formkit::check_free_name(base->object_data, payload.object_name, "Output Line");
    // The flag comes from the form's kind text: "IL XL Z" sets it and the rows are read as ilxlz,
    // any other text gives xyz. The survey is passed in both cases.
    auto made =
        lnew::from_coordinate(payload.object_name, payload.coords,
                              payload.line_numbers ? gopoint::new_::new_::CoordinateKind::ilxlz
                                                   : gopoint::new_::new_::CoordinateKind::xyz,
                              base->survey);
    Q_EMIT base->sigDataObjectLoaded(made);
    log_new_line(*made, "typed coordinates");
}

// The object is looked up by its fixed name on each call: the first call makes it, and later calls
// give the same object new vertexes. If no object has that name any more, a new one is made.
void Dava::update_target_lines(const NdArray& points)
{
    // Converted before the lookup, so both branches use the same array and a failed conversion
    // changes nothing.
    const NdArray xyz = objedit::target_line_xyz(points, base->survey);
    const auto found = base->object_data.find(k_target_lines);
    if (found == base->object_data.end())
    {
        // Only the first three names label the columns, so the list must hold at least three.
        const auto& names = envars::COORDINATE_PROPERTY_NAMES;
        const dframe::DataFrame table(xyz,
                                      std::vector<std::string>(names.begin(), names.begin() + 3));
        base->add_item(lnew::init_dob_from_dframe(k_target_lines, table), true);
        logger::logger.info("Made line '{}' of {} target points", k_target_lines, xyz.rows());
        return;
    }
    // The tree is not told: the line's visuals follow its new vertexes in place.
    objedit::update_target_line(*found->second, xyz);
    logger::logger.info("Updated line '{}' to {} target points", k_target_lines, xyz.rows());
}

} // namespace tavik::utils::sprigs
