// Separation of point-set vertexes near fault vertexes: which vertexes have a fault vertex
// strictly closer than a distance, depths compared by their absolute values. The one-vertex test
// that a parallel pool maps over the rows, and the serial and parallel passes with their progress.
#pragma once

#include "tavik/core/ndarray.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavik::utils::nearfault
{

/// `i` when some row of `fault_vertexes` ((M, 3)) is strictly closer to row `i` of
/// `horizon_vertexes` ((N, 3)) than `distance`, else −1. The distance is
/// sqrt((xh − xf)² + (yh − yf)² + (|zh| − |zf|)²). Both arrays float64. Throws IndexError for a
/// row outside the horizon.
std::int64_t sep1p(std::int64_t i, const NdArray& horizon_vertexes, const NdArray& fault_vertexes,
                   double distance);

/// The fault vertexes sorted into cells a little wider than `distance`, so that a test looks at
/// the fault vertexes of the cells around a vertex instead of every fault vertex: a grid of map
/// columns, each sorted by depth, where the columns the faults span are few, else their occupied
/// cubic cells. Gives exactly the answer of `sep1p`; falls back to the full scan where
/// coordinates are too large for the cells.
/// Read-only after construction: any number of threads may test at once.
class FaultIndex
{
public:
    /// `fault_vertexes`: (M, 3) numeric. Throws ValueError for another shape.
    FaultIndex(const NdArray& fault_vertexes, double distance);
    ~FaultIndex();
    FaultIndex(const FaultIndex&) = delete;
    FaultIndex& operator=(const FaultIndex&) = delete;

    /// True when some fault vertex is strictly closer than the distance to (x, y, z).
    bool near(double x, double y, double z) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Where a pass reports its progress (both may be empty): the range once, with 0 and N, then
/// the count of vertexes started or done.
struct Progress
{
    std::function<void(std::int64_t, std::int64_t)> set_range;
    std::function<void(std::int64_t)> set_value;
};

/// Serial pass: rows of `horizon_vertexes` near the faults, ascending and each once. Sets the
/// value to i + 1 before row i is tested; logs "processing vertex {} of {}" for every 1000th
/// row.
std::vector<std::int64_t> separate_serial(const NdArray& horizon_vertexes,
                                          const NdArray& fault_vertexes, double distance,
                                          const Progress& progress = {});

/// Parallel pass (`nthread` > 1): one pool run of up to `nthread` threads (at most 65536) over
/// every row, in batches of `nthread` rows as far as the progress goes: the value is set, on
/// the calling thread and in order, to the end of each batch once all its rows are done; logs
/// "processing vertex {} of {}" for batch starts that are multiples of 5000. Same result as the
/// serial pass. Throws ValueError "Invalid number of threads." for a count below 1.
std::vector<std::int64_t> separate_parallel(const NdArray& horizon_vertexes,
                                            const NdArray& fault_vertexes, double distance,
                                            std::int64_t nthread, const Progress& progress = {});

} // namespace tavik::utils::nearfault
