#include "tavik/gosurvey/survey.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/utils/logger.h"

#include <cmath>
#include <numbers>

namespace tavik::gosurvey::survey
{

using utils::logger::logger;

namespace
{

template <class T>
const T& member(const std::optional<T>& value, const char* name)
{
    if (!value)
    {
        throw KeyError(name);
    }
    return *value;
}

double degrees(double y, double x)
{
    // Multiplied first, then divided, so that the angles come out as the stored files have them.
    return std::atan2(y, x) * 180.0 / std::numbers::pi;
}

// Reals are written the way the rest of the application shows them: "625.0", not "625".
std::string float_text(double value)
{
    std::string text = format_double(value);
    if (text.find_first_of(".eni") == std::string::npos)
    {
        text += ".0";
    }
    return text;
}

} // namespace

Survey::Survey(std::string name)
    : name_(std::move(name))
{
}

void Survey::set_geometry(const DictSgmt& dict_sgmt)
{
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

    const double azimuth_iline = degrees(XLDY, XLDX);
    const double azimuth_xline = degrees(ILDY, ILDX);
    azimuth_ = Azimuth{azimuth_iline, azimuth_xline};

    const auto& vectorXL = step_->xline;
    const auto& vectorIL = step_->iline;
    const double t = vectorXL[0] * vectorIL[1] - vectorXL[1] * vectorIL[0];
    logger.info("Survey thumb = {}", float_text(t));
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
    b.ilno_max = g.P3_ILNO;
    b.il_amnt = static_cast<double>(b.ilno_max - b.ilno_min) / ilno_step + 1;
    b.il_dist = std::sqrt(ILDX * ILDX + ILDY * ILDY);
    b.azimuth_xline = azimuth_xline;
    b.xlno_min = g.P1_XLNO;
    b.xlno_max = g.P2_XLNO;
    b.xl_amnt = static_cast<double>(b.xlno_max - b.xlno_min) / xlno_step + 1;
    b.xl_dist = std::sqrt(XLDX * XLDX + XLDY * XLDY);
    b.x_filend = g.P2_CRSX;
    b.y_filend = g.P2_CRSY;
    b.x_fxlend = g.P3_CRSX;
    b.y_fxlend = g.P3_CRSY;
    b.x_lilend = (b.x_filend + b.x_fxlend) - b.x_origin;
    b.y_lilend = (b.y_filend + b.y_fxlend) - b.y_origin;
    binning_ = b;
}

} // namespace tavik::gosurvey::survey
