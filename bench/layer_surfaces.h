// The five rolling surfaces of the layer-fill benchmarks: between depth 100 and 900, crossing
// nowhere, each with property values that vary along it.
#pragma once

#include "tavik/core/ndarray.h"

#include <cmath>
#include <utility>

namespace tavik::bench
{

/// Surface `s` (0 to 4) on `nil` x `nxl` nodes: its depths and its property values, float64.
inline std::pair<NdArray, NdArray> rolling_surface(int s, std::int64_t nil, std::int64_t nxl)
{
    const double base[5] = {150, 300, 450, 600, 800};
    NdArray z = NdArray::uninitialized(DType::float64, {nil, nxl});
    NdArray v = NdArray::uninitialized(DType::float64, {nil, nxl});
    auto zp = z.values<double>();
    auto vp = v.values<double>();
    for (std::int64_t i = 0; i < nil; ++i)
    {
        for (std::int64_t j = 0; j < nxl; ++j)
        {
            const auto k = static_cast<std::size_t>(i * nxl + j);
            const double fi = static_cast<double>(i);
            const double fj = static_cast<double>(j);
            zp[k] = base[s] + 40.0 * std::sin(0.01 * fi + s) * std::cos(0.013 * fj);
            vp[k] = 1500.0 + 500.0 * s + 0.5 * fi - 0.25 * fj;
        }
    }
    return {z, v};
}

} // namespace tavik::bench
