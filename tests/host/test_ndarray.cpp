/*
 * Pins down the rules of the array type: when two arrays share storage, which sizes, element types
 * and conversions are refused, and how arrays are joined. Small arrays with hand-checked values
 * cover the rules and their errors. Larger ones of many megabytes then go through zero filling,
 * RowAppender and a parallel fill, where a misplaced or lost block would show up as a wrong value,
 * count or sum.
 */
#include "tavik/core/checked.h"
#include "tavik/core/ndarray.h"

#include <gtest/gtest.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using namespace tavik;

TEST(NdArrayTest, RowSliceIsAViewOfTheSameStorage)
{
    NdArray a = NdArray::from_values<double>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {4, 3});
    // The row range is half open: 1 to 3 takes rows 1 and 2. With three columns, the view's first
    // element is element 3 of the parent, so the write of 42 below must show up there.
    NdArray rows = a.slice_rows(1, 3);
    EXPECT_EQ(rows.shape(), (Shape{2, 3}));
    EXPECT_EQ(rows.values<double>()[0], 3.0);
    rows.values<double>()[0] = 42;
    EXPECT_EQ(a.values<double>()[3], 42.0);
    // An empty range at the very end is legal, while an end past the four rows or a start behind
    // the end throws.
    EXPECT_EQ(a.slice_rows(4, 4).rows(), 0);
    EXPECT_THROW(a.slice_rows(2, 5), IndexError);
    EXPECT_THROW(a.slice_rows(3, 2), IndexError);
}

TEST(NdArrayTest, TypedAccessChecksTheElementType)
{
    NdArray a = NdArray::zeros(DType::float32, {3});
    EXPECT_EQ(a.values<float>().size(), 3U);
    EXPECT_THROW((void)a.values<double>(), TypeError);
}

TEST(NdArrayTest, SizesAreChecked)
{
    EXPECT_THROW(NdArray::zeros(DType::float64, {-1}), ValueError);
    // Each extent fits in 64 bits but their product, 2^80, does not, so the multiplication itself
    // has to be checked.
    EXPECT_THROW(NdArray::zeros(DType::float64, {1LL << 40, 1LL << 40}), ValueError);
    EXPECT_THROW(NdArray::zeros(DType::float32, {6}).reshape({4}), ValueError);
}

TEST(NdArrayTest, ConcatenateJoinsRowsAndChecksParts)
{
    NdArray a = NdArray::from_values<std::int32_t>({1, 2, 3, 4}, {2, 2});
    NdArray b = NdArray::from_values<std::int32_t>({5, 6}, {1, 2});
    NdArray joined = concatenate({a, b});
    EXPECT_EQ(joined, NdArray::from_values<std::int32_t>({1, 2, 3, 4, 5, 6}, {3, 2}));

    // Each call breaks one rule: a different element type, three columns against two, one
    // dimension against two, and an empty list, which offers no type or shape to take over.
    EXPECT_THROW(concatenate({a, NdArray::from_values<std::int64_t>({5, 6}, {1, 2})}), ValueError);
    EXPECT_THROW(concatenate({a, NdArray::from_values<std::int32_t>({5, 6, 7}, {1, 3})}),
                 ValueError);
    EXPECT_THROW(concatenate({a, NdArray::from_values<std::int32_t>({5, 6})}), ValueError);
    EXPECT_THROW(concatenate({}), ValueError);
}

TEST(NdArrayTest, TextElementsRoundTripUtf8)
{
    NdArray t = NdArray::from_texts({"IL 100", "Süd", ""});
    // The width counts characters of the longest text, here the six of "IL 100", and not UTF-8
    // bytes. It is fixed from then on, so the 13 characters below are refused rather than cut.
    EXPECT_EQ(t.dtype_name(), "<U6");
    EXPECT_EQ(t.text_at(0), "IL 100");
    EXPECT_EQ(t.text_at(1), "Süd");
    EXPECT_EQ(t.text_at(2), "");
    EXPECT_THROW(t.set_text(2, "much too long"), ValueError);
}

TEST(NdArrayTest, AstypeTruncatesAndRejectsUndefinedConversions)
{
    NdArray a = NdArray::from_values<double>({7.9, -2.7});
    // Conversion drops the fraction towards zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ(a.astype(DType::int32), NdArray::from_values<std::int32_t>({7, -2}));
    EXPECT_THROW(NdArray::from_values<double>({NAN}).astype(DType::int64), ValueError);
    EXPECT_THROW(NdArray::from_values<double>({1e12}).astype(DType::int32), ValueError);

    // An integer beyond 2^53 rounds once, straight to float32: through a double it would
    // first lose its last bit and then round to the even neighbour below.
    const std::int64_t above_half = (std::int64_t{1} << 62) + (std::int64_t{1} << 38) + 1;
    // Near 2^62 neighbouring floats lie 2^39 apart. The value is one more than half a step above
    // 2^62, so it must round up to 2^62 + 2^39, which is 0x1.000002p62.
    EXPECT_EQ(NdArray::from_values<std::int64_t>({above_half}).astype(DType::float32),
              NdArray::from_values<float>({0x1.000002p62f}));
    EXPECT_THROW(NdArray::from_values<std::int64_t>({std::int64_t{1} << 40}).astype(DType::int32),
                 ValueError);
}

TEST(NdArrayTest, AstypeToItsOwnTypeSharesTheStorage)
{
    const NdArray a = NdArray::from_values<float>({1.5F, 2.5F});
    const NdArray same = a.astype(DType::float32);
    // Equal data pointers mean no copy was made, so a write through one array would reach the
    // other. Code that needs its own array cannot rely on astype for it.
    EXPECT_EQ(same.data(), a.data());
    EXPECT_EQ(same, a);
    EXPECT_NE(a.astype(DType::float64).data(), a.data());
}

TEST(CheckedTest, UndefinedConversionsThrow)
{
    EXPECT_EQ(trunc_to_int64(-2.7), -2);
    EXPECT_THROW(trunc_to_int64(std::nan("")), ValueError);
    EXPECT_THROW(trunc_to_int64(INFINITY), ValueError);
    // The largest 64-bit integer is about 9.22e18 and the largest 32-bit one about 2.15e9, so both
    // values lie just outside their target.
    EXPECT_THROW(trunc_to_int64(9.3e18), ValueError);
    EXPECT_THROW(trunc_to_int32(3e9), ValueError);
    EXPECT_THROW(checked_div(1, 0), ZeroDivisionError);
    EXPECT_THROW(checked_mul(std::numeric_limits<std::int64_t>::max(), 2), ValueError);
}

TEST(NdArrayTest, RowAppenderGrowsPastAWrongEstimate)
{
    // The estimate is smaller than even one row of two doubles, so the appender has to grow while
    // keeping the rows it already holds.
    RowAppender appender(8);
    std::vector<double> expected;
    for (int part = 0; part < 5; ++part)
    {
        appender.append(NdArray::from_values<double>({part * 1.0, part + 0.5}, {1, 2}));
        expected.insert(expected.end(), {part * 1.0, part + 0.5});
    }
    EXPECT_EQ(appender.finish(), NdArray::from_values<double>(expected, {5, 2}));
    EXPECT_THROW(RowAppender().finish(), ValueError);
}

// Arrays of several pieces are made present by many threads at once: a zeroed one reads zero
// everywhere, and large parts joined into one keep every value.
TEST(NdArrayTest, LargeArraysMadePresentAtOnceKeepTheirValues)
{
    constexpr std::int64_t n = 100 * 1024 * 1024 / 8 + 3;
    const NdArray zeros = NdArray::zeros(DType::float64, {n});
    const auto z = zeros.values<double>();
    EXPECT_EQ(std::count(z.begin(), z.end(), 0.0), n);

    RowAppender appender(2 * n * 8);
    std::vector<double> part(static_cast<std::size_t>(n));
    for (int k = 0; k < 2; ++k)
    {
        // The second part is offset by 0.5, so swapped parts would be noticed. The vector is
        // refilled on each round: if the first part still referred to it, element 0 would read 0.5
        // instead of 0.
        std::iota(part.begin(), part.end(), k * 0.5);
        appender.append(NdArray::from_values(part, {n, 1}));
    }
    const NdArray joined = appender.finish();
    ASSERT_EQ(joined.shape(), (Shape{2 * n, 1}));
    const auto j = joined.values<double>();
    // The first and last row of each part are where a wrong offset would show.
    for (const std::int64_t i : {std::int64_t{0}, n - 1, n, 2 * n - 1})
    {
        EXPECT_EQ(j[static_cast<std::size_t>(i)], static_cast<double>(i % n) + (i >= n ? 0.5 : 0))
            << i;
    }
}

TEST(NdArrayTest, LargeArrayForParallelFillTakesEveryWritersValues)
{
    // Above the size from which arrays are mapped, so that its pages come present only as the
    // threads write them.
    constexpr std::int64_t n = 6 * 1024 * 1024;
    // The contents are undefined until written, so the loop below must cover every element before
    // the sum reads any.
    NdArray a = NdArray::uninitialized_for_parallel_fill(DType::int32, {n / 2, 2});
    ASSERT_EQ(a.shape(), (Shape{n / 2, 2}));
    const auto v = a.values<std::int32_t>();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, v.size()),
                      [&](const tbb::blocked_range<std::size_t>& r)
                      {
                          for (std::size_t i = r.begin(); i != r.end(); ++i)
                          {
                              // The ranges handed out do not overlap, so the threads need no lock.
                              v[i] = static_cast<std::int32_t>(i % 1000);
                          }
                      });
    std::int64_t sum = 0;
    for (const std::int32_t x : v)
    {
        sum += x;
    }
    // Each full run of 0 to 999 adds 499500. With n = 6291456 there are 6291 runs and a rest of
    // 456 elements adding 456 * 455 / 2 = 103740. The total exceeds 32 bits, hence the 64-bit sum.
    EXPECT_EQ(sum, (n / 1000) * 499500 + (n % 1000) * (n % 1000 - 1) / 2);
}
