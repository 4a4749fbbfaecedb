/*
 * Works out, for a data object handed over as its base type, what arrays it carries, and uses that
 * to copy properties and to redraw the target lines. The kind is found by trying casts in turn,
 * except where a copy tests the source's kind name. A property copy asks the layout function about
 * the destination before it adds anything. Target lines take two calls: the first turns line
 * numbers into map vertexes, the second puts these into an existing line and rebuilds what depends
 * on them.
 */
#include "tavik/utils/objedit.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/goline/line.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/golabel/label.h"
#include "tavik/utils/convert_grid.h"
#include "tavik/utils/logger.h"

namespace tavik::utils::objedit
{

// Returns a reference into the object, not a copy, so it must not outlive the object. Lines have
// no branch of their own and are served through the cast to Point.
const NdArray& vertex_xyz(const DataObject& dob)
{
    if (const auto* p = dynamic_cast<const gopoint::point::Point*>(&dob))
    {
        return p->vertexes.xyz.array;
    }
    if (const auto* t = dynamic_cast<const gotsurf::surface::Tsurface*>(&dob))
    {
        return t->vertexes.xyz.array;
    }
    if (const auto* l = dynamic_cast<const golabel::label::Label*>(&dob))
    {
        return l->vertexes.xyz.array;
    }
    throw TypeError("object '" + dob.name + "' is a " + dob.geometry_type() +
                    ", which has no vertexes");
}

Shape property_layout(const DataObject& dob)
{
    if (const auto* p = dynamic_cast<const gopoint::point::Point*>(&dob))
    {
        return {p->n_vertexes()};
    }
    if (const auto* t = dynamic_cast<const gotsurf::surface::Tsurface*>(&dob))
    {
        return {t->vertexes.xyz.array.rows()};
    }
    if (const auto* l = dynamic_cast<const golabel::label::Label*>(&dob))
    {
        return {l->vertexes.xyz.array.rows()};
    }
    if (const auto* g = dynamic_cast<const gogsurf::surface::Gsurface*>(&dob))
    {
        return {g->dict_sidx.IL_AMNT, g->dict_sidx.XL_AMNT};
    }
    if (const auto* c = dynamic_cast<const gocube::cube::Cube*>(&dob))
    {
        // The counts of a cube are truncated to whole numbers because a shape holds integers:
        // 101.0 gives 101.
        return {trunc_to_int64(c->dict_vidx.IL_AMNT), trunc_to_int64(c->dict_vidx.XL_AMNT),
                trunc_to_int64(c->dict_vidx.DP_AMNT)};
    }
    throw NotImplementedError("");
}

void copy_property(const DataObject& src, const std::string& from_prop, DataObject& dst,
                   const std::string& to_prop)
{
    const std::string kind = src.geometry_type();
    if (kind != "Point" && kind != "Line" && kind != "Tsurface" && kind != "Gsurface" &&
        kind != "Cube")
    {
        throw NotImplementedError("");
    }
    const auto it = src.prop.find(from_prop);
    if (it == src.prop.end())
    {
        throw KeyError(from_prop);
    }
    const NdArray& array = it->second.array(src.prop_array_key);
    const Shape layout = property_layout(dst);
    // The shapes must be equal, not just hold as many values: an array of shape (600,) does not
    // fit a (20, 30) surface.
    if (array.shape() != layout)
    {
        throw ValueError("cannot copy property '" + from_prop + "' of " + src.name + " to " +
                         dst.name + ": its array of shape " + shape_text(array.shape()) +
                         " does not fit the layout " + shape_text(layout) + " of " + dst.name);
    }
    dst.add_property(to_prop, array.copy(), it->second.colorClip, it->second.colorGradient);
}

NdArray target_line_xyz(const NdArray& points,
                        const std::shared_ptr<gosurvey::survey::Survey>& survey)
{
    if (!survey)
    {
        throw ValueError("cannot draw target lines: the project has no survey");
    }
    // The number of dimensions is tested before the second extent is read, so a one-dimensional
    // array ends in the ValueError instead of an access past its shape.
    if (points.dtype() == DType::text || points.ndim() != 2 || points.shape()[1] != 2)
    {
        throw ValueError("target points must be numeric (inline, crossline) rows, not " +
                         shape_text(points.shape()));
    }
    const DictSgmt& geometry = survey->geometry();
    const convert_grid::SurveyStep& step = survey->step();
    const NdArray xy = convert_grid::ln2xy(points.astype(DType::float64), geometry, step);
    const std::int64_t n = points.rows();
    NdArray xyz = NdArray::zeros(DType::float64, {n, 3});
    const auto v = xyz.values<double>();
    for (std::int64_t i = 0; i < n; ++i)
    {
        // Rows of two become rows of three: row 2 is read from flat places 4 and 5 and written to
        // 6 and 7, while place 8 keeps the zero it was created with.
        v[static_cast<std::size_t>(3 * i)] = xy.value_at(2 * i);
        v[static_cast<std::size_t>(3 * i + 1)] = xy.value_at(2 * i + 1);
    }
    return xyz;
}

void update_target_line(DataObject& dob, const NdArray& xyz)
{
    auto* line = dynamic_cast<goline::line::Line*>(&dob);
    if (line == nullptr)
    {
        throw ValueError("the object " + dob.name + " is a " + dob.geometry_type() +
                         ", not a line");
    }
    line->set_vertexes(xyz);
    // Properties that no longer have one value per vertex would break the closing below and
    // every later save; the coordinate properties follow the vertexes, others of the old
    // length go.
    line->sync_coordinate_properties();
    // Names are collected first and erased afterwards, because erasing from the map inside the
    // loop would invalidate the iterator the loop stands on.
    std::vector<std::string> stale;
    for (const auto& [name, entry] : line->prop)
    {
        // A property without a one-dimensional array counts as stale too. When a line goes from 10
        // vertexes to 6, a property still holding 10 values is dropped.
        if (!entry.array1d || entry.array1d->size() != line->n_vertexes())
        {
            stale.push_back(name);
        }
    }
    for (const std::string& name : stale)
    {
        logger::logger.warning("Property {} of {} no longer fits its vertexes and is dropped", name,
                               line->name);
        line->prop.erase(name);
    }
    // The flags are set before the segments are made, and the visuals are updated last, when
    // vertexes, flags and segments agree again.
    line->set_connect(line->make_connect());
    line->set_segment(line->make_segment());
    line->update_vs2d();
    line->update_vs3d();
}

} // namespace tavik::utils::objedit
