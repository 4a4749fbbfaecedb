// The hub's point operations: fault separation, merging, point sets from surfaces, properties,
// coordinates and random numbers, clipping and cropping in place, cross plot and text export.
#include "tavik/utils/sprigs.h"

#include "tavik/core/error.h"
#include "tavik/gopoint/new/new.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/nearfault.h"
#include "tavik/utils/objedit.h"
#include "tavik/utils/sprigs/sprigs_p.h"
#include "tavik/widgets/formkit.h"

#include <algorithm>

namespace tavik::utils::sprigs
{

using detail::chosen;
using detail::clamp_to_int;
using detail::lookup;
using gopoint::point::Point;
using logger::logger;
using widgets::formkit::check_free_name;
namespace pnew = gopoint::new_::new_;

namespace
{

/// Throws ValueError unless every property of `dob` holds one value per vertex.
void check_per_vertex(const DataObject& dob, std::int64_t n)
{
    for (const auto& [name, entry] : dob.prop)
    {
        const NdArray& a = entry.array(dob.prop_array_key);
        // Both tests are needed. With 6 vertexes, a 2 by 3 array has 6 values but only 2 rows, and
        // a 6 by 3 array has 6 rows but 18 values; both are refused. An object with no vertexes
        // passes when its arrays are empty too.
        if (a.size() != n || a.rows() != n)
        {
            throw ValueError("property '" + name + "' of " + dob.name + " has " +
                             std::to_string(a.size()) + " values for " + std::to_string(n) +
                             " vertexes");
        }
    }
}

/// The point set `name` of `registry` as an export is to write it, detached on the GUI thread:
/// its own handle of the vertexes and its own copies of the arrays of `props`, so that edits made
/// on the GUI thread while the export runs (new arrays, or values written in place as the
/// calculator does) never reach the worker. Without a point set of that name, what the registry
/// holds under it, if anything: the worker's lookup then fails on its thread.
ObjectData detached_points(const ObjectData& registry, const std::string& name,
                           const std::vector<std::string>& props)
{
    // A plain find instead of `lookup`, so that a missing name does not throw here on the calling
    // thread.
    const auto found = registry.find(name);
    const auto* point =
        found == registry.end() ? nullptr : dynamic_cast<const Point*>(found->second.get());
    ObjectData out;
    if (point == nullptr)
    {
        if (found != registry.end())
        {
            out.insert(*found);
        }
        return out;
    }
    auto copy = std::make_shared<Point>(point->name);
    copy->vertexes.xyz.array = point->vertexes.xyz.array; // replaced, never written in place
    // Entries are read through this key, so the copy must carry the same one for `array()` to pick
    // the same array as in the original.
    copy->prop_array_key = point->prop_array_key;
    for (const std::string& p : props)
    {
        const auto it = point->prop.find(p);
        // A name the point set lacks is left out here, and `write_ascii` meets the gap on the
        // worker. A name listed twice is copied only once.
        if (it == point->prop.end() || copy->prop.contains(p))
        {
            continue;
        }
        // Copying the entry brings its other fields along but may still share the values, so
        // `array1d` is then replaced by a deep copy. An entry without that array stays without it.
        PropEntry own = it->second;
        if (own.array1d)
        {
            own.array1d = own.array1d->copy();
        }
        copy->prop[p] = std::move(own);
    }
    // Stored under the requested name because `export_ascii` looks the set up again by that name.
    out.insert({name, copy});
    return out;
}

// Works on whatever registry it is given: the one-entry map from `detached_points` when run on a
// worker thread, or the hub's own registry when called through `point_export_ascii_worker`.
void export_ascii(const ObjectData& registry, const std::string& fn, const std::string& object_name,
                  const std::vector<std::string>& props, const std::vector<int>& formats,
                  const std::string& delimiter, bool headers)
{
    const auto point = lookup<Point>(registry, object_name);
    point->write_ascii(fn, props, formats, delimiter, headers);
    logger.info("Exported point set '{}' to {}: {} vertexes", object_name, fn,
                point->vertexes.xyz.array.rows());
}

// The point set a clip or crop edits in place. A line is refused: keeping some of its vertexes
// would leave its connection flags and segments describing vertexes it no longer has.
std::shared_ptr<Point> point_to_edit(const ObjectData& registry, const std::string& name)
{
    auto point = chosen<Point>(registry, name, "Input Point");
    // The cast to Point is not enough to rule out a line, since other geometries pass it as well;
    // the geometry type decides.
    if (point->geometry_type() != "Point")
    {
        throw ValueError("'" + name + "' is a " + point->geometry_type() +
                         ": only a point set can be clipped in place; choose a point set for "
                         "'Input Point'");
    }
    return point;
}

// Logs what a command that makes a point set made.
void log_new_points(const Point& made, const std::string& from)
{
    logger.info("Made point set '{}' from {}: {} vertexes, {} properties", made.name, from,
                made.vertexes.xyz.array.rows(), made.prop.size());
}

} // namespace

// Stacks the vertexes of all named objects into one array, in the order `chosen_all` returns them.
// Any object with vertexes can serve as a fault, and the conversion to float64 gives `concatenate`
// parts of one type.
NdArray Dava::get_fault_vertexes(const std::string& fault_names)
{
    std::vector<NdArray> parts;
    for (const auto& fault :
         detail::chosen_all<DataObject>(base->object_data, fault_names, "Faults"))
    {
        parts.push_back(objedit::vertex_xyz(*fault).astype(DType::float64));
    }
    return concatenate(parts);
}

// Makes a new point set from the vertexes near the faults ("keep") or from all the others
// ("remove"). Names and method are checked first, so that a wrong entry fails before the distance
// search. The search yields indexes, these become a mask over all vertexes, and the mask is
// applied to a full copy of the input, which itself stays unchanged.
void Dava::point_separate_near_fault_worker(const std::string& point_name,
                                            const std::string& fault_names,
                                            const std::string& object_name,
                                            const std::string& method, double distance,
                                            std::int64_t nthread)
{
    const auto point = chosen<Point>(base->object_data, point_name, "Input Point");
    // Called only for its check, before any array is converted; the faults are fetched again by
    // `get_fault_vertexes`.
    detail::chosen_all<DataObject>(base->object_data, fault_names, "Faults");
    check_free_name(base->object_data, object_name, "Output Point");
    const bool keep = method == "keep";
    if (!keep && method != "remove")
    {
        throw ValueError("Unknown value");
    }
    const NdArray horizon_vertexes = point->vertexes.xyz.array.astype(DType::float64);
    const std::int64_t n = horizon_vertexes.rows();
    const NdArray fault_vertexes = get_fault_vertexes(fault_names);
    logger.info("Number of threads to run: {}", nthread);
    check_threads(nthread);
    // A named object, so that it lives until the function returns or throws; a temporary would be
    // gone at the end of this statement.
    const detail::ProgressEnd bar_ends(*this);
    const Progress bar = progress_bar();
    // Adapts the search's 64-bit progress values to the bar, which takes int, by clamping them.
    // The callbacks hold `bar` by reference, which is valid because the search ends before `bar`
    // goes out of scope.
    const nearfault::Progress progress{[&bar](std::int64_t low, std::int64_t high)
                                       {
                                           // Without a main window `progress_bar` returns empty
                                           // functions, and calling one would throw.
                                           if (bar.set_range)
                                           {
                                               bar.set_range(clamp_to_int(low), clamp_to_int(high));
                                           }
                                       },
                                       [&bar](std::int64_t value)
                                       {
                                           if (bar.set_value)
                                           {
                                               bar.set_value(clamp_to_int(value));
                                           }
                                       }};
    const std::vector<std::int64_t> sepIndexes =
        nthread == 1
            ? nearfault::separate_serial(horizon_vertexes, fault_vertexes, distance, progress)
            : nearfault::separate_parallel(horizon_vertexes, fault_vertexes, distance, nthread,
                                           progress);
    logger.info("Number of vertexes separated: {}", sepIndexes.size());
    // The mask starts as the answer for vertexes away from the faults, and the loop flips the near
    // ones. With 5 vertexes and near indexes 1 and 3, "keep" gives 0 1 0 1 0 and "remove" gives 1
    // 0 1 0 1. An index that came twice would do no harm, as the same value is written again.
    std::vector<bool> mask(static_cast<std::size_t>(n), !keep);
    for (const std::int64_t i : sepIndexes)
    {
        mask[static_cast<std::size_t>(i)] = keep;
    }
    const auto kept = std::count(mask.begin(), mask.end(), true);
    logger.info("Before, number of vertexes: {}", n);
    logger.info("After, number of vertexes: {}", kept);
    // The mask has one entry per vertex, so it can only be applied to properties that line up with
    // the vertexes one to one.
    check_per_vertex(*point, n);
    auto made = pnew::from_data_array(horizon_vertexes, object_name);
    for (const auto& [name, entry] : point->prop)
    {
        // A copy, so that later in-place edits of the input's values do not show up in the new
        // point set, or the other way round.
        made->add_property(name, entry.array(point->prop_array_key).copy());
    }
    // Applied last, when vertexes and properties are all attached at their full length n, which is
    // also the length of the mask.
    made->keep_vertexes(mask);
    Q_EMIT base->sigDataObjectLoaded(made);
    log_new_points(*made, "'" + point_name + "' near faults " + fault_names);
}

// Appends the vertexes of the inputs one after the other. Properties are not carried over, and no
// step here merges equal vertexes, so a vertex found in two inputs appears twice.
void Dava::point_ptsunion_worker(const std::string& inputNames, const std::string& object_name)
{
    const auto inputs =
        detail::chosen_all<DataObject>(base->object_data, inputNames, "Input Points");
    check_free_name(base->object_data, object_name, "Output Point");
    std::vector<NdArray> parts;
    for (const auto& input : inputs)
    {
        parts.push_back(objedit::vertex_xyz(*input).astype(DType::float64));
    }
    auto made = pnew::from_data_array(concatenate(parts), object_name);
    Q_EMIT base->sigDataObjectLoaded(made);
    log_new_points(*made, std::to_string(inputs.size()) + " objects (" + inputNames + ")");
}

void Dava::point_new_from_surf_worker(const std::string& surf_name, const std::string& object_name)
{
    const auto surf = chosen<DataObject>(base->object_data, surf_name, "Input surface");
    check_free_name(base->object_data, object_name, "Output Point");
    const NdArray& xyz = objedit::vertex_xyz(*surf);
    // Checked before anything is built: a surface whose properties do not hold one value per
    // vertex is refused as a whole.
    check_per_vertex(*surf, xyz.rows());
    auto made = pnew::from_data_array(xyz, object_name);
    for (const auto& [name, entry] : surf->prop)
    {
        made->add_property(name, entry.array(surf->prop_array_key).copy());
    }
    Q_EMIT base->sigDataObjectLoaded(made);
    log_new_points(*made, "'" + surf_name + "'");
}

void Dava::point_clip_by_prop_range_worker(const std::string& point_name,
                                           const std::string& prop_name, double vmin, double vmax)
{
    const auto point = point_to_edit(base->object_data, point_name);
    // Taken before the clip, which replaces the vertexes in place and so loses the old count
    // needed for the log.
    const std::int64_t before = point->vertexes.xyz.array.rows();
    point->clip_by_prop_range(prop_name, vmin, vmax);
    logger.info("Clipped point set '{}' by '{}' from {} to {}: kept {} of {} vertexes", point_name,
                prop_name, vmin, vmax, point->vertexes.xyz.array.rows(), before);
}

void Dava::point_fenceclip_worker(const std::string& point_name, const std::string& line_name)
{
    const auto point = point_to_edit(base->object_data, point_name);
    const NdArray xyz =
        objedit::vertex_xyz(*chosen<DataObject>(base->object_data, line_name, "Polygon"))
            .astype(DType::float64);
    const std::int64_t before = point->vertexes.xyz.array.rows();
    // The fence is used in plan view only, so z is dropped. Rows are packed: vertex 2 is read from
    // in[6] and in[7] and written to out[4] and out[5]. The loop fills every element, which is why
    // the array may start uninitialized.
    NdArray polygon = NdArray::uninitialized(DType::float64, {xyz.rows(), 2});
    const auto in = xyz.values<const double>();
    const auto out = polygon.values<double>();
    for (std::size_t i = 0; i < static_cast<std::size_t>(xyz.rows()); ++i)
    {
        out[2 * i] = in[3 * i];
        out[2 * i + 1] = in[3 * i + 1];
    }
    point->fenceclip(polygon);
    logger.info("Cropped point set '{}' to the outline of '{}': kept {} of {} vertexes", point_name,
                line_name, point->vertexes.xyz.array.rows(), before);
}

// Unlike the clip by range, this leaves the input as it is and announces a new object.
void Dava::point_subset_from_prop_range_worker(const std::string& point_name,
                                               const std::string& object_name,
                                               const std::string& prop_name, double vmin,
                                               double vmax)
{
    const auto point = chosen<Point>(base->object_data, point_name, "Input Point");
    check_free_name(base->object_data, object_name, "Output Point");
    auto made = pnew::subset_from_prop_range(*point, prop_name, vmin, vmax);
    // Set before the signal, so that receivers see the chosen name.
    made->name = object_name;
    Q_EMIT base->sigDataObjectLoaded(made);
    log_new_points(*made, "'" + point_name + "' by '" + prop_name + "'");
}

// Turns three properties of an object into the x, y and z of new vertexes. The object's own
// vertexes are not used, so the properties need only agree in length with each other.
void Dava::point_new_xyz_worker(const std::string& point_name, const std::string& px_name,
                                const std::string& py_name, const std::string& pz_name,
                                const std::string& object_name)
{
    const auto point = chosen<DataObject>(base->object_data, point_name, "Input Point");
    check_free_name(base->object_data, object_name, "Output Point");
    std::vector<NdArray> columns;
    for (const std::string* name : {&px_name, &py_name, &pz_name})
    {
        const auto it = point->prop.find(*name);
        if (it == point->prop.end())
        {
            throw KeyError(*name);
        }
        columns.push_back(it->second.array(point->prop_array_key).astype(DType::float64));
    }
    const std::int64_t n = columns[0].size();
    if (columns[1].size() != n || columns[2].size() != n)
    {
        throw ValueError("properties " + px_name + ", " + py_name + " and " + pz_name +
                         " differ in length");
    }
    NdArray xyz = NdArray::uninitialized(DType::float64, {n, 3});
    const auto out = xyz.values<double>();
    for (std::size_t c = 0; c < 3; ++c)
    {
        const auto in = columns[c].values<const double>();
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        {
            // Interleaves the columns into rows of x, y, z: the y value (c = 1) of vertex 2 goes
            // to out[7].
            out[3 * i + c] = in[i];
        }
    }
    auto made = pnew::from_data_array(xyz, std::vector<std::string>{px_name, py_name, pz_name},
                                      object_name);
    Q_EMIT base->sigDataObjectLoaded(made);
    log_new_points(*made, "properties of '" + point_name + "'");
}

void Dava::point_new_from_coord_worker(const CoordinatePayload& payload)
{
    // Checked first, so that a name already taken costs no conversion of coordinates.
    check_free_name(base->object_data, payload.object_name, "Output Point");
    auto made = pnew::from_coordinate(payload.object_name, payload.coords,
                                      payload.line_numbers ? pnew::CoordinateKind::ilxlz
                                                           : pnew::CoordinateKind::xyz,
                                      base->survey);
    Q_EMIT base->sigDataObjectLoaded(made);
    log_new_points(*made, "typed coordinates");
}

void Dava::point_new_from_random_worker(const RandomPayload& p)
{
    check_free_name(base->object_data, p.object_name, "Output Point");
    auto made = pnew::from_random_numbers(p.object_name, p.count, p.xmin, p.xmax, p.ymin, p.ymax,
                                          p.zmin, p.zmax, p.seed);
    Q_EMIT base->sigDataObjectLoaded(made);
    log_new_points(*made, "random numbers");
}

void Dava::point_cross_plot_worker(const std::string& point_name, const std::string& px_name,
                                   const std::string& py_name)
{
    const auto point = lookup<Point>(base->object_data, point_name);
    NdArray x;
    NdArray y;
    // Pairs each name with the array it fills. Both properties are found before the point set is
    // touched, so an unknown name leaves its plot settings as they were.
    for (auto [name, out] : {std::pair{&px_name, &x}, std::pair{&py_name, &y}})
    {
        const auto it = point->prop.find(*name);
        if (it == point->prop.end())
        {
            throw KeyError(*name);
        }
        *out = it->second.array(point->prop_array_key).copy();
    }
    point->set_xplot_prop(px_name, py_name);
    point->pg2d->setData(x, y);
}

void Dava::point_export_ascii_manager(const AsciiPayload& p)
{
    // The result is dropped; the call is here so that a bad choice is reported at once, before a
    // worker starts.
    chosen<Point>(base->object_data, p.object_name, "Input Point");
    widgets::formkit::check_filled(p.fn, "File name");
    // The copy is made while the lambda is being built, thus before the thread starts. The
    // registry handed to the worker is ignored because `registry_snapshot` detaches only cubes and
    // shares every other object, so a point set found there could still change during the export.
    start_worker("point_export_ascii_worker",
                 [p, points = detached_points(base->object_data, p.object_name, p.props)](
                     const ObjectData& /*registry*/)
                 {
                     export_ascii(points, p.fn, p.object_name, p.props, p.formats, p.delimiter,
                                  p.headers);
                 });
}

void Dava::point_export_ascii_worker(const std::string& fn, const std::string& object_name,
                                     const std::vector<std::string>& props,
                                     const std::vector<int>& formats, const std::string& delimiter,
                                     bool headers)
{
    // Reads the hub's registry directly on the calling thread, without a detached copy.
    export_ascii(base->object_data, fn, object_name, props, formats, delimiter, headers);
}

} // namespace tavik::utils::sprigs
