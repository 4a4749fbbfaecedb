// Chunk + encode + decode + join of a 256 MiB float32 array, next to a plain memcpy of the
// same bytes. Goal: within 2x of memcpy.
#include "tavik/utils/chunker.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/sqlite_array.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <numeric>

namespace
{

using namespace tavik;
constexpr std::int64_t k_bytes = 256LL * 1024 * 1024;

const NdArray& source()
{
    static const NdArray a = []
    {
        NdArray x = NdArray::uninitialized(DType::float32, {k_bytes / 4 / 1024, 1024});
        auto v = x.values<float>();
        std::iota(v.begin(), v.end(), 0.0F);
        return x;
    }();
    return a;
}

void BM_Memcpy(benchmark::State& state)
{
    const NdArray& a = source();
    std::vector<std::byte> dst(static_cast<std::size_t>(a.nbytes()));
    for (auto _ : state)
    {
        std::memcpy(dst.data(), a.data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * a.nbytes());
}

void BM_ChunkEncodeDecodeJoin(benchmark::State& state)
{
    const NdArray& a = source();
    const std::int64_t limit = utils::envars::SQLITE_LIMIT_LENGTH.load();
    for (auto _ : state)
    {
        std::vector<NdArray> back;
        for (const NdArray& piece : utils::chunker::chunker(a, limit))
        {
            const auto blob = utils::sqlite_array::adapt_array(piece);
            back.push_back(utils::sqlite_array::convert_array(blob));
        }
        NdArray joined = concatenate(back);
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetBytesProcessed(state.iterations() * a.nbytes());
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChunkEncodeDecodeJoin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
