// The seismic survey object: the layout of a survey's inline/crossline grid on the map, given by
// three corners, with the steps, azimuths, handedness and binning derived from them, an outline
// drawing, and its save and load through a project store.
#pragma once

#include "tavik/core/records.h"
#include "tavik/utils/convert_grid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tavik::utils::projvault
{
class ProjVault;
}
namespace tavik::goline::line
{
class Line;
}
namespace tavik::golabel::label
{
class Label;
}

namespace tavik::gosurvey::survey
{

using utils::convert_grid::SurveyStep;

/// Directions of the lines in degrees, mathematical angles from the map x axis towards the
/// y axis (−180 to 180): `iline` is the direction of the crossline step (an inline runs where
/// crossline numbers grow), `xline` that of the inline step.
struct Azimuth
{
    double iline = 0;
    double xline = 0;
    bool operator==(const Azimuth&) const = default;
};

/// Summary of the grid, the keys of the binning record. Counts are reals ((last − first) / 1
/// + 1, not rounded); `min` and `max` are the corners' numbers, not sorted.
struct Binning
{
    double x_origin = 0;
    double y_origin = 0;
    double azimuth_iline = 0;
    std::int64_t ilno_min = 0;
    std::int64_t ilno_max = 0;
    double il_amnt = 0;
    double il_dist = 0;
    double azimuth_xline = 0;
    std::int64_t xlno_min = 0;
    std::int64_t xlno_max = 0;
    double xl_amnt = 0;
    double xl_dist = 0;
    double x_filend = 0;
    double y_filend = 0;
    double x_fxlend = 0;
    double y_fxlend = 0;
    double x_lilend = 0;
    double y_lilend = 0;
    bool operator==(const Binning&) const = default;
};

/// A survey of geometry type "Survey". Made by its name, then given its corners by
/// `set_geometry`, then `initialize` derives the rest. Reading a member that was not made yet
/// (`geometry` before `set_geometry`, `step` and the others before `initialize`) throws KeyError
/// naming the member. Not thread-safe; it holds no resource but its project handle.
class Survey
{
public:
    static constexpr const char* k_geometry_type = "Survey";

    explicit Survey(std::string name = {});

    const std::string& name() const noexcept
    {
        return name_;
    }
    /// Renames the survey; nothing else changes (rows stored under the old name stay).
    void set_name(std::string name)
    {
        name_ = std::move(name);
    }
    /// "Survey".
    const std::string& geometry_type() const noexcept
    {
        return geometry_type_;
    }

    /// Takes the corners as they are: no check, nothing derived (call `initialize`).
    void set_geometry(const DictSgmt& dict_sgmt);
    /// Derives `step`, `azimuth`, `thumb` and `binning` from `geometry` and logs
    /// "Survey thumb = {}" with the cross product of the crossline and inline steps. Throws
    /// ValueError "IL is parallel to XL." when that product is zero or not a number; `step` and
    /// `azimuth` are then already replaced, `thumb` and `binning` keep their earlier values.
    /// Errors of `get_step` leave the survey unchanged.
    void initialize();

    const DictSgmt& geometry() const;
    const SurveyStep& step() const;
    const Azimuth& azimuth() const;
    /// "up" when the crossline step turns counter-clockwise onto the inline step, else "down".
    const std::string& thumb() const;
    const Binning& binning() const;

    /// The outline of the survey area as a new line (vertexes origin, far end of the first
    /// inline, fourth corner, far end of the first crossline, at depth 0) and a new label object
    /// marking the four edges with their line numbers ("IL = 100", "XL = 200") and the origin
    /// ("Origin"), named by the host's SURVEY_BOX_LINE and SURVEY_BOX_LABEL. Needs `initialize`.
    std::pair<std::shared_ptr<goline::line::Line>, std::shared_ptr<golabel::label::Label>>
    make_plot() const;

    /// Sets the project handle and the file name given with it (both replaced on every call;
    /// no argument clears both). Opens and checks nothing.
    void set_database(std::shared_ptr<utils::projvault::ProjVault> projvault = nullptr,
                      std::optional<std::string> file = std::nullopt);
    const std::shared_ptr<utils::projvault::ProjVault>& projvault() const noexcept
    {
        return projvault_;
    }
    /// The file name given to `set_database`, for the host.
    const std::optional<std::string>& projvault_file() const noexcept
    {
        return projvault_file_;
    }

    /// Creates the survey's two tables (geometry type, survey geometry) on its handle when
    /// missing. Throws ValueError without a handle.
    void create_sqlite_tables();
    /// Logs "Saving object: {}" and writes the geometry-type and the survey-geometry rows
    /// (inserted, or updated in place when the name has rows). No commit.
    void save_to_sqlite();
    /// Reads the corners stored under the survey's name from `projvault` (which becomes the
    /// handle, its file name cleared) or from the handle set before, then initializes.
    /// `save` has no effect: a survey keeps no change stamps.
    void load_from_sqlite(std::shared_ptr<utils::projvault::ProjVault> projvault = nullptr,
                          bool save = true);
    /// Commits the handle's connection. Throws ValueError without a handle or connection.
    void commit_sqlite();
    /// Closes the handle's connection; the handle stays set.
    void close_sqlite();

private:
    utils::projvault::ProjVault& vault() const;

    std::string name_;
    std::string geometry_type_ = k_geometry_type;
    std::shared_ptr<utils::projvault::ProjVault> projvault_;
    std::optional<std::string> projvault_file_;
    std::optional<DictSgmt> geometry_;
    std::optional<SurveyStep> step_;
    std::optional<Azimuth> azimuth_;
    std::optional<std::string> thumb_;
    std::optional<Binning> binning_;
};

} // namespace tavik::gosurvey::survey
