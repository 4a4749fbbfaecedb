// The hub's object operations: depth flip, translation, line numbers, property copy and the
// property calculator.
#include "tavik/utils/sprigs.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/golabel/label.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/objedit.h"
#include "tavik/utils/propcalc.h"
#include "tavik/utils/sprigs/sprigs_p.h"

#include <map>
#include <thread>

namespace tavik::utils::sprigs
{

using detail::lookup;

namespace
{

// Gives null when the object is not a T, which the callers use as their test. A class derived from
// T matches too. The pointer is only borrowed, so the caller must keep its own handle on the
// object while using it.
template <class T>
T* as(DataObject& dob)
{
    return dynamic_cast<T*>(&dob);
}

/// Column `c` of an (N, 2) array, reshaped to `layout` (one value per vertex or grid node).
NdArray column(const NdArray& ln, std::int64_t c, const Shape& layout)
{
    // The two columns lie interleaved in flat order, so row i starts at 2 * i: for i = 3 and c = 1
    // the index is 7, the second value of the fourth row. The loop fills all n places, which is
    // why the array may start uninitialized. The layout must hold exactly n values, for example 12
    // rows for a layout of 3 by 4.
    const std::int64_t n = ln.rows();
    NdArray out = NdArray::uninitialized(DType::float64, {n});
    for (std::int64_t i = 0; i < n; ++i)
    {
        out.values<double>()[static_cast<std::size_t>(i)] = ln.value_at(2 * i + c);
    }
    return out.reshape(layout);
}

} // namespace

// Both the kind text and the C++ type must match. The text is needed because a line also passes
// the cast to Point, as the translation below relies on, and would otherwise be flipped as a point
// set.
void Dava::object_flip_depth_worker(const std::string& object_name)
{
    const auto object = lookup<DataObject>(base->object_data, object_name);
    const std::string kind = object->geometry_type();
    if (kind == "Point" && as<gopoint::point::Point>(*object))
    {
        as<gopoint::point::Point>(*object)->flip_depth();
    }
    else if (kind == "Tsurface" && as<gotsurf::surface::Tsurface>(*object))
    {
        as<gotsurf::surface::Tsurface>(*object)->flip_depth();
    }
    else if (kind == "Gsurface" && as<gogsurf::surface::Gsurface>(*object))
    {
        as<gogsurf::surface::Gsurface>(*object)->flip_gridz();
    }
    else if (kind == "Cube" && as<gocube::cube::Cube>(*object))
    {
        as<gocube::cube::Cube>(*object)->flip_depth();
    }
    else
    {
        throw NotImplementedError(""); // lines, labels and surveys are not flipped
    }
}

// Tests the C++ type alone, with no kind text, so that lines move through the Point branch. The
// object is changed in place. A type that no branch takes throws before the log line, so only
// moves that were made are logged.
void Dava::object_translate_xyz_worker(const std::string& object_name, double x, double y, double z)
{
    const auto object = lookup<DataObject>(base->object_data, object_name);
    if (auto* p = as<gopoint::point::Point>(*object))
    {
        p->translate_xyz(x, y, z); // points and lines
    }
    else if (auto* t = as<gotsurf::surface::Tsurface>(*object))
    {
        t->translate_xyz(x, y, z);
    }
    else if (auto* g = as<gogsurf::surface::Gsurface>(*object))
    {
        g->translate_xyz(x, y, z);
    }
    else if (auto* c = as<gocube::cube::Cube>(*object))
    {
        c->translate_xyz(x, y, z);
    }
    else if (auto* l = as<golabel::label::Label>(*object))
    {
        l->translate_xyz(x, y, z);
    }
    else
    {
        throw NotImplementedError("");
    }
    logger::logger.info("Moved '{}' by x {}, y {}, z {}", object_name, format_readable(x),
                        format_readable(y), format_readable(z));
}

// Computes a two-column array with one row per vertex or grid node, then stores column 0 under
// pi_name and column 1 under pj_name. Cubes and labels match no branch and end in
// NotImplementedError before a property is made.
void Dava::calc_line_numbers_worker(const std::string& object_name, const std::string& pi_name,
                                    const std::string& pj_name)
{
    const auto object = lookup<DataObject>(base->object_data, object_name);
    // The calculations below take no survey argument, so the object must have its survey by then.
    // One that has none gets the hub's and keeps it after the call; one that has its own is left
    // alone.
    if (!object->survey)
    {
        object->set_survey(base->survey);
    }
    NdArray ln;
    if (auto* p = as<gopoint::point::Point>(*object))
    {
        ln = p->calc_line_numbers();
    }
    else if (auto* t = as<gotsurf::surface::Tsurface>(*object))
    {
        ln = t->calc_line_numbers();
    }
    else if (auto* g = as<gogsurf::surface::Gsurface>(*object))
    {
        ln = g->calc_line_numbers();
    }
    else
    {
        throw NotImplementedError("");
    }
    // The flat columns must take the shape that the object's properties have, which for a grid is
    // not one-dimensional.
    const Shape layout = objedit::property_layout(*object);
    base->create_property(object_name, pi_name, column(ln, 0, layout));
    base->create_property(object_name, pj_name, column(ln, 1, layout));
    logger::logger.info("Made line numbers of '{}': properties '{}' and '{}', {} values each",
                        object_name, pi_name, pj_name, ln.shape()[0]);
}

// The values are written into the target first and the tree is told afterwards, so an exception
// from the copy leaves the tree without an entry for a property that was not made.
void Dava::copy_property(const std::string& from_object, const std::string& from_prop,
                         const std::string& to_object, const std::string& to_prop)
{
    const auto src = lookup<DataObject>(base->object_data, from_object);
    const auto dst = lookup<DataObject>(base->object_data, to_object);
    objedit::copy_property(*src, from_prop, *dst, to_prop);
    base->add_object_property(*dst, to_prop);
}

// Finds out what a script changed by comparing time stamps: it notes the stamp of each property,
// runs the script on the object's own properties, then looks for stamps that are new or different.
void Dava::property_operation(const std::string& object_name, const std::string& script)
{
    const auto target = lookup<DataObject>(base->object_data, object_name);
    // The hub's dob stays set to this object after the call.
    dob = target;
    // hardware_concurrency may return 0 when the count is unknown; the calculator is then given 1.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The stamps are copied by value, because the run changes the entries themselves.
    std::map<std::string, Stamp> before;
    for (const auto& [name, entry] : target->prop)
    {
        before[name] = entry.arrayLMT;
    }
    // The script runs once, when the loop evaluates its range, even if no name comes back to warn
    // about.
    for (const std::string& name :
         propcalc::run(target->prop, target->prop_array_key, script, cores))
    {
        logger::logger.warning("Property calculator: '{}' is not a property of {}: nothing is "
                               "stored for it",
                               name, object_name);
    }
    std::string changed;
    for (const auto& [name, entry] : target->prop)
    {
        // A name missing from the snapshot was made by the script and counts as changed. With a at
        // its old stamp, b at a later one and c new, the text names b and c.
        const auto was = before.find(name);
        if (was == before.end() || was->second != entry.arrayLMT)
        {
            changed += (changed.empty() ? "'" : ", '") + name + "'";
        }
    }
    // The calculator writes arrays only: a colour scale that waited for values that differ
    // (a new property's) takes them now, any other stays.
    for (const auto& [name, stamp] : before)
    {
        // Walking the snapshot leaves out properties that this run added, and a name that the run
        // took away is skipped by the null check on find's result.
        const auto now = target->prop.find(name);
        if (now != target->prop.end() && now->second.arrayLMT != stamp)
        {
            target->follow_values(name);
        }
    }
    logger::logger.info("Property calculator on '{}': {}", object_name,
                        changed.empty() ? std::string("no property changed") : "wrote " + changed);
}

void Dava::set_prefs_size(const QSize& size)
{
    prefs_dialog_size = size;
}

void Dava::preference_page_changed(int index)
{
    prefs_index = index;
}

void Dava::turn_on_color_bar(const std::shared_ptr<DataObject>& /*dob*/)
{
    throw NotImplementedError("turn_on_color_bar");
}

void Dava::turn_off_color_bar(const std::shared_ptr<DataObject>& /*dob*/)
{
    throw NotImplementedError("turn_off_color_bar");
}

} // namespace tavik::utils::sprigs
