/*
 * Keeps a cube's stored form, works out its display values, moves its corners and cuts smaller
 * cubes out of it. Colour clips come from an even sample read in parallel; each wanted rank is
 * sought in a narrow bracket of values, with a plain std::nth_element as fallback, so the result
 * is the same either way. The clips must be set before the colour map that reads them. Corner
 * moves refresh the extent themselves. A cut first turns the requested numbers into grid
 * positions, then checks the property shapes, and only after that copies samples and derives
 * corners and parameters.
 */
#include "tavik/gocube/cube.h"

#include "tavik/core/checked.h"
#include "tavik/core/default_init.h"
#include "tavik/core/numtext.h"
#include "tavik/utils/projvault.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <tuple>

namespace tavik::gocube::cube
{

Cube::Cube(std::string name_)
    : DataObject(std::move(name_))
{
    prop_array_key = "array3d";
}

NdArray Cube::array3d() const
{
    if (prop.empty())
    {
        throw ValueError("cube '" + name + "' has no value array");
    }
    const auto it = current_property ? prop.find(*current_property) : prop.end();
    return (it != prop.end() ? it : prop.begin())->second.array(prop_array_key);
}

const api::dataobject::StoredKind& Cube::stored_kind() const
{
    namespace steps = api::dataobject::steps;
    static const api::dataobject::StoredKind kind = []
    {
        api::dataobject::StoredKind k;
        k.tables = {&ProjVault::ct_geometry_type, &ProjVault::ct_current_property,
                    &ProjVault::ct_cube_vidx, &ProjVault::ct_cube_vxyz, &ProjVault::ct_cube_secno};
        const auto& props = steps::property_tables();
        k.tables.insert(k.tables.end(), props.begin(), props.end());
        k.save = {steps::save_geom, steps::save_cprop,
                  steps::save<Cube>(
                      [](Cube& c, ProjVault& v, bool, bool)
                      {
                          v.save_vidx(c.name, c.dict_vidx);
                          v.save_vxyz(c.name, c.dict_vxyz);
                          v.save_secno(c.name, c.section_number);
                      }),
                  steps::save_props};
        k.load = {steps::load<Cube>(
                      [](Cube& c, ProjVault& v, bool)
                      {
                          c.dict_vidx = v.load_vidx(c.name);
                          // Without this test, bad counts would make stored_property_shape give
                          // none, leaving the properties loaded in the next step without a shape
                          // to match.
                          c.check_counts();
                          c.dict_vxyz = v.load_vxyz(c.name);
                          c.section_number = v.load_secno(c.name);
                      }),
                  steps::load_props, steps::load_cprop};
        return k;
    }();
    return kind;
}

namespace
{

bool is_count(double amount)
{
    return std::isfinite(amount) && amount >= 0 && std::trunc(amount) == amount && amount < 9.0e18;
}

} // namespace

void Cube::check_counts() const
{
    const std::pair<const char*, double> counts[] = {{"ilamnt", dict_vidx.IL_AMNT},
                                                     {"xlamnt", dict_vidx.XL_AMNT},
                                                     {"dpamnt", dict_vidx.DP_AMNT}};
    for (const auto& [column, amount] : counts)
    {
        // SQLite keeps a NaN as NULL: a count stored as NULL reads back as nan.
        if (!is_count(amount))
        {
            refuse_load("cube_vidx", std::string(column) + " is " + format_double(amount) +
                                         ", not a whole count of at least 0");
        }
    }
}

std::optional<Shape> Cube::stored_property_shape() const
{
    const DictVidx& v = dict_vidx;
    if (!is_count(v.IL_AMNT) || !is_count(v.XL_AMNT) || !is_count(v.DP_AMNT))
    {
        return std::nullopt;
    }
    return Shape{static_cast<std::int64_t>(v.IL_AMNT), static_cast<std::int64_t>(v.XL_AMNT),
                 static_cast<std::int64_t>(v.DP_AMNT)};
}

namespace
{

// Sampled values per task: enough to pay for the task.
constexpr std::int64_t k_sample_grain = 1 << 14;

// An even sample of finite values, in index order, and whether it holds both 0 and -0.
struct Samples
{
    std::vector<double, DefaultInitAllocator<double>> values;
    bool both_zeros = false;
};

// Every `stride`-th value of `a` from the first on that is finite, as doubles.
template <class T>
Samples finite_samples(const NdArray& a, std::int64_t stride)
{
    const T* p = a.values<T>().data();
    // Rounded up so that the last partial step counts: 10 values at stride 4 give (10 + 3) / 4 = 3
    // samples, at 0, 4 and 8.
    const std::int64_t n = (a.size() + stride - 1) / stride;
    Samples out;
    out.values.resize(static_cast<std::size_t>(n));
    double* v = out.values.data();
    // Bits: 1 a value not finite, 2 a 0, 4 a -0.
    std::atomic<int> seen{0};
    // Each k belongs to one task, which alone writes that slot of v, so the values need no lock
    // and their order does not depend on scheduling.
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, n, k_sample_grain),
                      [&](const tbb::blocked_range<std::int64_t>& r)
                      {
                          int found = 0;
                          for (std::int64_t k = r.begin(); k != r.end(); ++k)
                          {
                              const auto x = static_cast<double>(p[k * stride]);
                              v[k] = x;
                              // The finite test must come first, since nan also satisfies x != 0
                              // and would go unmarked. signbit splits the zeros, which compare
                              // equal.
                              found |= !std::isfinite(x) ? 1 : x != 0 ? 0 : std::signbit(x) ? 4 : 2;
                          }
                          // Merged once per range, not per value, to spare the shared atomic.
                          // Relaxed order is enough because parallel_for waits for its tasks
                          // before seen is read.
                          seen.fetch_or(found, std::memory_order_relaxed);
                      });
    if ((seen.load() & 1) != 0)
    {
        out.values.erase(std::remove_if(out.values.begin(), out.values.end(),
                                        [](double x)
                                        {
                                            return !std::isfinite(x);
                                        }),
                         out.values.end());
    }
    out.both_zeros = (seen.load() & 6) == 6;
    return out;
}

Samples finite_samples(const NdArray& a, std::int64_t stride)
{
    switch (a.dtype())
    {
    case DType::int32:
        return finite_samples<std::int32_t>(a, stride);
    case DType::int64:
        return finite_samples<std::int64_t>(a, stride);
    case DType::float32:
        return finite_samples<float>(a, stride);
    case DType::float64:
        return finite_samples<double>(a, stride);
    case DType::text:
        break;
    }
    return {};
}

// The value of rank `k` in `v` (what std::nth_element puts at k), or none when the bracket
// [lo, hi] of values, taken about the rank from a sub-sample, does not hold it.
std::optional<double> ranked_in_bracket(std::span<const double> v, std::size_t k, double lo,
                                        double hi)
{
    // One part per task: how many values lie below the bracket, and those inside it.
    constexpr std::size_t k_parts = 64;
    std::array<std::size_t, k_parts> below{};
    std::array<std::vector<double>, k_parts> parts;
    tbb::parallel_for(std::size_t{0}, k_parts,
                      [&](std::size_t t)
                      {
                          // Neighbouring parts share a bound, so no value is missed or counted
                          // twice: of 100 values, part 0 takes index 0 and part 1 takes 1 and 2.
                          const std::size_t first = v.size() * t / k_parts;
                          const std::size_t last = v.size() * (t + 1) / k_parts;
                          std::size_t n = 0;
                          for (std::size_t i = first; i < last; ++i)
                          {
                              const double x = v[i];
                              n += x < lo;
                              // Both ends count as inside, because lo and hi are themselves values
                              // of the sample and may be repeated many times; in a constant sample
                              // every value lands here.
                              if (x >= lo && x <= hi)
                              {
                                  parts[t].push_back(x);
                              }
                          }
                          below[t] = n;
                      });
    std::size_t n_below = 0;
    std::vector<double> inside;
    for (std::size_t t = 0; t < k_parts; ++t)
    {
        n_below += below[t];
        inside.insert(inside.end(), parts[t].begin(), parts[t].end());
    }
    // The bracket covers ranks n_below to n_below + inside.size() - 1. With 480 below and 40
    // inside, rank 500 is entry 20 of the inside values; with 510 below it was missed. An empty
    // inside also ends here, so nth_element has an entry to select.
    if (k < n_below || k >= n_below + inside.size())
    {
        return std::nullopt;
    }
    const auto at = static_cast<std::ptrdiff_t>(k - n_below);
    std::nth_element(inside.begin(), inside.begin() + at, inside.end());
    return inside[static_cast<std::size_t>(at)];
}

// The values of ranks `ranks` in the sample, as std::nth_element gives them one after the other
// on its values. Apart from the order of equal values, which no caller sees, the rank's value is
// one number: it is found in a narrow bracket, chosen from a sub-sample, on every core. Only 0
// and -0 are equal values that differ; where both are sampled, std::nth_element itself decides.
std::vector<double> ranked_values(Samples& s, const std::vector<std::size_t>& ranks)
{
    constexpr std::size_t k_sub = 64;
    auto& v = s.values;
    std::vector<double> out;
    // From 4096 values on, so that the sub-sample holds at least 64. Shorter samples, and those
    // with both zeros, go straight to the loop at the end.
    if (v.size() >= 64 * k_sub && !s.both_zeros)
    {
        // Spread by a hash, not by a stride: a cube's values repeat along its axes, and a
        // stride in step with them would sample one phase only.
        std::vector<double> sub(v.size() / k_sub);
        for (std::size_t j = 0; j < sub.size(); ++j)
        {
            // The product wraps modulo 2^64, which is defined for unsigned numbers. An index may
            // come up twice; that can only shift the bracket, not change the value found in it.
            sub[j] = v[(j * 0x9E3779B97F4A7C15ULL >> 11) % v.size()];
        }
        const auto sub_at = [&](double q)
        {
            // The clamp matters near the ends: with a sub-sample of 64 and a rank at 0.01 the
            // margin is about 0.077, so q goes negative and is raised to 0, the smallest value.
            const double at = std::clamp(q, 0.0, 1.0) * static_cast<double>(sub.size() - 1);
            const auto k = static_cast<std::ptrdiff_t>(at);
            // Reorders sub but keeps its values, so later calls, and either order of the two calls
            // in one argument list, give the same results.
            std::nth_element(sub.begin(), sub.begin() + k, sub.end());
            return sub[static_cast<std::size_t>(k)];
        };
        for (const std::size_t k : ranks)
        {
            // Six standard errors of the sub-sample's rank each side.
            const double q = static_cast<double>(k) / static_cast<double>(v.size() - 1);
            // For 1,000,000 values the sub-sample has 15,625; at q = 0.01 the margin is about
            // 0.0048 + 0.002, so the bracket runs from about 0.003 to 0.017 and leaves roughly 1.4
            // percent of the values to be ordered.
            const double margin =
                6.0 * std::sqrt(q * (1 - q) / static_cast<double>(sub.size())) + 0.002;
            const std::optional<double> x =
                ranked_in_bracket(v, k, sub_at(q - margin), sub_at(q + margin));
            // One miss gives up on all ranks. Those already found are dropped because the fallback
            // fills the same vector from the start.
            if (!x)
            {
                out.clear();
                break;
            }
            out.push_back(*x);
        }
        if (out.size() == ranks.size())
        {
            return out;
        }
    }
    // v is still in index order here, since the bracket search only reads it; from then on each
    // call starts from the order the previous one left.
    for (const std::size_t k : ranks)
    {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
        out.push_back(v[k]);
    }
    return out;
}

} // namespace

std::optional<std::array<double, 2>> Cube::percentile_clip(const NdArray& array)
{
    constexpr std::int64_t k_sample = 1'000'000;
    if (array.dtype() == DType::text || array.size() == 0)
    {
        return std::nullopt;
    }
    const std::int64_t stride = std::max<std::int64_t>(1, array.size() / k_sample);
    Samples samples = finite_samples(array, stride);
    const std::size_t n = samples.values.size();
    if (n == 0)
    {
        return std::nullopt;
    }
    const auto rank = [n](double q)
    {
        // n - 1 is the last valid rank, so no q up to 1 leaves the sample; a single value gets
        // rank 0 twice and a clip of zero width.
        return static_cast<std::size_t>(q * static_cast<double>(n - 1));
    };
    const std::vector<double> at = ranked_values(samples, {rank(0.01), rank(0.99)});
    return std::array<double, 2>{at[0], at[1]};
}

void Cube::calc_prop_percentile()
{
    for (auto it = prop.begin(); it != prop.end(); ++it)
    {
        if (const auto clip = percentile_clip(it->second.array(prop_array_key)))
        {
            it.value().colorClip = *clip;
        }
    }
}

void Cube::init_xyz_range()
{
    const DictVxyz& c = dict_vxyz;
    // The fourth map corner is IL + XL - OR.
    const double xs[] = {c.AXIS_ORX, c.AXIS_ILX, c.AXIS_XLX, c.AXIS_ILX + c.AXIS_XLX - c.AXIS_ORX};
    const double ys[] = {c.AXIS_ORY, c.AXIS_ILY, c.AXIS_XLY, c.AXIS_ILY + c.AXIS_XLY - c.AXIS_ORY};
    const auto [xmin, xmax] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [ymin, ymax] = std::minmax_element(std::begin(ys), std::end(ys));
    xyz_range = {*xmin,
                 *xmax,
                 *ymin,
                 *ymax,
                 std::min(c.AXIS_ORZ, c.AXIS_DPZ),
                 std::max(c.AXIS_ORZ, c.AXIS_DPZ)};
}

void Cube::set_section_number()
{
    const DictVidx& v = dict_vidx;
    const auto middle = [](double first, double increment, double amount)
    {
        return first + increment * std::floor((amount - 1) / 2);
    };
    section_number = {middle(v.IL_FRST, v.IL_NCRT, v.IL_AMNT),
                      middle(v.XL_FRST, v.XL_NCRT, v.XL_AMNT),
                      middle(v.DP_FRST, v.DP_NCRT, v.DP_AMNT)};
}

void Cube::init_colormap()
{
    for (auto it = prop.begin(); it != prop.end(); ++it)
    {
        PropEntry& e = it.value();
        api::dataobject::default_color_scale(e, {e.colorClip[0], e.colorClip[1]});
    }
}

void Cube::set_current_property()
{
    if (!prop.empty() && (!current_property || !prop.contains(*current_property)))
    {
        current_property = prop.begin()->first;
    }
}

void Cube::translate_xyz(double x, double y, double z)
{
    DictVxyz& c = dict_vxyz;
    // std::tie makes tuples of references, so the additions reach the cube's record even though
    // auto copies the tuple.
    for (auto [px, py, pz] : {std::tie(c.AXIS_ORX, c.AXIS_ORY, c.AXIS_ORZ),
                              std::tie(c.AXIS_ILX, c.AXIS_ILY, c.AXIS_ILZ),
                              std::tie(c.AXIS_XLX, c.AXIS_XLY, c.AXIS_XLZ),
                              std::tie(c.AXIS_DPX, c.AXIS_DPY, c.AXIS_DPZ)})
    {
        px += x;
        py += y;
        pz += z;
    }
    init_xyz_range();
}

void Cube::flip_depth()
{
    DictVxyz& c = dict_vxyz;
    for (double* z : {&c.AXIS_ORZ, &c.AXIS_ILZ, &c.AXIS_XLZ, &c.AXIS_DPZ})
    {
        *z = -*z;
    }
    // Refreshed here because negation swaps the depth limits: 0 to 3000 becomes -3000 to 0.
    init_xyz_range();
}

} // namespace tavik::gocube::cube

namespace tavik::gocube::cube
{

namespace
{

// Positions of the numbers first, first + increment, … (`amount` of them) on the axis of the
// cube that starts at `first0` with `increment0` and holds `amount0` numbers.
struct AxisCut
{
    std::int64_t start = 0;
    std::int64_t stride = 1;
    std::int64_t amount = 0;
};

AxisCut axis_cut(const char* axis, double first0, double increment0, double amount0, double first,
                 double increment, double amount)
{
    const auto fail = [axis](const std::string& why)
    {
        return ValueError(std::string("cannot cut the cube along ") + axis + ": " + why);
    };
    const std::int64_t n0 = trunc_to_int64(amount0);
    const std::int64_t n = trunc_to_int64(amount);
    // Comparing back against the double refuses fractions: 2.5 truncates to 2, which differs.
    if (n < 1 || static_cast<double>(n) != amount)
    {
        throw fail("the count must be a whole number of at least 1");
    }
    const auto index_of = [&](double number) -> std::int64_t
    {
        // A one-line axis has no usable spacing, so its increment is not divided by. The plain
        // offset from the first number is used, and only that number then maps to a position, 0.
        const double step = n0 > 1 ? (number - first0) / increment0 : number - first0;
        const double rounded = std::round(step);
        // A zero increment shows up as a step that is not finite. The tolerance, a millionth of a
        // step, absorbs rounding in the numbers. On an axis from 100 by 2, 104 is position 2,
        // while 105 gives 2.5 and is refused.
        if (!std::isfinite(step) || std::abs(step - rounded) > 1e-6 || rounded < 0 ||
            rounded > static_cast<double>(n0 - 1))
        {
            throw fail("the number " + std::to_string(number) + " is not on the cube's grid");
        }
        return static_cast<std::int64_t>(rounded);
    };
    AxisCut cut;
    cut.amount = n;
    cut.start = index_of(first);
    if (n > 1)
    {
        // Only the two ends are looked up; an even split of the distance places the rest. On an
        // axis from 100 by 2, a cut from 102 by 4 with 3 numbers has its ends at positions 1 and
        // 5, so the stride is 4 / 2 = 2. By 3 it would end at position 4, and 3 % 2 leaves 1, so
        // it is refused.
        const std::int64_t last = index_of(first + increment * static_cast<double>(n - 1));
        if ((last - cut.start) % (n - 1) != 0)
        {
            throw fail("the increment is not a whole number of the cube's increments");
        }
        cut.stride = (last - cut.start) / (n - 1);
    }
    return cut;
}

std::array<double, 3> corner_at(const DictVxyz& c, const DictVidx& v, std::int64_t i,
                                std::int64_t j, std::int64_t k)
{
    const auto frac = [](std::int64_t index, double amount)
    {
        // Position 0 is the origin and amount - 1 the far end: with 11 inlines, position 3 lies
        // 0.3 of the way. A one-line axis gives 0 instead of dividing by zero.
        return amount > 1 ? static_cast<double>(index) / (amount - 1) : 0.0;
    };
    const double fi = frac(i, v.IL_AMNT);
    const double fj = frac(j, v.XL_AMNT);
    const double fk = frac(k, v.DP_AMNT);
    return {c.AXIS_ORX + fi * (c.AXIS_ILX - c.AXIS_ORX) + fj * (c.AXIS_XLX - c.AXIS_ORX) +
                fk * (c.AXIS_DPX - c.AXIS_ORX),
            c.AXIS_ORY + fi * (c.AXIS_ILY - c.AXIS_ORY) + fj * (c.AXIS_XLY - c.AXIS_ORY) +
                fk * (c.AXIS_DPY - c.AXIS_ORY),
            c.AXIS_ORZ + fi * (c.AXIS_ILZ - c.AXIS_ORZ) + fj * (c.AXIS_XLZ - c.AXIS_ORZ) +
                fk * (c.AXIS_DPZ - c.AXIS_ORZ)};
}

} // namespace

CubeCut Cube::extract_subset(const DictVidx& vidx) const
{
    const DictVidx& v = dict_vidx;
    const AxisCut ic = axis_cut("inline", v.IL_FRST, v.IL_NCRT, v.IL_AMNT, vidx.IL_FRST,
                                vidx.IL_NCRT, vidx.IL_AMNT);
    const AxisCut xc = axis_cut("crossline", v.XL_FRST, v.XL_NCRT, v.XL_AMNT, vidx.XL_FRST,
                                vidx.XL_NCRT, vidx.XL_AMNT);
    const AxisCut dc = axis_cut("depth", v.DP_FRST, v.DP_NCRT, v.DP_AMNT, vidx.DP_FRST,
                                vidx.DP_NCRT, vidx.DP_AMNT);
    const Shape source{trunc_to_int64(v.IL_AMNT), trunc_to_int64(v.XL_AMNT),
                       trunc_to_int64(v.DP_AMNT)};
    for (auto it = prop.begin(); it != prop.end(); ++it)
    {
        // The offsets below are computed from the index alone, so an array of another shape would
        // be read out of bounds or at the wrong samples. Testing all properties first also avoids
        // copying some before failing on another.
        if (it->second.array(prop_array_key).shape() != source)
        {
            throw ValueError("cannot cut property '" + it->first + "' of cube '" + name +
                             "': its shape " +
                             shape_text(it->second.array(prop_array_key).shape()) +
                             " differs from the cube's index");
        }
    }
    CubeCut cut;
    for (auto it = prop.begin(); it != prop.end(); ++it)
    {
        const NdArray& a = it->second.array(prop_array_key);
        // Left unfilled because the loops write each element exactly once.
        NdArray out = NdArray::uninitialized(a.dtype(), {ic.amount, xc.amount, dc.amount});
        const std::int64_t item = a.itemsize();
        for (std::int64_t i = 0; i < ic.amount; ++i)
        {
            for (std::int64_t j = 0; j < xc.amount; ++j)
            {
                for (std::int64_t k = 0; k < dc.amount; ++k)
                {
                    // Depth runs fastest, then crossline, then inline. In a source of (5, 4, 10),
                    // position (2, 1, 3) is element (2 * 4 + 1) * 10 + 3 = 93.
                    const std::int64_t from =
                        ((ic.start + i * ic.stride) * source[1] + (xc.start + j * xc.stride)) *
                            source[2] +
                        dc.start + k * dc.stride;
                    const std::int64_t to = (i * xc.amount + j) * dc.amount + k;
                    std::memcpy(out.data() + to * item, a.data() + from * item,
                                static_cast<std::size_t>(item));
                }
            }
        }
        cut.props.insert({it->first, std::move(out)});
    }
    // Last source position on each axis; with an amount of 1 it equals the start, and that axis of
    // the cut shrinks to a point.
    const std::int64_t i1 = ic.start + (ic.amount - 1) * ic.stride;
    const std::int64_t j1 = xc.start + (xc.amount - 1) * xc.stride;
    const std::int64_t k1 = dc.start + (dc.amount - 1) * dc.stride;
    const auto or_ = corner_at(dict_vxyz, v, ic.start, xc.start, dc.start);
    const auto il = corner_at(dict_vxyz, v, i1, xc.start, dc.start);
    const auto xl = corner_at(dict_vxyz, v, ic.start, j1, dc.start);
    const auto dp = corner_at(dict_vxyz, v, ic.start, xc.start, k1);
    cut.dict_vxyz = {or_[0], or_[1], or_[2], il[0], il[1], il[2],
                     xl[0],  xl[1],  xl[2],  dp[0], dp[1], dp[2]};
    // Fields not set below carry over from the cube's own record, or keep their defaults when it
    // has none.
    DictParm parm = dict_parm.value_or(DictParm{});
    parm.NTRACE = xc.amount;
    parm.NPANEL = ic.amount;
    parm.NSAMPLE = dc.amount;
    parm.TRACE_START = or_[0];
    parm.PANEL_START = or_[1];
    parm.SAMPLE_START = vidx.DP_FRST;
    parm.SAMPLE_INC = vidx.DP_NCRT;
    // A cut that keeps every n-th trace or panel steps n times as far on the map.
    const auto scale = [](std::optional<double>& step, std::int64_t stride)
    {
        if (step)
        {
            *step *= static_cast<double>(stride);
        }
    };
    // Map steps take the signed stride and so turn round with a reversed cut, while the increments
    // take its size: at stride -2, a TRDX of 12.5 becomes -25 and a TRACE_INC of 1 becomes 2.
    scale(parm.TRDX, xc.stride);
    scale(parm.TRDY, xc.stride);
    scale(parm.TRACE_INC, std::abs(xc.stride));
    scale(parm.PNDX, ic.stride);
    scale(parm.PNDY, ic.stride);
    scale(parm.PANEL_INC, std::abs(ic.stride));
    cut.dict_parm = parm;
    return cut;
}

void Cube::add_aline_section(const CubeSection& section)
{
    aline_sections.push_back(section);
}

} // namespace tavik::gocube::cube
