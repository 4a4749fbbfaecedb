/*
 * Builds lines from a table, from a point set or from bare coordinates. Each path fills a new line
 * in the same order: style, vertexes, properties, then the connect flags and last the segments.
 * The coordinate path wraps its array in a table and goes through the table path.
 */
#include "tavik/goline/new/new.h"

#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/utils/envars.h"

#include <vector>

namespace tavik::goline::new_::new_
{

namespace
{

// Columns side by side as one float64 (rows, columns) array.
NdArray stack_columns(const utils::dframe::DataFrame& dframe, const std::vector<std::string>& names)
{
    const std::int64_t rows = dframe.rows();
    const auto width = static_cast<std::int64_t>(names.size());
    NdArray out = NdArray::uninitialized(DType::float64, {rows, width});
    const auto dst = out.values<double>();
    for (std::int64_t c = 0; c < width; ++c)
    {
        const NdArray col = dframe.column_float64(names[static_cast<std::size_t>(c)]);
        const auto src = col.values<const double>();
        for (std::int64_t r = 0; r < rows; ++r)
        {
            // Rows lie one after another: with 3 columns, row 2 of column 1 lands at 2 * 3 + 1 =
            // 7.
            dst[static_cast<std::size_t>(r * width + c)] = src[static_cast<std::size_t>(r)];
        }
    }
    return out;
}

} // namespace

std::shared_ptr<line::Line> init_dob_from_dframe(const std::string& name,
                                                 const utils::dframe::DataFrame& dframe)
{
    // Both arrays are read before the line is made, so a missing column throws with nothing built.
    // The second holds the coordinate columns too, which is how they also become properties.
    const NdArray xyz = stack_columns(dframe, utils::envars::COORDINATE_PROPERTY_NAMES);
    const NdArray values = stack_columns(dframe, dframe.columns());
    auto dob = std::make_shared<line::Line>(name);
    dob->set_atom_style();
    dob->set_vertexes(xyz);
    dob->init_property(dframe.columns(), values);
    dob->set_connect(dob->make_connect());
    dob->set_segment(dob->make_segment());
    return dob;
}

std::shared_ptr<line::Line> from_point(const gopoint::point::Point& src,
                                       const std::string& line_name, bool is_closed)
{
    const std::int64_t n = src.n_vertexes();
    for (const auto& [name, entry] : src.prop)
    {
        const NdArray& a = entry.array("array1d");
        // Both tests are needed: a (1, n) array has n values but one row, and an (n, 2) array has
        // n rows but 2n values.
        if (a.size() != n || a.rows() != n)
        {
            throw ValueError("cannot make line " + line_name + " from " + src.name +
                             ": property '" + name + "' has " + std::to_string(a.size()) +
                             " values for " + std::to_string(n) + " vertexes");
        }
    }
    auto dob = std::make_shared<line::Line>(line_name);
    dob->set_atom_style(src.atom_style);
    dob->set_vertexes(src.vertexes.xyz.array.astype(DType::float64).copy());
    for (const auto& [name, entry] : src.prop)
    {
        // The entry is copied for its other fields, then given its own array, so that edits to the
        // line do not reach `src`.
        PropEntry own = entry;
        own.set_array("array1d", entry.array("array1d").copy());
        dob->prop[name] = std::move(own);
    }
    dob->current_property = src.current_property;
    dob->set_survey(src.survey);
    // Set before the connect flags and segments are made, so that they are made for a line already
    // marked closed.
    dob->line_style->closed = is_closed;
    dob->set_connect(dob->make_connect());
    dob->set_segment(dob->make_segment());
    return dob;
}

std::shared_ptr<line::Line> line_at(const std::string& line_name, const NdArray& xyz)
{
    const auto& names = utils::envars::COORDINATE_PROPERTY_NAMES;
    // The table takes the first three coordinate names, one for each column of `xyz`.
    utils::dframe::DataFrame table(xyz.astype(DType::float64).copy(),
                                   std::vector<std::string>(names.begin(), names.begin() + 3));
    return init_dob_from_dframe(line_name, table);
}

} // namespace tavik::goline::new_::new_
