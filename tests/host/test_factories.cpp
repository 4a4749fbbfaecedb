/*
 * Checks a table of named columns and the factories that build line and label objects from such
 * tables or from a bare vertex array. Coordinates are taken from columns by name, converted to
 * float64 and gathered into one xyz array with a row per vertex, while the remaining data becomes
 * properties or label texts. Input that lacks a column, has the wrong shape or holds text where a
 * number is needed must end in an exception.
 */
#include "tavik/gogsurf/cut.h"
#include "tavik/golabel/label.h"
#include "tavik/golabel/new/new.h"
#include "tavik/goline/line.h"
#include "tavik/goline/new/new.h"
#include "tavik/utils/dframe.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using tavik::utils::dframe::DataFrame;

TEST(DataFrameTest, ColumnsAreNamedAndReadAsNumbers)
{
    // Values fill the table row by row, giving the rows (1.5, a) and (-2, b), so column L reads a,
    // b.
    const DataFrame t(NdArray::from_texts({"1.5", "a", "-2", "b"}).reshape({2, 2}), {"X", "L"});
    EXPECT_EQ(t.rows(), 2);
    const NdArray l = t.column("L");
    EXPECT_EQ(l.shape(), (Shape{2}));
    EXPECT_EQ(l.text_at(1), "b");
    EXPECT_EQ(t.column_float64("X"), NdArray::from_values<double>({1.5, -2}));
    // Conversion is tried on request: L is readable as text and fails only when numbers are asked
    // for.
    EXPECT_THROW(t.column_float64("L"), ValueError);
    EXPECT_ERROR(t.column("Y"), KeyError, "Y");

    // Integer columns are widened to double. Column b is the second value of each row: 2, 4, 6.
    const DataFrame n(NdArray::from_values<std::int32_t>({1, 2, 3, 4, 5, 6}, {3, 2}), {"a", "b"});
    EXPECT_EQ(n.column_float64("b"), NdArray::from_values<double>({2, 4, 6}));
}

TEST(DataFrameTest, ShapeAndNamesMustAgree)
{
    const NdArray v = NdArray::zeros(DType::float64, {2, 3});
    // Three columns with two names.
    EXPECT_THROW(DataFrame(v, {"a", "b"}), ValueError);
    // The count fits, but a repeated name would make lookup by name ambiguous.
    EXPECT_THROW(DataFrame(v, {"a", "b", "a"}), ValueError);
    // A one-dimensional array is refused, as it has no separate rows and columns.
    EXPECT_THROW(DataFrame(NdArray::zeros(DType::float64, {3}), {"a"}), ValueError);
}

TEST(LineFactoryTest, TableRowsBecomeAnOpenLineWithAPropertyPerColumn)
{
    // The first row (0, 0, 1, 9) gives the vertex (0, 0, 1) and the value 9 for property V.
    const DataFrame t(NdArray::from_values<double>({0, 0, 1, 9, 10, 0, 2, 8, 10, 5, 3, 7}, {3, 4}),
                      {"X", "Y", "Z", "V"});
    const auto line = goline::new_::new_::init_dob_from_dframe("TARGET_LINES", t);
    EXPECT_EQ(line->name, "TARGET_LINES");
    EXPECT_EQ(line->vertexes.xyz.array,
              NdArray::from_values<double>({0, 0, 1, 10, 0, 2, 10, 5, 3}, {3, 3}));
    EXPECT_EQ(line->prop.at("V").array("array1d"), NdArray::from_values<double>({9, 8, 7}));
    // One connect value per vertex, all 1 and stored as float64.
    EXPECT_EQ(line->vertexes.connect->array, NdArray::from_values<double>({1, 1, 1}));
    // Three vertexes give two segments, 0-1 and 1-2. A pair 2-0 would close the line.
    EXPECT_EQ(line->vertexes.segment->array,
              NdArray::from_values<std::int32_t>({0, 1, 1, 2}, {2, 2}));

    // A missing Z is an error naming the column. It is not filled with zeros.
    const DataFrame no_z(NdArray::zeros(DType::float64, {1, 2}), {"X", "Y"});
    EXPECT_ERROR(goline::new_::new_::init_dob_from_dframe("a", no_z), KeyError, "Z");
}

TEST(LabelFactoryTest, TextTableBecomesTextsAtTheirPositions)
{
    // An array has a single element type, so a table with labels carries its coordinates as text
    // too, and the factory has to parse them.
    const DataFrame t(
        NdArray::from_texts({"500.0", "0.0", "0.0", "IL = 1", "0.5", "250.0", "0.0", "Origin"})
            .reshape({2, 4}),
        {"X", "Y", "Z", "Label"});
    const auto label = golabel::new_::new_::init_dob_from_dframe("box", t);
    EXPECT_EQ(label->vertexes.xyz.array,
              NdArray::from_values<double>({500, 0, 0, 0.5, 250, 0}, {2, 3}));
    EXPECT_EQ(label->vertexes.label->array, NdArray::from_texts({"IL = 1", "Origin"}));

    // All the columns are present here, so the failure comes from parsing "east" as a number.
    const DataFrame bad(NdArray::from_texts({"east", "0", "0", "a"}).reshape({1, 4}),
                        {"X", "Y", "Z", "Label"});
    EXPECT_THROW(golabel::new_::new_::init_dob_from_dframe("box", bad), ValueError);
}

TEST(CutLineFactoryTest, VertexesBecomeAnOpenLine)
{
    const NdArray v = NdArray::from_values<double>({0, 0, 1, 1, 1, 2, 2, 0, 3}, {3, 3});
    const auto line = gogsurf::cut::make_line_from_vertexes("cut", v);
    EXPECT_EQ(line->vertexes.xyz.array, v);
    // No table is given, yet the line gets a property Z, copied from the third vertex column.
    EXPECT_EQ(line->prop.at("Z").array("array1d"), NdArray::from_values<double>({1, 2, 3}));
    EXPECT_EQ(line->vertexes.segment->array.shape(), (Shape{2, 2}));
    // Two columns leave no Z. A wrong array shape is a ValueError, unlike the KeyError for a table
    // without that column.
    EXPECT_THROW(
        gogsurf::cut::make_line_from_vertexes("cut", NdArray::zeros(DType::float64, {2, 2})),
        ValueError);
}

} // namespace
