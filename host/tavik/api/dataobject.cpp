/*
 * Gives data objects their property colour scales and their saving to and loading from a project
 * store. Adding a property scans its values for the finite range, sets the clip and gradient ticks
 * from it, and puts the entry in the object's property map. Saving and loading run the ordered
 * steps of the object's stored kind against a store; the load steps read through the object's own
 * store, so it has to be set before they run. The free functions at the end wrap those steps and
 * keep the stamps file name, which tells the file that the blocks' saved stamps describe, in line
 * with what was really written or read.
 */
#include "tavik/api/dataobject.h"

#include "tavik/core/error.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <type_traits>

namespace tavik::api::dataobject
{

using utils::logger::logger;

namespace
{

// The scan takes 16 bytes at a time in the compiler's generic vectors (the width every x86-64
// processor has), four of them at once: independent lanes of minimums and maximums, without a
// branch per value.
template <class T>
using Lanes [[gnu::vector_size(16)]] = T;
constexpr std::size_t k_vectors = 4;

// The finite range of p[0, n). The lanes take their values out of index order, which can only
// pick the other zero of two: where a bound is zero, it is the first zero of the run instead.
template <class T>
FiniteRange finite_range(const T* p, std::size_t n)
{
    constexpr bool real = std::is_floating_point_v<T>;
    constexpr std::size_t width = 16 / sizeof(T);
    constexpr T none_lo = real ? std::numeric_limits<T>::infinity() : std::numeric_limits<T>::max();
    constexpr T none_hi = real ? -none_lo : std::numeric_limits<T>::lowest();
    constexpr T largest = std::numeric_limits<T>::max();
    // A scalar minus a zero vector copies the scalar into each lane. These starting bounds are
    // neutral: any accepted value replaces them or equals them.
    const Lanes<T> all_lo = none_lo - Lanes<T>{};
    const Lanes<T> all_hi = none_hi - Lanes<T>{};
    Lanes<T> lo[k_vectors];
    Lanes<T> hi[k_vectors];
    std::fill(std::begin(lo), std::end(lo), all_lo);
    std::fill(std::begin(hi), std::end(hi), all_hi);
    std::size_t i = 0;
    // One turn takes 16 floats or 8 doubles. With 35 floats, two turns cover indexes 0 to 31 and
    // the scalar loop below takes 32 to 34.
    for (; i + k_vectors * width <= n; i += k_vectors * width)
    {
        for (std::size_t k = 0; k < k_vectors; ++k)
        {
            Lanes<T> v;
            // The copy allows p to be aligned for T only; reading through a vector pointer would
            // need 16-byte alignment, which a subrange need not have.
            std::memcpy(&v, p + i + k * width, sizeof v);
            if constexpr (real)
            {
                // NaN and the infinities fail the bound test, as they fail std::isfinite.
                const auto finite = (v >= -largest) & (v <= largest);
                // A lane that is not finite is swapped for the neutral bound, so the comparison
                // that follows leaves the running minimum and maximum as they were.
                const Lanes<T> for_lo = finite ? v : all_lo;
                const Lanes<T> for_hi = finite ? v : all_hi;
                lo[k] = for_lo < lo[k] ? for_lo : lo[k];
                hi[k] = for_hi > hi[k] ? for_hi : hi[k];
            }
            else
            {
                lo[k] = v < lo[k] ? v : lo[k];
                hi[k] = v > hi[k] ? v : hi[k];
            }
        }
    }
    T l = none_lo;
    T h = none_hi;
    for (std::size_t k = 0; k < k_vectors; ++k)
    {
        for (std::size_t lane = 0; lane < width; ++lane)
        {
            l = std::min(l, lo[k][lane]);
            h = std::max(h, hi[k][lane]);
        }
    }
    for (; i < n; ++i)
    {
        const T v = p[i];
        // Integers have no special values and are all taken; the bound test applies to real types
        // alone.
        if (!real || (v >= -largest && v <= largest))
        {
            l = std::min(l, v);
            h = std::max(h, v);
        }
    }
    FiniteRange out;
    // For real types l > h means that no finite value was seen: l is still plus infinity and h
    // minus infinity. The caller then gets a default FiniteRange.
    if (n == 0 || l > h)
    {
        return out;
    }
    if constexpr (real)
    {
        if (l == 0 || h == 0)
        {
            // Zero compares equal to negative zero, so the search stops at whichever comes first:
            // {-0.0, 0.0, 5} gives -0.0 as the low bound. It cannot run off the end, because a
            // bound of zero came from a value in the run.
            const T zero = *std::find(p, p + n, T(0));
            l = l == 0 ? zero : l;
            h = h == 0 ? zero : h;
        }
    }
    // An int64 bound beyond 2^53 may be rounded here, since a double cannot hold each such
    // integer.
    out.lo = static_cast<double>(l);
    out.hi = static_cast<double>(h);
    return out;
}

// Values per task: a few hundred kilobytes, so that a large cube spreads over every core and
// a small property runs on the calling thread alone.
constexpr std::int64_t k_grain = 1 << 16;

// The finite range of every value of `array`, on the calling thread's task arena. Ranges are
// merged in index order (parallel_reduce keeps the order of its parts), so the result is the
// one-thread scan's whatever the threads.
template <class T>
FiniteRange finite_range(const NdArray& array)
{
    const T* p = array.values<T>().data();
    return tbb::parallel_reduce(
        tbb::blocked_range<std::int64_t>(0, array.size(), k_grain), FiniteRange{},
        [p](const tbb::blocked_range<std::int64_t>& r, FiniteRange acc)
        {
            // One task may scan several subranges in turn, so the new range is merged into acc and
            // does not replace it.
            acc.merge(finite_range(p + r.begin(), static_cast<std::size_t>(r.size())));
            return acc;
        },
        [](FiniteRange a, const FiniteRange& b)
        {
            a.merge(b);
            return a;
        });
}

// Picks the scan for the stored type. Text has no numeric range and gives the default FiniteRange,
// as an empty array does.
FiniteRange finite_range(const NdArray& array)
{
    FiniteRange range;
    switch (array.dtype())
    {
    case DType::int32:
        range = finite_range<std::int32_t>(array);
        break;
    case DType::int64:
        range = finite_range<std::int64_t>(array);
        break;
    case DType::float32:
        range = finite_range<float>(array);
        break;
    case DType::float64:
        range = finite_range<double>(array);
        break;
    case DType::text:
        break;
    }
    return range;
}

/// The store's database connection: its own, else its cursor's; none when it has neither.
const utils::dbapi::Connection* connection_of(const ProjVault& projvault)
{
    // The pointer is borrowed from the store and must not be kept after the store is gone.
    if (projvault.connect != nullptr)
    {
        return projvault.connect.get();
    }
    return projvault.cursor != nullptr ? &projvault.cursor->connection() : nullptr;
}

} // namespace

FiniteRange finite_range(std::span<const float> values) noexcept
{
    return finite_range(values.data(), values.size());
}

FiniteRange finite_range(std::span<const double> values) noexcept
{
    return finite_range(values.data(), values.size());
}

// Sets clip, mode and ticks from a range, replacing what the entry had. A range of 2 to 8 gives
// the clip {2, 8} and ticks at 2 and 8; 5 to 5 gives one tick at 5 and the waiting mode. An empty
// range, with lo above hi, counts as 0 to 0.
void default_color_scale(PropEntry& entry, const FiniteRange& range)
{
    double lo = range.lo;
    double hi = range.hi;
    if (lo > hi)
    {
        lo = hi = 0;
    }
    entry.colorClip = {lo, hi};
    // The store keeps one tick per value: equal values give one tick, and a mode that says the
    // scale waits for values that differ.
    entry.colorGradient.mode = hi > lo ? k_gradient_mode : k_gradient_mode_until_spread;
    entry.colorGradient.ticks = {{lo, {0, 0, 255, 255}}};
    if (hi > lo)
    {
        entry.colorGradient.ticks.push_back({hi, {255, 0, 0, 255}});
    }
}

// The mode itself is the marker: while it has this value, follow_values may recompute the scale;
// any other mode leaves the scale alone.
bool follows_values(const ColorGradient& gradient)
{
    return gradient.mode == k_gradient_mode_until_spread;
}

void set_user_clip(PropEntry& entry, double low, double high)
{
    ColorGradient& g = entry.colorGradient;
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    for (const ColorTick& tick : g.ticks)
    {
        first = std::min(first, tick.value);
        last = std::max(last, tick.value);
    }
    if (last > first)
    {
        for (ColorTick& tick : g.ticks)
        {
            // Each tick keeps its relative place. Ticks at 0, 5 and 10 moved to the clip 100 to
            // 200 land on 100, 150 and 200. The test above rules out a division by zero.
            tick.value = low + (tick.value - first) / (last - first) * (high - low);
        }
    }
    else
    {
        // Reached with no ticks, where first and last are still the infinities, or with ticks that
        // all share one value: there is no spread to stretch, so two new ticks are made.
        g.ticks = {{low, {0, 0, 255, 255}}, {high, {255, 0, 0, 255}}};
    }
    // Leaving the waiting mode keeps follow_values from overwriting the user's clip later. Other
    // modes that are already set stay.
    if (!g.mode || follows_values(g))
    {
        g.mode = k_gradient_mode;
    }
    entry.colorClip = {low, high};
}

DataObject::DataObject(std::string name_)
    : name(std::move(name_))
{
}

DataObject::~DataObject()
{
    // A viewer may keep a visual longer than its object lives; it must not reach back into it.
    for (const VisualMap* map : {&vs2d, &vs3d})
    {
        for (const auto& [key, vis] : *map)
        {
            // A visual whose host is by now another object keeps that host.
            if (vis != nullptr && vis->host_dob == this)
            {
                vis->host_dob = nullptr;
            }
        }
    }
}

// The object shares ownership of the store. A null pointer is accepted and leaves the object
// without one, after which vault() throws.
void DataObject::set_database(std::shared_ptr<ProjVault> projvault)
{
    projvault_ = std::move(projvault);
}

void DataObject::add_property(const std::string& prop_name, NdArray array, bool save)
{
    // The scan has to come before the array is moved into the other overload.
    const FiniteRange range = finite_range(array);
    add_property(prop_name, std::move(array), range, save);
}

// For callers that already know the range: nothing is scanned, and the range is not checked
// against the values. The entry is completed before it is assigned, so an existing property of the
// same name is replaced whole.
void DataObject::add_property(const std::string& prop_name, NdArray array, const FiniteRange& range,
                              bool save)
{
    PropEntry entry;
    default_color_scale(entry, range);
    entry.set_array(prop_array_key, std::move(array), save);
    prop[prop_name] = std::move(entry);
}

void DataObject::add_property(const std::string& prop_name, NdArray array,
                              const std::array<double, 2>& clip, const ColorGradient& gradient,
                              bool save)
{
    PropEntry entry;
    entry.colorClip = clip;
    entry.colorGradient = gradient;
    entry.set_array(prop_array_key, std::move(array), save);
    prop[prop_name] = std::move(entry);
}

// Recomputes the colour scale of a property that still waits for differing values, and returns
// true only if clip or gradient changed. Values going from all 5 to 5 through 9 set the normal
// mode, so later calls return false. An unknown name also gives false.
bool DataObject::follow_values(const std::string& prop_name)
{
    auto found = prop.find(prop_name);
    if (found == prop.end() || !follows_values(found->second.colorGradient))
    {
        return false;
    }
    PropEntry& entry = found.value();
    const std::pair before{entry.colorClip, entry.colorGradient};
    default_color_scale(entry, finite_range(entry.array(prop_array_key)));
    return before != std::pair{entry.colorClip, entry.colorGradient};
}

// Returns a copy with the steps of `more` appended, so this kind's own steps run first. Nothing is
// merged: a step present in both lists runs twice.
StoredKind StoredKind::extended(const StoredKind& more) const
{
    StoredKind out = *this;
    out.tables.insert(out.tables.end(), more.tables.begin(), more.tables.end());
    out.save.insert(out.save.end(), more.save.begin(), more.save.end());
    out.load.insert(out.load.end(), more.load.begin(), more.load.end());
    return out;
}

void DataObject::create_sqlite_tables()
{
    ProjVault& v = vault();
    for (const StoredKind::Creator create : stored_kind().tables)
    {
        (v.*create)();
    }
}

// Writes to the given store, or to the object's own when it is null, and does not change which
// store the object owns. An exception in one step skips those after it.
void DataObject::save_to_sqlite(std::shared_ptr<ProjVault> projvault, bool to_project,
                                bool to_object)
{
    logger.info("Start save object: {}", name);
    ProjVault& v = vault_or(projvault);
    for (const StoredKind::SaveStep& step : stored_kind().save)
    {
        step(*this, v, to_project, to_object);
    }
    logger.info("Done save object: {}", name);
}

void DataObject::load_from_sqlite(std::shared_ptr<ProjVault> projvault, bool save)
{
    logger.info("Start load {}", name);
    // Unlike a save, a load makes the given store the object's own, and it stays so even if a step
    // fails. This must come first: the property steps ignore the store they are passed and read
    // from vault().
    if (projvault != nullptr)
    {
        set_database(std::move(projvault));
    }
    ProjVault& v = vault();
    for (const StoredKind::LoadStep& step : stored_kind().load)
    {
        step(*this, v, save);
    }
    logger.info("Complete load {}", name);
}

namespace steps
{

void save_geom(DataObject& dob, ProjVault& v, bool /*to_project*/, bool /*to_object*/)
{
    v.save_geom(dob.name, dob.geometry_type());
}

void save_cprop(DataObject& dob, ProjVault& v, bool /*to_project*/, bool /*to_object*/)
{
    v.save_cprop(dob.name, dob.current_property);
}

void load_cprop(DataObject& dob, ProjVault& /*v*/, bool /*save*/)
{
    dob.load_from_sqlite_cprop();
}

void save_props(DataObject& dob, ProjVault& v, bool to_project, bool to_object)
{
    v.save_props(dob.name, dob.prop, dob.prop_array_key, to_project, to_object);
}

void load_props(DataObject& dob, ProjVault& /*v*/, bool save)
{
    dob.load_from_sqlite_props(save);
}

const std::vector<StoredKind::Creator>& property_tables()
{
    static const std::vector<StoredKind::Creator> tables{&ProjVault::ct_property_arrays,
                                                         &ProjVault::ct_properties,
                                                         &ProjVault::ct_color_gradient_ticks};
    return tables;
}

} // namespace steps

// Builds the new map aside and swaps it in at the end, so a refused property leaves the old ones
// in place. When the object states no required shape, the shape test is skipped.
void DataObject::load_from_sqlite_props(bool save)
{
    PropMap loaded;
    const std::optional<Shape> shape = stored_property_shape();
    for (utils::projvault::PropPack& pack : vault().load_props(name))
    {
        if (shape && pack.array.shape() != *shape)
        {
            refuse_load("property_arrays", "property '" + pack.name + "' has shape " +
                                               shape_text(pack.array.shape()) + ", the " +
                                               geometry_type() + " needs " + shape_text(*shape));
        }
        PropEntry entry;
        entry.colorClip = pack.clip;
        entry.colorGradient = std::move(pack.gradient);
        entry.set_array(prop_array_key, std::move(pack.array), save);
        loaded[pack.name] = std::move(entry);
    }
    prop = std::move(loaded);
}

void DataObject::load_from_sqlite_cprop()
{
    current_property = vault().load_cprop(name);
}

// An object without blocks needs no override; mark_changed and SavedStamps then deal with its
// properties alone.
void DataObject::for_each_block(const std::function<void(Block&)>& /*visit*/)
{
}

// Touches the stamps of the blocks and property arrays, for save_to_project to call when the
// target is not the file those stamps describe.
void DataObject::mark_changed()
{
    for_each_block(
        [](Block& block)
        {
            block.touch();
        });
    for (auto it = prop.begin(); it != prop.end(); ++it)
    {
        touch_stamps(it.value().arrayLMT, it.value().arrayLST, true);
    }
}

// Holds raw pointers to the LST stamps beside their values, and the stamps file name. Until
// restore() is called the object must live, and its blocks and property entries must stay where
// they are in memory.
SavedStamps::SavedStamps(DataObject& dob)
    : dob_(&dob)
    , file_(dob.stamps_file())
{
    dob.for_each_block(
        [this](Block& block)
        {
            saved_.emplace_back(&block.LST, block.LST);
        });
    for (auto it = dob.prop.begin(); it != dob.prop.end(); ++it)
    {
        saved_.emplace_back(&it.value().arrayLST, it.value().arrayLST);
    }
}

void SavedStamps::restore() const
{
    for (const auto& [stamp, value] : saved_)
    {
        *stamp = value;
    }
    dob_->set_stamps_file(file_);
}

void DataObject::refuse_load(const std::string& table, const std::string& reason) const
{
    const utils::dbapi::Connection* connection = connection_of(vault());
    const std::string file = connection != nullptr ? connection->path().string() : "";
    throw ValueError("cannot load " + table + " of '" + name + "' in '" + file + "': " + reason);
}

// The number of dimensions is tested before the second axis is read. Zero rows pass, and the
// numeric type is returned as stored.
NdArray DataObject::load_stored_vertexes(ProjVault& projvault) const
{
    NdArray xyz = projvault.load_vtx(name);
    if (xyz.dtype() == DType::text || xyz.ndim() != 2 || xyz.shape()[1] != 3)
    {
        refuse_load("point_vertexes", "the vertexes are " + xyz.dtype_name() + " " +
                                          shape_text(xyz.shape()) +
                                          ", not numbers of shape (N, 3)");
    }
    return xyz;
}

ProjVault& DataObject::vault() const
{
    if (projvault_ == nullptr)
    {
        throw ValueError(geometry_type() + " '" + name + "' has no project store");
    }
    return *projvault_;
}

ProjVault& DataObject::vault_or(const std::shared_ptr<ProjVault>& projvault) const
{
    return projvault != nullptr ? *projvault : vault();
}

// Works on a float64 copy, so the input keeps its values and type. With a shift of (10, 20, 5),
// the point (1, 2, 3) becomes (11, 22, 8); with flip it becomes (11, 22, -3), as z is then negated
// and its shift ignored.
NdArray moved_xyz(const NdArray& xyz, double x, double y, double z, bool flip)
{
    NdArray out = xyz.astype_copy(DType::float64);
    const auto v = out.values<double>();
    // Writing the bound as i + 2 < size also handles an empty array, where size - 2 would wrap
    // around.
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
    {
        v[i] += x;
        v[i + 1] += y;
        v[i + 2] = flip ? -v[i + 2] : v[i + 2] + z;
    }
    return out;
}

void check_new_object_name(const std::string& name, const std::string& where)
{
    if (name.find(',') != std::string::npos)
    {
        throw ValueError(where +
                         ": a name cannot hold a comma (commas separate the names in a list)");
    }
}

void check_xyz(const NdArray& xyz, const std::string& what)
{
    if (xyz.dtype() == DType::text)
    {
        throw ValueError(what + " must be numeric, not text");
    }
    if (xyz.ndim() != 2 || xyz.shape()[1] != 3)
    {
        throw ValueError(what + " must have shape (N, 3), not " + shape_text(xyz.shape()));
    }
}

// Gives a string that is equal for two stores on the same database. In-memory databases share one
// path, so the connection's serial tells them apart; file paths are made canonical, so a relative
// and an absolute spelling match.
std::string database_identity(const ProjVault& projvault)
{
    const utils::dbapi::Connection* connection = connection_of(projvault);
    if (connection == nullptr)
    {
        throw ValueError("the project store has no database");
    }
    const std::filesystem::path& path = connection->path();
    if (path.empty() || path == ":memory:")
    {
        return "memory:" + std::to_string(connection->serial());
    }
    std::error_code ec;
    // The error_code form does not throw on a file system error; the path as given is used
    // instead.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path.string() : canonical.string();
}

void save_to_project(DataObject& dob, const std::shared_ptr<ProjVault>& projvault)
{
    if (projvault == nullptr)
    {
        throw ValueError("no project store to save " + dob.name + " to");
    }
    // Taken before any stamp changes, so a store without a database throws here and leaves the
    // object as it was.
    std::string target = database_identity(*projvault);
    if (dob.stamps_file() != target)
    {
        dob.mark_changed();
    }
    // While the save runs, the stamps of the blocks already written describe `projvault` and
    // those of the others the earlier file: after a failure they describe no file, so that the
    // next project save, into either file, writes everything again.
    dob.set_stamps_file({});
    dob.save_to_sqlite(projvault, true, false);
    // Reached only when each step succeeded; from now on the stamps describe this file.
    dob.set_stamps_file(std::move(target));
}

// Writes the object to a separate file, creating the tables there first. The stamps file name is
// left alone, since it follows project saves and loads.
void save_to_object_file(DataObject& dob, const std::shared_ptr<ProjVault>& projvault)
{
    if (projvault == nullptr)
    {
        throw ValueError("no file store to save " + dob.name + " to");
    }
    // The table hook works on the object's own store: lend it the file's store meanwhile.
    const std::shared_ptr<ProjVault> own = dob.projvault();
    dob.set_database(projvault);
    try
    {
        dob.create_sqlite_tables();
    }
    catch (...)
    {
        dob.set_database(own);
        throw;
    }
    // The object's own store is back before the steps run; they get the file's store as an
    // argument.
    dob.set_database(own);
    dob.save_to_sqlite(projvault, false, true);
}

void load_from_file(DataObject& dob, const std::shared_ptr<ProjVault>& projvault, bool save)
{
    if (projvault == nullptr)
    {
        throw ValueError("no store to load " + dob.name + " from");
    }
    // Cleared first, so that a load that fails halfway leaves the stamps tied to no file, and the
    // next project save marks everything changed.
    dob.set_stamps_file({});
    dob.load_from_sqlite(projvault, save);
    dob.set_stamps_file(database_identity(*projvault));
}

} // namespace tavik::api::dataobject
