#include "tavik/utils/nearfault.h"

#include "tavik/core/error.h"
#include "tavik/utils/logger.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <thread>
#include <unordered_map>

namespace tavik::utils::nearfault
{

using utils::logger::logger;

namespace
{

// The one distance rule. This file is compiled without floating-point contraction, so every
// caller computes the same value for the same pair, bit for bit.
inline bool pair_near(double xh, double yh, double zh_abs, double xf, double yf, double zf_abs,
                      double distance)
{
    const double dx = xh - xf;
    const double dy = yh - yf;
    const double dz = zh_abs - zf_abs;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < distance;
}

// Cells are this much wider than the distance, so that rounding in the cell arithmetic can never
// put a pair within the distance more than one cell apart (for cell numbers below k_max_cell).
constexpr double k_cell_margin = 1.0 + 1e-7;
constexpr double k_max_cell = 1e8;
// Threads of the parallel pass's pool at most.
constexpr std::int64_t k_max_pool = 1 << 16;
// Rows per piece of the parallel pass: enough to pay for taking a piece, few enough that the
// progress moves and the threads end together.
constexpr std::int64_t k_min_piece = 16;
constexpr std::int64_t k_max_piece = 1024;

struct Cell
{
    std::int64_t x, y, z;
    bool operator==(const Cell&) const = default;
};

struct CellHash
{
    std::size_t operator()(const Cell& c) const noexcept
    {
        std::uint64_t h = static_cast<std::uint64_t>(c.x) * 0x9E3779B97F4A7C15ULL;
        h ^= static_cast<std::uint64_t>(c.y) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint64_t>(c.z) * 0x165667B19E3779F9ULL + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

NdArray as_float64_xyz(const NdArray& xyz, const char* what)
{
    if (xyz.dtype() == DType::text || xyz.ndim() != 2 || xyz.shape()[1] != 3)
    {
        throw ValueError(std::string(what) + " must be a numeric (N, 3) array, not " +
                         xyz.dtype_name() + " " + shape_text(xyz.shape()));
    }
    return xyz.dtype() == DType::float64 ? xyz : xyz.astype(DType::float64);
}

} // namespace

std::int64_t sep1p(std::int64_t i, const NdArray& horizon_vertexes, const NdArray& fault_vertexes,
                   double distance)
{
    if (i < 0 || i >= horizon_vertexes.rows())
    {
        throw IndexError("vertex " + std::to_string(i) + " is outside the " +
                         std::to_string(horizon_vertexes.rows()) + " vertexes");
    }
    const double* h = horizon_vertexes.values<const double>().data() + 3 * i;
    const auto f = fault_vertexes.values<const double>();
    const double zh = std::fabs(h[2]);
    const std::size_t m = f.size() / 3;
    for (std::size_t j = 0; j < m; ++j)
    {
        if (pair_near(h[0], h[1], zh, f[3 * j], f[3 * j + 1], std::fabs(f[3 * j + 2]), distance))
        {
            return i;
        }
    }
    return -1;
}

struct FaultIndex::Impl
{
    double distance = 0;
    double cell = 0;
    bool brute = false;
    // Fault vertexes with finite coordinates, |z| already taken, sorted by cell.
    std::vector<double> x, y, z;
    // Where the map columns (x and y cells) around the fault vertexes are few, a dense grid of
    // columns: the vertexes of column g are [start[g], start[g + 1]), sorted by depth, so that a
    // test reads only those of its nine columns that lie within a cell of its depth. Elsewhere
    // the occupied cells in a hash map.
    bool dense = false;
    Cell first{};
    Cell count{};
    std::vector<std::uint32_t> start;
    std::unordered_map<Cell, std::pair<std::uint32_t, std::uint32_t>, CellHash> cells;

    bool scan(double xh, double yh, double zh, std::size_t begin, std::size_t end) const
    {
        for (std::size_t j = begin; j < end; ++j)
        {
            if (pair_near(xh, yh, zh, x[j], y[j], z[j], distance))
            {
                return true;
            }
        }
        return false;
    }

    std::size_t column_index(const Cell& c) const
    {
        return static_cast<std::size_t>((c.x - first.x) * count.y + (c.y - first.y));
    }

    // Whether a fault vertex of the column of (cx, cy) is near: those within a cell of the
    // depth, which holds every vertex of the three cells the hash map would look at.
    bool scan_column(double xh, double yh, double zh, std::int64_t cx, std::int64_t cy) const
    {
        const std::int64_t gx = cx - first.x;
        const std::int64_t gy = cy - first.y;
        if (gx < 0 || gx >= count.x || gy < 0 || gy >= count.y)
        {
            return false;
        }
        const auto column = static_cast<std::size_t>(gx * count.y + gy);
        const auto begin = z.begin() + start[column];
        const auto end = z.begin() + start[column + 1];
        for (auto it = std::lower_bound(begin, end, zh - cell); it != end && *it <= zh + cell; ++it)
        {
            const auto j = static_cast<std::size_t>(it - z.begin());
            if (pair_near(xh, yh, zh, x[j], y[j], z[j], distance))
            {
                return true;
            }
        }
        return false;
    }

    bool cell_of(double xh, double yh, double zh, Cell& c) const
    {
        const double qx = std::floor(xh / cell);
        const double qy = std::floor(yh / cell);
        const double qz = std::floor(zh / cell);
        if (!(std::fabs(qx) < k_max_cell && std::fabs(qy) < k_max_cell &&
              std::fabs(qz) < k_max_cell))
        {
            return false;
        }
        c = {static_cast<std::int64_t>(qx), static_cast<std::int64_t>(qy),
             static_cast<std::int64_t>(qz)};
        return true;
    }
};

FaultIndex::FaultIndex(const NdArray& fault_vertexes, double distance)
    : impl_(std::make_unique<Impl>())
{
    const NdArray f = as_float64_xyz(fault_vertexes, "fault vertexes");
    const auto v = f.values<const double>();
    Impl& d = *impl_;
    d.distance = distance;
    const std::size_t m = v.size() / 3;
    if (m > std::numeric_limits<std::uint32_t>::max())
    {
        throw ValueError("too many fault vertexes: " + std::to_string(m));
    }
    // A pair with a NaN or infinite coordinate is never nearer than a finite distance, so such
    // fault vertexes cannot separate anything.
    std::vector<std::array<double, 3>> pts;
    pts.reserve(m);
    for (std::size_t j = 0; j < m; ++j)
    {
        const std::array<double, 3> p{v[3 * j], v[3 * j + 1], std::fabs(v[3 * j + 2])};
        if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
        {
            pts.push_back(p);
        }
    }
    d.brute = !(distance > 0) || !std::isfinite(distance);
    if (!(distance > 0))
    {
        return; // no distance is strictly below zero
    }
    d.cell = distance * k_cell_margin;
    std::vector<Cell> keys(pts.size());
    for (std::size_t j = 0; j < pts.size() && !d.brute; ++j)
    {
        d.brute = !d.cell_of(pts[j][0], pts[j][1], pts[j][2], keys[j]);
    }
    // The grid spans the occupied columns; it is kept for at most a few columns per vertex.
    Cell lo{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 0};
    Cell hi{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min(), 0};
    for (const Cell& k : keys)
    {
        lo = {std::min(lo.x, k.x), std::min(lo.y, k.y), 0};
        hi = {std::max(hi.x, k.x), std::max(hi.y, k.y), 0};
    }
    const double columns =
        static_cast<double>(hi.x - lo.x + 1) * static_cast<double>(hi.y - lo.y + 1);
    const double most_columns = std::max(double{1 << 20}, 8.0 * static_cast<double>(keys.size()));
    if (!d.brute && !keys.empty() && columns <= most_columns)
    {
        d.dense = true;
        d.first = lo;
        d.count = {hi.x - lo.x + 1, hi.y - lo.y + 1, 1};
        d.start.assign(static_cast<std::size_t>(columns) + 1, 0);
        for (const Cell& k : keys)
        {
            ++d.start[d.column_index(k) + 1];
        }
        std::partial_sum(d.start.begin(), d.start.end(), d.start.begin());
        std::vector<std::uint32_t> fill(d.start.begin(), d.start.end() - 1);
        std::vector<std::size_t> by_column(keys.size());
        for (std::size_t j = 0; j < keys.size(); ++j)
        {
            by_column[fill[d.column_index(keys[j])]++] = j;
        }
        for (std::size_t g = 0; g + 1 < d.start.size(); ++g)
        {
            std::sort(by_column.begin() + d.start[g], by_column.begin() + d.start[g + 1],
                      [&](std::size_t a, std::size_t b)
                      {
                          return pts[a][2] < pts[b][2];
                      });
        }
        for (const std::size_t j : by_column)
        {
            d.x.push_back(pts[j][0]);
            d.y.push_back(pts[j][1]);
            d.z.push_back(pts[j][2]);
        }
        return;
    }
    std::vector<std::size_t> order(pts.size());
    std::iota(order.begin(), order.end(), 0);
    if (!d.brute)
    {
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b)
                  {
                      const Cell& p = keys[a];
                      const Cell& q = keys[b];
                      return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z);
                  });
    }
    for (const std::size_t j : order)
    {
        d.x.push_back(pts[j][0]);
        d.y.push_back(pts[j][1]);
        d.z.push_back(pts[j][2]);
    }
    if (d.brute)
    {
        return;
    }
    for (std::size_t k = 0; k < order.size();)
    {
        std::size_t e = k + 1;
        while (e < order.size() && keys[order[e]] == keys[order[k]])
        {
            ++e;
        }
        d.cells.emplace(keys[order[k]],
                        std::pair{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(e)});
        k = e;
    }
}

FaultIndex::~FaultIndex() = default;

bool FaultIndex::near(double x, double y, double z) const
{
    const Impl& d = *impl_;
    if (!(d.distance > 0))
    {
        return false;
    }
    z = std::fabs(z);
    Cell c{};
    if (d.brute || !d.cell_of(x, y, z, c))
    {
        return d.scan(x, y, z, 0, d.x.size());
    }
    if (d.dense)
    {
        for (std::int64_t i = -1; i <= 1; ++i)
        {
            for (std::int64_t j = -1; j <= 1; ++j)
            {
                if (d.scan_column(x, y, z, c.x + i, c.y + j))
                {
                    return true;
                }
            }
        }
        return false;
    }
    for (std::int64_t i = -1; i <= 1; ++i)
    {
        for (std::int64_t j = -1; j <= 1; ++j)
        {
            for (std::int64_t k = -1; k <= 1; ++k)
            {
                const auto it = d.cells.find({c.x + i, c.y + j, c.z + k});
                if (it != d.cells.end() && d.scan(x, y, z, it->second.first, it->second.second))
                {
                    return true;
                }
            }
        }
    }
    return false;
}

std::vector<std::int64_t> separate_serial(const NdArray& horizon_vertexes,
                                          const NdArray& fault_vertexes, double distance,
                                          const Progress& progress)
{
    const NdArray h = as_float64_xyz(horizon_vertexes, "point vertexes");
    const FaultIndex index(fault_vertexes, distance);
    const std::int64_t n = h.rows();
    const auto v = h.values<const double>();
    if (progress.set_range)
    {
        progress.set_range(0, n);
    }
    std::vector<std::int64_t> out;
    for (std::int64_t i = 0; i < n; ++i)
    {
        if (progress.set_value)
        {
            progress.set_value(i + 1);
        }
        if (i % 1000 == 0)
        {
            logger.info("processing vertex {} of {}", i + 1, n);
        }
        // Each vertex is recorded once, at its first fault vertex within the distance.
        if (index.near(v[3 * i], v[3 * i + 1], v[3 * i + 2]))
        {
            out.push_back(i);
        }
    }
    return out;
}

std::vector<std::int64_t> separate_parallel(const NdArray& horizon_vertexes,
                                            const NdArray& fault_vertexes, double distance,
                                            std::int64_t nthread, const Progress& progress)
{
    if (nthread < 1)
    {
        throw ValueError("Invalid number of threads.");
    }
    const NdArray h = as_float64_xyz(horizon_vertexes, "point vertexes");
    // The pool's threads are woken before the index is built, so that they are up by the time
    // there is work: waking them takes about as long as the whole pass on every core.
    tbb::task_arena arena(static_cast<int>(std::min<std::int64_t>(nthread, k_max_pool)));
    arena.initialize();
    for (int t = 1; t < arena.max_concurrency(); ++t)
    {
        arena.enqueue([] {});
    }
    const FaultIndex index(fault_vertexes, distance);
    const std::int64_t n = h.rows();
    const auto v = h.values<const double>();
    if (progress.set_range)
    {
        progress.set_range(0, n);
    }
    std::vector<std::int64_t> lista(static_cast<std::size_t>(n), -1);
    // One pool run over every row: the threads take pieces of rows in ascending order from one
    // counter and mark each piece done, so that no thread waits for the slowest row of a batch.
    // The batches of `nthread` rows remain what the progress reports: the calling thread, between
    // its own pieces, sets the bar to the end of every batch whose rows are all done, batch after
    // batch, as a run per batch would.
    const std::int64_t piece = std::clamp<std::int64_t>(n / (64 * std::min(nthread, k_max_pool)),
                                                        k_min_piece, k_max_piece);
    const std::int64_t pieces = (n + piece - 1) / piece;
    std::vector<std::atomic<bool>> done(static_cast<std::size_t>(pieces));
    std::atomic<std::int64_t> next{0};
    std::int64_t reported = 0; // rows whose batches are reported
    std::int64_t prefix = 0;   // pieces done from the first on
    const auto report = [&](bool all)
    {
        while (prefix < pieces && done[static_cast<std::size_t>(prefix)].load())
        {
            ++prefix;
        }
        const std::int64_t rows_done = all ? n : std::min(n, prefix * piece);
        while (reported < n && (std::min(reported + nthread, n) <= rows_done))
        {
            if (reported % 5000 == 0)
            {
                logger.info("processing vertex {} of {}", reported + 1, n);
            }
            reported = std::min(reported + nthread, n);
            if (progress.set_value)
            {
                progress.set_value(reported);
            }
        }
    };
    const std::thread::id caller = std::this_thread::get_id();
    const auto work = [&]
    {
        for (std::int64_t c = next.fetch_add(1); c < pieces; c = next.fetch_add(1))
        {
            const std::int64_t end = std::min(n, (c + 1) * piece);
            for (std::int64_t b = c * piece; b < end; ++b)
            {
                lista[static_cast<std::size_t>(b)] =
                    index.near(v[3 * b], v[3 * b + 1], v[3 * b + 2]) ? b : -1;
            }
            done[static_cast<std::size_t>(c)].store(true);
            if (std::this_thread::get_id() == caller)
            {
                report(false);
            }
        }
    };
    arena.execute(
        [&]
        {
            const int workers = tbb::this_task_arena::max_concurrency();
            tbb::parallel_for(
                0, workers,
                [&](int)
                {
                    work();
                },
                tbb::simple_partitioner());
        });
    report(true);
    std::vector<std::int64_t> out;
    for (const std::int64_t r : lista)
    {
        if (r >= 0)
        {
            out.push_back(r);
        }
    }
    return out;
}

} // namespace tavik::utils::nearfault
