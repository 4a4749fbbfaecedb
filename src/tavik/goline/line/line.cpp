/*
 * Derives a polyline's connection flags and segment pairs from its vertexes, and moves its style
 * and flags to and from the project store. The data goes one way: make_connect may first close the
 * line, which lengthens vertexes and properties, and returns flags for the result; make_segment
 * turns the stored flags into index pairs. Neither stores what it returns, so a caller passes the
 * results to set_connect and set_segment, in that order. After a change of vertexes both steps
 * have to run again, or the pairs describe the old shape.
 */
#include "tavik/goline/line.h"

#include "tavik/core/error.h"
#include "tavik/utils/projvault.h"

#include <vector>

namespace tavik::goline::line
{

namespace
{

// The array with a copy of its first row appended.
NdArray with_first_row_appended(const NdArray& array)
{
    return concatenate({array, array.slice_rows(0, 1)});
}

// Compares the two rows exactly, with no tolerance, by flat index: with 4 rows of 3 columns the
// last row starts at 9, so values 0, 1, 2 are held against 9, 10, 11. The array needs at least one
// row; make_connect asks only beyond two vertexes.
bool first_differs_from_last(const NdArray& xyz)
{
    const std::int64_t columns = xyz.shape()[1];
    const std::int64_t last = (xyz.shape()[0] - 1) * columns;
    for (std::int64_t c = 0; c < columns; ++c)
    {
        if (xyz.value_at(c) != xyz.value_at(last + c))
        {
            return true;
        }
    }
    return false;
}

} // namespace

Line::Line(std::string name_, std::optional<NdArray> connect)
    : Point(std::move(name_))
{
    if (connect)
    {
        set_connect(std::move(connect));
    }
    set_line_style();
}

void Line::set_line_style(std::shared_ptr<LineStyle> style, bool update_plots)
{
    // Without a style the line gets its own copy of the default, so later changes to it leave
    // LINE_STYLE as it is.
    line_style = style != nullptr ? std::move(style)
                                  : std::make_shared<LineStyle>(utils::plotting::LINE_STYLE);
    if (update_plots)
    {
        update_style_vs();
    }
}

std::array<double, 5> Line::get_tuple_line(const LineStyle& style)
{
    if (style.colorRGB.size() != 3)
    {
        throw ValueError("colorRGB needs 3 components (r, g, b), not " +
                         std::to_string(style.colorRGB.size()));
    }
    return {style.width, style.colorRGB[0], style.colorRGB[1], style.colorRGB[2], style.opacity};
}

NdArray Line::make_connect()
{
    const bool closed = style().closed;
    if (closed && n_vertexes() > 2 && first_differs_from_last(vertexes.xyz.array))
    {
        // The closing vertex changes the stored arrays: stamping them keeps a project save
        // from writing the longer connection flags next to the shorter vertex array it skipped.
        vertexes.xyz.set(with_first_row_appended(vertexes.xyz.array));
        // Every property grows by one row too, so that its values still match the vertexes one to
        // one.
        for (auto it = prop.begin(); it != prop.end(); ++it)
        {
            PropEntry& entry = it.value();
            entry.set_array("array1d", with_first_row_appended(entry.array("array1d")));
        }
    }
    // Counted after the closing, so an open square of 4 points gives 5 flags. The last flag is 1
    // as well, but make_segment stops one vertex earlier and does not read it.
    const std::int64_t n = vertexes.xyz.array.rows();
    return NdArray::from_values(std::vector<double>(static_cast<std::size_t>(n), 1.0));
}

NdArray Line::make_segment() const
{
    if (!vertexes.connect)
    {
        throw KeyError("connect");
    }
    const NdArray& flags = vertexes.connect->array;
    const std::int64_t n = n_vertexes();
    std::vector<std::int32_t> pairs;
    // The last vertex has no successor, so n vertexes need n − 1 flags. With 4 vertexes and the
    // flags 1, 0, 1 the list becomes 0, 1, 2, 3, which is shaped into the rows (0, 1) and (2, 3).
    for (std::int64_t i = 0; i + 1 < n; ++i)
    {
        if (i >= flags.size())
        {
            throw IndexError("index " + std::to_string(i) +
                             " is out of bounds for axis 0 with size " +
                             std::to_string(flags.size()));
        }
        if (flags.value_at(i) != 0)
        {
            pairs.push_back(static_cast<std::int32_t>(i));
            pairs.push_back(static_cast<std::int32_t>(i + 1));
        }
    }
    const auto m = static_cast<std::int64_t>(pairs.size() / 2);
    return NdArray::from_values(pairs, {m, 2});
}

void Line::set_connect(std::optional<NdArray> connect, bool save)
{
    NdArray value = connect ? std::move(*connect) : NdArray::from_values<double>({1, 1});
    if (!vertexes.connect)
    {
        vertexes.connect.emplace();
    }
    vertexes.connect->set(std::move(value), save);
}

void Line::set_segment(std::optional<NdArray> segment, bool save)
{
    NdArray value =
        segment ? std::move(*segment) : NdArray::from_values<std::int64_t>({0, 1}, {1, 2});
    if (!vertexes.segment)
    {
        vertexes.segment.emplace();
    }
    vertexes.segment->set(std::move(value), save);
}

const api::dataobject::StoredKind& Line::stored_kind() const
{
    namespace steps = api::dataobject::steps;
    // Built once, on the first call, and shared by all lines: the steps capture nothing and get
    // their line as an argument.
    static const api::dataobject::StoredKind kind =
        point_kind().extended({{&ProjVault::ct_line_style, &ProjVault::ct_line_connection},
                               {steps::save<Line>(
                                    [](Line& l, ProjVault& v, bool, bool)
                                    {
                                        v.save_lsty(l.name, l.style());
                                    }),
                                steps::save<Line>(
                                    [](Line& l, ProjVault& v, bool to_project, bool to_object)
                                    {
                                        v.save_lcon(l.name, l.vertexes, to_project, to_object);
                                    })},
                               {steps::load<Line>(
                                    [](Line& l, ProjVault&, bool)
                                    {
                                        l.load_from_sqlite_lsty();
                                    }),
                                steps::load<Line>(
                                    [](Line& l, ProjVault&, bool save)
                                    {
                                        l.load_from_sqlite_lcon(save);
                                    })}});
    return kind;
}

void Line::load_from_sqlite_lcon(bool save)
{
    NdArray flags = vault().load_lcon(name);
    // make_segment reads the flags as numbers by a single index, so text or another number of axes
    // is refused here.
    if (flags.dtype() == DType::text || flags.ndim() != 1)
    {
        refuse_load("line_connection", "the connection flags are " + flags.dtype_name() + " " +
                                           shape_text(flags.shape()) +
                                           ", expected numbers on one axis");
    }
    set_connect(std::move(flags), save);
}

const LineStyle& Line::style() const
{
    if (line_style == nullptr)
    {
        throw ValueError("Line '" + name + "' has no line style");
    }
    return *line_style;
}

void Line::load_from_sqlite_lsty()
{
    set_line_style(std::make_shared<LineStyle>(vault().load_lsty(name)), false);
}

} // namespace tavik::goline::line
