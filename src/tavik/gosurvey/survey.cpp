/*
 * Derives a survey's grid from three corners, draws its outline and moves the corners to and from
 * a project store. Corners come in through set_geometry or a load; initialize turns them into
 * step, azimuth, thumb and binning, and make_plot works from the binning alone. The derived values
 * sit in optionals, so reading one too early throws instead of giving zeros. The store methods
 * share one handle, which must be set first, and saving and committing are separate calls. Loading
 * ends with initialize, so a loaded survey is ready to plot.
 */
#include "tavik/gosurvey/survey.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/golabel/label.h"
#include "tavik/golabel/new/new.h"
#include "tavik/goline/line.h"
#include "tavik/goline/new/new.h"
#include "tavik/utils/dframe.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"

#include <cmath>
#include <numbers>

namespace tavik::gosurvey::survey
{

using utils::dframe::DataFrame;
using utils::logger::logger;
using utils::projvault::ProjVault;

// The host's factories that turn a table into a line and into a label object.
constexpr auto& init_line = goline::new_::new_::init_dob_from_dframe;
constexpr auto& init_label = golabel::new_::new_::init_dob_from_dframe;

namespace
{

// Turns an empty optional into a KeyError carrying the member's name. The result refers into the
// survey itself, so a later set_geometry or initialize changes what a kept reference shows.
template <class T>
const T& member(const std::optional<T>& value, const char* name)
{
    if (!value)
    {
        throw KeyError(name);
    }
    return *value;
}

// Takes y before x, as atan2 does: a step of x 0, y 25 is passed as degrees(25, 0) and gives 90.
double degrees(double y, double x)
{
    // Multiplied first, then divided: the order fixes the last bit of the angle in the binning.
    return std::atan2(y, x) * 180.0 / std::numbers::pi;
}

} // namespace

Survey::Survey(std::string name)
    : name_(std::move(name))
{
}

void Survey::set_geometry(const DictSgmt& dict_sgmt)
{
    // Values derived from earlier corners stay in place until initialize runs again, so until then
    // step and binning may describe the old grid.
    geometry_ = dict_sgmt;
}

const DictSgmt& Survey::geometry() const
{
    return member(geometry_, "geometry");
}

const SurveyStep& Survey::step() const
{
    return member(step_, "step");
}

const Azimuth& Survey::azimuth() const
{
    return member(azimuth_, "azimuth");
}

const std::string& Survey::thumb() const
{
    return member(thumb_, "thumb");
}

const Binning& Survey::binning() const
{
    return member(binning_, "binning");
}

void Survey::initialize()
{
    const DictSgmt& g = geometry();
    const auto [ILDX, ILDY, XLDX, XLDY] = utils::convert_grid::get_step(g);
    step_ = SurveyStep{{ILDX, ILDY}, {XLDX, XLDY}};

    // Moving along an inline changes the crossline number, so the inline's direction comes from
    // the crossline step, and the other way round. With a crossline step of (25, 0) and an inline
    // step of (0, 25), the azimuths are 0 and 90.
    const double azimuth_iline = degrees(XLDY, XLDX);
    const double azimuth_xline = degrees(ILDY, ILDX);
    azimuth_ = Azimuth{azimuth_iline, azimuth_xline};

    const auto& vectorXL = step_->xline;
    const auto& vectorIL = step_->iline;
    // The sign tells the handedness: crossline step (25, 0) and inline step (0, 25) give 25 * 25 -
    // 0 * 0 = 625, so "up"; with the two steps swapped it is -625, so "down".
    const double t = vectorXL[0] * vectorIL[1] - vectorXL[1] * vectorIL[0];
    logger.info("Survey thumb = {}", format_real(t));
    if (t > 0)
    {
        thumb_ = "up";
    }
    else if (t < 0)
    {
        thumb_ = "down";
    }
    else
    {
        // NaN ends up here along with zero, because both comparisons above are false for it.
        throw ValueError("IL is parallel to XL.");
    }

    // The line-number increment is 1 both ways; the counts stay reals.
    constexpr double ilno_step = 1;
    constexpr double xlno_step = 1;
    Binning b;
    b.x_origin = g.P1_CRSX;
    b.y_origin = g.P1_CRSY;
    b.azimuth_iline = azimuth_iline;
    b.ilno_min = g.P1_ILNO;
    // P3 closes the first crossline, so it carries the last inline number, as P2 carries the last
    // crossline number. Inlines 100 to 300 count 300 - 100 + 1 = 201; with the corners' numbers
    // the other way round the count is -199.
    b.ilno_max = g.P3_ILNO;
    // Counted in reals: corners read from a file may lie too far apart for an integer
    // difference.
    b.il_amnt = (static_cast<double>(b.ilno_max) - static_cast<double>(b.ilno_min)) / ilno_step + 1;
    // Length of the step vector on the map: a step of (15, 20) gives sqrt(225 + 400) = 25.
    b.il_dist = std::sqrt(ILDX * ILDX + ILDY * ILDY);
    b.azimuth_xline = azimuth_xline;
    b.xlno_min = g.P1_XLNO;
    b.xlno_max = g.P2_XLNO;
    b.xl_amnt = (static_cast<double>(b.xlno_max) - static_cast<double>(b.xlno_min)) / xlno_step + 1;
    b.xl_dist = std::sqrt(XLDX * XLDX + XLDY * XLDY);
    b.x_filend = g.P2_CRSX;
    b.y_filend = g.P2_CRSY;
    b.x_fxlend = g.P3_CRSX;
    b.y_fxlend = g.P3_CRSY;
    // The fourth corner completes the parallelogram, P2 + P3 - P1: x values of 3000 and 1500 with
    // an origin at 1000 give 3500.
    b.x_lilend = (b.x_filend + b.x_fxlend) - b.x_origin;
    b.y_lilend = (b.y_filend + b.y_fxlend) - b.y_origin;
    binning_ = b;
}

std::pair<std::shared_ptr<goline::line::Line>, std::shared_ptr<golabel::label::Label>>
Survey::make_plot() const
{
    const Binning& b = binning();
    const std::vector<std::string>& names = utils::envars::COORDINATE_PROPERTY_NAMES;

    // Origin, far end of the first inline, fourth corner, far end of the first crossline.
    const NdArray outline =
        NdArray::from_values<double>({b.x_origin, b.y_origin, 0.0, b.x_filend, b.y_filend, 0.0,
                                      b.x_lilend, b.y_lilend, 0.0, b.x_fxlend, b.y_fxlend, 0.0},
                                     {4, 3});
    auto line = init_line(utils::envars::SURVEY_BOX_LINE, DataFrame(outline, names));

    // Each edge is labelled at its middle; numbers and texts share one table, so every cell is
    // text.
    const auto mid = [](double a, double c)
    {
        return format_real((a + c) * 0.5);
    };
    const std::string z = format_real(0.0);
    // Four cells to a row, x, y, depth and text, in the column order built below; the five rows
    // make the 20 cells that the reshape to 5 by 4 needs. The lowest inline labels the edge from
    // the origin to P2, the lowest crossline the edge from the origin to P3.
    const std::vector<std::string> cells{mid(b.x_origin, b.x_filend),
                                         mid(b.y_origin, b.y_filend),
                                         z,
                                         "IL = " + format_int(b.ilno_min),
                                         mid(b.x_fxlend, b.x_lilend),
                                         mid(b.y_fxlend, b.y_lilend),
                                         z,
                                         "IL = " + format_int(b.ilno_max),
                                         mid(b.x_origin, b.x_fxlend),
                                         mid(b.y_origin, b.y_fxlend),
                                         z,
                                         "XL = " + format_int(b.xlno_min),
                                         mid(b.x_filend, b.x_lilend),
                                         mid(b.y_filend, b.y_lilend),
                                         z,
                                         "XL = " + format_int(b.xlno_max),
                                         format_real(b.x_origin),
                                         format_real(b.y_origin),
                                         z,
                                         "Origin"};
    // Copied, because names refers to the shared list and the extra column belongs to the label
    // table alone.
    std::vector<std::string> columns = names;
    columns.emplace_back("Label");
    auto label = init_label(utils::envars::SURVEY_BOX_LABEL,
                            DataFrame(NdArray::from_texts(cells).reshape({5, 4}), columns));
    return {std::move(line), std::move(label)};
}

void Survey::set_database(std::shared_ptr<ProjVault> projvault, std::optional<std::string> file)
{
    projvault_ = std::move(projvault);
    projvault_file_ = std::move(file);
}

// The store methods reach the handle through here, so a survey without one fails with its name in
// the message rather than on a null pointer.
ProjVault& Survey::vault() const
{
    if (projvault_ == nullptr)
    {
        throw ValueError("Survey '" + name_ + "' has no project store");
    }
    return *projvault_;
}

void Survey::create_sqlite_tables()
{
    ProjVault& v = vault();
    v.ct_geometry_type();
    v.ct_survey_geometry();
}

void Survey::save_to_sqlite()
{
    logger.info("Saving object: {}", name_);
    ProjVault& v = vault();
    v.save_geom(name_, geometry_type_);
    // The corners must be set before saving: geometry() throws KeyError without them, and
    // save_geom has already been called by then.
    v.save_sgmt(name_, geometry());
}

void Survey::load_from_sqlite(std::shared_ptr<ProjVault> projvault, bool /*save*/)
{
    logger.info("Start load {}", name_);
    if (projvault != nullptr)
    {
        set_database(std::move(projvault));
    }
    // The stored corners replace the current ones before anything is derived, so they stay set
    // even if initialize then throws.
    set_geometry(vault().load_sgmt(name_));
    initialize();
    logger.info("Complete load {}", name_);
}

void Survey::commit_sqlite()
{
    ProjVault& v = vault();
    // set_database accepts a store whose connection is null, so that is tested here before use.
    if (v.connect == nullptr)
    {
        throw ValueError("Survey '" + name_ + "' has a project store without a connection");
    }
    v.connect->commit();
}

void Survey::close_sqlite()
{
    ProjVault& v = vault();
    if (v.connect == nullptr)
    {
        throw ValueError("Survey '" + name_ + "' has a project store without a connection");
    }
    // Makes no commit of its own; call commit_sqlite first for rows that are to be kept.
    v.connect->close();
}

} // namespace tavik::gosurvey::survey
