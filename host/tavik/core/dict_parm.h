// The cube parameter record: the grid of a binary cube as its parameter file describes it, kept
// by a cube loaded from such a file and carried over to cubes derived from it.
#pragma once

#include "tavik/core/keyed.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavik
{

/// Panel = inline, trace = crossline, sample = depth. Each field is named by its key; a key the
/// record does not hold is an empty optional (read it with `need`, which throws KeyError).
struct DictParm
{
    std::optional<std::int64_t> NTRACE;  ///< traces per panel: the crossline count
    std::optional<std::int64_t> NPANEL;  ///< panels: the inline count
    std::optional<std::int64_t> NSAMPLE; ///< samples per trace: the depth count
    std::optional<double> TRACE_START;   ///< x of the origin (first panel, first trace)
    std::optional<double> PANEL_START;   ///< y of the origin
    std::optional<double> SAMPLE_START;  ///< vertical position of the first sample
    std::optional<double> TRACE_INC;     ///< map distance between neighbouring traces
    std::optional<double> PANEL_INC;     ///< map distance between neighbouring panels
    std::optional<double> SAMPLE_INC;    ///< vertical step between neighbouring samples
    std::optional<std::int64_t> DATA_PRECISION;
    std::optional<std::string> DATA_VEL_TYPE; ///< kind of the sample values
    std::optional<std::string> DEPTH_OUTPUT;
    std::optional<std::string> TRACE_UNIT;
    std::optional<std::string> PANEL_UNIT;
    std::optional<std::string> SAMPLE_UNIT;
    std::optional<std::string> DATA_UNIT; ///< unit of the sample values
    std::optional<double> TRDX;           ///< map step (x, y) from one trace to the next
    std::optional<double> TRDY;
    std::optional<double> PNDX; ///< map step (x, y) from one panel to the next
    std::optional<double> PNDY;
    std::optional<double> DATA_MIN;
    std::optional<double> DATA_MAX;

    bool operator==(const DictParm&) const = default;
};

} // namespace tavik
