// Helpers of the resampling suites: index records, small cubes and console lines with the
// time stamps masked.
#pragma once

#include "readers_support.h"

#include "tavik/core/ndarray.h"
#include "tavik/core/records.h"

#include <array>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tavik::test
{

/// A volume index from (first, last, increment, count) of each axis.
inline DictVidx vidx(std::array<double, 4> il, std::array<double, 4> xl, std::array<double, 4> dp)
{
    return {il[0], il[1], il[2], il[3], xl[0], xl[1], xl[2], xl[3], dp[0], dp[1], dp[2], dp[3]};
}

/// A float32 cube whose value at (i, j, k) is 100 i + 10 j + k + `offset`: every sample differs
/// and trilinear blends of it are exact.
inline NdArray ramp_cube(std::int64_t ni, std::int64_t nj, std::int64_t nk, float offset = 0)
{
    NdArray a = NdArray::zeros(DType::float32, {ni, nj, nk});
    auto v = a.values<float>();
    for (std::int64_t i = 0; i < ni; ++i)
    {
        for (std::int64_t j = 0; j < nj; ++j)
        {
            for (std::int64_t k = 0; k < nk; ++k)
            {
                v[static_cast<std::size_t>((i * nj + j) * nk + k)] =
                    static_cast<float>(100 * i + 10 * j + k) + offset;
            }
        }
    }
    return a;
}

/// A float32 cube of pseudo-random values in [-1000, 1000) from a fixed seed.
inline NdArray noise_cube(std::int64_t ni, std::int64_t nj, std::int64_t nk, std::uint32_t seed)
{
    NdArray a = NdArray::zeros(DType::float32, {ni, nj, nk});
    std::uint32_t x = seed;
    for (float& f : a.values<float>())
    {
        x = x * 1664525u + 1013904223u;
        f = static_cast<float>(x >> 8) / 8388608.0F * 1000.0F - 1000.0F;
    }
    return a;
}

inline std::vector<float> floats(const NdArray& a)
{
    const auto v = a.values<float>();
    return {v.begin(), v.end()};
}

/// True when `s` at `at` holds a local date-time "YYYY-MM-DD HH:MM:SS.ffffff".
inline bool stamp_at(const std::string& s, std::size_t at)
{
    static constexpr std::string_view form = "dddd-dd-dd dd:dd:dd.dddddd";
    if (s.size() < at + form.size())
    {
        return false;
    }
    for (std::size_t k = 0; k < form.size(); ++k)
    {
        const char c = s[at + k];
        if (form[k] == 'd' ? c < '0' || c > '9' : c != form[k])
        {
            return false;
        }
    }
    return true;
}

/// The lines of `text`, with every local date-time "YYYY-MM-DD HH:MM:SS.ffffff" as "<now>".
inline std::vector<std::string> masked_lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        for (std::size_t at = 0; at < line.size(); ++at)
        {
            if (stamp_at(line, at))
            {
                line.replace(at, 26, "<now>");
            }
        }
        out.push_back(line);
    }
    return out;
}

} // namespace tavik::test
