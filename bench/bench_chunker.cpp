// The project store's round trip of a 256 MiB float32 array through chunks, the work it does
// outside SQLite: on save, chunk and encode each piece's header (the store then writes the
// header and the piece's own bytes into the stored value in place); on load, decode each stored
// value straight into its place in the joined array. The stored values, as SQLite hands them
// back, are made once before the rounds. Against a plain copy of the same bytes, from the same
// stored values, into a new array (the join must make one) and into an array that exists
// already. Goal: within 2x of each copy (ratio >= 0.5). Rounds alternate; every side on one
// thread.
#include "bench_support.h"
#include "tavik/utils/chunker.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/sqlite_array.h"

#include <cstring>
#include <numeric>
#include <vector>

int main()
{
    using namespace tavik;
    using namespace tavik::bench;
    namespace codec = utils::sqlite_array;
    constexpr std::int64_t k_bytes = 256LL * 1024 * 1024;
    NdArray a = NdArray::uninitialized(DType::float32, {k_bytes / 4 / 1024, 1024});
    {
        auto v = a.values<float>();
        std::iota(v.begin(), v.end(), 0.0F);
    }
    const std::int64_t limit = utils::envars::SQLITE_LIMIT_LENGTH.load();
    NdArray existing = NdArray::zeros(a.dtype(), a.shape());
    // The stored values, header and elements, as a load reads them.
    std::vector<utils::dbapi::Blob> stored;
    for (const NdArray& piece : utils::chunker::chunker(a, limit))
    {
        stored.push_back(codec::adapt_array(piece));
    }
    // The elements of the stored values, one after another, as a plain copy takes them.
    const auto copy_stored = [&](std::byte* to)
    {
        for (const utils::dbapi::Blob& value : stored)
        {
            const codec::ArrayHeader h = codec::read_array_header(value);
            const std::size_t bytes = value.size() - static_cast<std::size_t>(h.data_offset);
            std::memcpy(to, value.data() + h.data_offset, bytes);
            to += bytes;
        }
    };
    bool same = true;
    Series ours{"chunk + headers + decode + join", {}};
    Series to_new{"copy into a new array", {}};
    Series to_existing{"copy into an existing array", {}};
    interleave(k_min_rounds, {{&ours,
                               [&]
                               {
                                   const auto t0 = Clock::now();
                                   std::size_t header_bytes = 0;
                                   for (const NdArray& piece : utils::chunker::chunker(a, limit))
                                   {
                                       header_bytes += codec::encoded_header(piece).size();
                                   }
                                   RowAppender joiner(a.nbytes());
                                   for (const utils::dbapi::Blob& value : stored)
                                   {
                                       const codec::ArrayHeader h = codec::read_array_header(value);
                                       joiner.append(h.dtype, h.text_width, h.shape,
                                                     value.data() + h.data_offset);
                                   }
                                   const NdArray joined = joiner.finish();
                                   const double s = seconds_since(t0);
                                   same = same && header_bytes > 0 &&
                                          std::memcmp(joined.data(), a.data(),
                                                      static_cast<std::size_t>(a.nbytes())) == 0;
                                   return s;
                               }},
                              {&to_new,
                               [&]
                               {
                                   const auto t0 = Clock::now();
                                   NdArray dst = NdArray::uninitialized(a.dtype(), a.shape());
                                   copy_stored(dst.data());
                                   const double s = seconds_since(t0);
                                   same = same && dst.data()[k_bytes - 1] == a.data()[k_bytes - 1];
                                   return s;
                               }},
                              {&to_existing, [&]
                               {
                                   const auto t0 = Clock::now();
                                   copy_stored(existing.data());
                                   const double s = seconds_since(t0);
                                   same = same &&
                                          existing.data()[k_bytes - 1] == a.data()[k_bytes - 1];
                                   return s;
                               }}});
    bool met = verdict("chunk round trip 256 MiB, against a copy into a new array", ours, to_new,
                       0.5, "all on one thread");
    met &= verdict("chunk round trip 256 MiB, against a copy into an existing array", ours,
                   to_existing, 0.5, "all on one thread");
    std::printf("joined array equals the source: %s\n", same ? "yes" : "NO");
    return met && same ? 0 : 1;
}
