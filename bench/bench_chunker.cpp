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

// The same copy into a new array each time, as the join must make one.
void BM_MemcpyToNewArray(benchmark::State& state)
{
    const NdArray& a = source();
    for (auto _ : state)
    {
        NdArray dst = NdArray::uninitialized(a.dtype(), a.shape());
        std::memcpy(dst.data(), a.data(), static_cast<std::size_t>(a.nbytes()));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * a.nbytes());
}

// The project store's path: pieces are views, each is encoded into one reused buffer, and
// each stored value is decoded straight into its place in the joined array.
void BM_ChunkEncodeDecodeJoin(benchmark::State& state)
{
    namespace codec = utils::sqlite_array;
    const NdArray& a = source();
    const std::int64_t limit = utils::envars::SQLITE_LIMIT_LENGTH.load();
    utils::dbapi::Blob blob;
    for (auto _ : state)
    {
        RowAppender joiner(a.nbytes());
        for (const NdArray& piece : utils::chunker::chunker(a, limit))
        {
            codec::adapt_array_into(piece, blob);
            const codec::ArrayHeader h = codec::read_array_header(blob);
            joiner.append(h.dtype, h.text_width, h.shape, blob.data() + h.data_offset);
        }
        NdArray joined = joiner.finish();
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetBytesProcessed(state.iterations() * a.nbytes());
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyToNewArray)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChunkEncodeDecodeJoin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
