/*
 * Reads a voxet in two stages. read_voxet parses the text header into a Voxet: grid size, axes,
 * and for each property how and where its values are stored. read_voxet_values then takes that
 * Voxet and returns one float32 array per requested property, decoded from the property's own
 * binary file or, if it has none, from the shared ASCII data file. Both readers find a cell's slot
 * through one Placement, so the caller's layout applies alike to either source, and missing values
 * come out as NaN. Grid size and memory are checked before an array is made, since the header
 * alone decides how much is allocated.
 */
#include "tavik/importers/gocad.h"
#include "tavik/importers/gocad/gocad_p.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/memlimit.h"
#include "tavik/core/numtext.h"
#include "tavik/core/replacefile.h"
#include "tavik/core/textfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace tavik::importers::gocad
{

namespace
{

using detail::GocadLines;
using detail::quoted_words;

// Takes words 1 to 3, as word 0 is the key. The braces evaluate left to right, so the words are
// converted in file order.
std::array<double, 3> three_reals(const LineContext& ctx, const std::vector<std::string_view>& w)
{
    return {ctx.real(ctx.word(w, 1, w[0])), ctx.real(ctx.word(w, 2, w[0])),
            ctx.real(ctx.word(w, 3, w[0]))};
}

// Finds the property by the number in word 1, or adds it, so the keys of one property may come in
// any order and PROPERTY need not be first. Use the returned reference before calling again, as
// another call may add to the list.
VoxetProperty& property_numbered(Voxet& v, const LineContext& ctx,
                                 const std::vector<std::string_view>& w)
{
    const std::int64_t n = ctx.integer(ctx.word(w, 1, w[0]));
    for (VoxetProperty& p : v.properties)
    {
        if (p.number == n)
        {
            return p;
        }
    }
    // Checked while the number is still 64 bits wide, so the cast to int below cannot change it.
    // Numbers already in the list passed this check when they were added.
    if (n < 1 || n > 100000)
    {
        throw ValueError(ctx.where() + ": property number " + format_int(n) + " out of range");
    }
    v.properties.emplace_back();
    v.properties.back().number = static_cast<int>(n);
    return v.properties.back();
}

// The rest of a key line after its first `skip` words, quotes removed: a file or property name.
std::string rest_name(std::string_view line, std::size_t skip, const LineContext& ctx)
{
    std::vector<std::string> words = quoted_words(line);
    if (words.size() <= skip)
    {
        throw IndexError(ctx.where() + ": " + words[0] + " has no name");
    }
    std::string out = words[skip];
    // An unquoted name with blanks arrives as several words and is joined again with single
    // spaces: PROPERTY 1 Grain Size and PROPERTY 1 "Grain Size" both give "Grain Size" with a skip
    // of 2.
    for (std::size_t i = skip + 1; i < words.size(); ++i)
    {
        out += " " + words[i];
    }
    return out;
}

// Takes a relative file name from the header's directory, not the working directory: header
// "data/a.vo" and file "a.dat" give "data/a.dat". An absolute name is returned as it stands.
std::string beside(const std::string& header, const std::string& file)
{
    const std::filesystem::path p(file);
    if (p.is_absolute())
    {
        return file;
    }
    return (std::filesystem::path(header).parent_path() / p).string();
}

// Stores one property key in the property that word 1 numbers; the value starts at word 2. A PROP_
// key that no branch handles is ignored, though its number still adds the property if it is new.
void voxet_property_key(Voxet& v, std::string_view key, std::string_view line,
                        const std::vector<std::string_view>& w, const LineContext& ctx)
{
    if (key == "PROPERTY")
    {
        property_numbered(v, ctx, w).name = rest_name(line, 2, ctx);
        return;
    }
    VoxetProperty& p = property_numbered(v, ctx, w);
    if (key == "PROP_FILE")
    {
        p.file = rest_name(line, 2, ctx);
        // Needs v.path, which read_voxet sets before it reads the first line. A property whose
        // path stays empty is later looked for in the ASCII data file.
        p.path = beside(v.path, p.file);
    }
    else if (key == "PROP_ESIZE")
    {
        // Clamped before narrowing, so that a huge size cannot wrap into a valid one: 4294967300
        // would become 4 as a 32-bit int, but is stored as 2147483647 and refused when the values
        // are read.
        p.esize = static_cast<int>(std::clamp<std::int64_t>(ctx.integer(ctx.word(w, 2, key)), -1,
                                                            std::numeric_limits<int>::max()));
    }
    else if (key == "PROP_STORAGE_TYPE")
    {
        p.storage = std::string(ctx.word(w, 2, key));
    }
    else if (key == "PROP_SIGNED")
    {
        p.is_signed = ctx.integer(ctx.word(w, 2, key)) != 0;
    }
    else if (key == "PROP_ETYPE")
    {
        p.etype = std::string(ctx.word(w, 2, key));
    }
    else if (key == "PROP_FORMAT")
    {
        p.format = std::string(ctx.word(w, 2, key));
    }
    else if (key == "PROP_OFFSET")
    {
        p.offset = ctx.integer(ctx.word(w, 2, key));
        // With no negative offsets, offset plus data size is a true lower bound for the file's
        // length when the binary reader compares them.
        if (p.offset < 0)
        {
            throw ValueError(ctx.where() + ": PROP_OFFSET is negative");
        }
    }
    else if (key == "PROP_NO_DATA_VALUE")
    {
        p.has_no_data = true;
        p.no_data = ctx.real(ctx.word(w, 2, key));
    }
}

// Handles one header line after the GOCAD line. Keys that match no branch are passed over without
// an error, so a header may hold entries this reader does not use.
void voxet_key(Voxet& v, std::string_view line, const std::vector<std::string_view>& w,
               const LineContext& ctx)
{
    const std::string_view key = w[0];
    if (key == "ZPOSITIVE")
    {
        v.zpositive = std::string(ctx.word(w, 1, key));
        // The match is exact and case-sensitive; another spelling leaves the flag false, while the
        // text itself is kept in zpositive.
        v.zpositive_depth = v.zpositive == "Depth";
    }
    else if (key == "AXIS_O" || key == "AXIS_U" || key == "AXIS_V" || key == "AXIS_W" ||
             key == "AXIS_MIN" || key == "AXIS_MAX")
    {
        const std::array<double, 3> r = three_reals(ctx, w);
        std::array<double, 3>& dst = key == "AXIS_O"     ? v.O
                                     : key == "AXIS_U"   ? v.U
                                     : key == "AXIS_V"   ? v.V
                                     : key == "AXIS_W"   ? v.W
                                     : key == "AXIS_MIN" ? v.min
                                                         : v.max;
        dst = r;
    }
    else if (key == "AXIS_N")
    {
        // Kept so that size errors found later, when the values are read, can still name this
        // line.
        v.axis_n_line = ctx.number;
        for (std::size_t i = 0; i < 3; ++i)
        {
            v.N[i] = ctx.integer(ctx.word(w, i + 1, key));
            // Each count is at least 1 from here on, which the block arithmetic and the divisions
            // in read_binary_property depend on.
            if (v.N[i] < 1)
            {
                throw ValueError(ctx.where() + ": AXIS_N must be positive");
            }
        }
    }
    else if (key == "AXIS_NAME")
    {
        std::vector<std::string> names = quoted_words(line);
        // Drops the key itself, leaving just the names. Quoted names with blanks stay whole.
        names.erase(names.begin());
        v.axis_names.push_back(std::move(names));
    }
    else if (key == "ASCII_DATA_FILE")
    {
        v.ascii_data_path = beside(v.path, rest_name(line, 1, ctx));
    }
    else if (key == "PROPERTY" || key.substr(0, 5) == "PROP_")
    {
        // PROPERTY is matched whole and the others by their first five characters, so
        // PROPERTY_CLASS, which starts with "PROPE", does not come here.
        voxet_property_key(v, key, line, w, ctx);
    }
}

// Values per property: the declared grid's size, named with the file and line of AXIS_N when
// it overflows.
std::int64_t voxet_count(const Voxet& v)
{
    // An element size of 1 makes the checked byte count equal to the number of cells.
    return array_bytes({v.N[0], v.N[1], v.N[2]}, 1,
                       "cannot read '" + v.path + "': line " + format_int(v.axis_n_line) +
                           ": AXIS_N " + format_int(v.N[0]) + " " + format_int(v.N[1]) + " " +
                           format_int(v.N[2]));
}

// The size of the open regular file `fd` (see open_regular_file), named `path` in messages.
std::int64_t file_size(int fd, const std::string& path)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
    {
        throw OSError("cannot open '" + path + "': " + os_reason(errno));
    }
    return static_cast<std::int64_t>(st.st_size);
}

// Where each cell of the voxet goes in an array laid out as `layout` says: the offset of cell
// (0, 0, 0) and the steps along u, v and w.
struct Placement
{
    std::array<std::int64_t, 3> shape{};
    std::array<std::int64_t, 3> step{};
    std::int64_t base = 0;
};

// Array axis a runs along voxet axis layout.axes[a]. For N = 2 3 4 and axes 2, 1, 0 the shape is 4
// 3 2 and the steps along u, v, w are 1, 2, 6, so cell (1, 2, 3) lands at 1 + 4 + 18 = 23, the
// last slot.
Placement placement(const Voxet& v, const VoxetLayout& layout)
{
    std::array<int, 3> sorted = layout.axes;
    std::sort(sorted.begin(), sorted.end());
    // Comparing the sorted axes refuses repeats as well as values out of range. A repeated axis
    // would leave one step at 0 and put different cells in the same slot.
    if (sorted != std::array<int, 3>{0, 1, 2})
    {
        throw ValueError("voxet layout axes are not a permutation of 0, 1, 2");
    }
    Placement p;
    for (std::size_t a = 0; a < 3; ++a)
    {
        p.shape[a] = v.N[static_cast<std::size_t>(layout.axes[a])];
    }
    const auto axis = [&](std::size_t a)
    {
        return static_cast<std::size_t>(layout.axes[a]);
    };
    // The array's last axis varies fastest, so its step is 1. Flipped, it starts at its far end
    // and walks back: with a length of 4 the base is 3 and the cells go to slots 3, 2, 1, 0.
    p.step[axis(2)] = layout.flip_last ? -1 : 1;
    p.step[axis(1)] = p.shape[2];
    p.step[axis(0)] = checked_mul(p.shape[1], p.shape[2]);
    p.base = layout.flip_last ? p.shape[2] - 1 : 0;
    return p;
}

// One big-endian value of `esize` bytes, as the storage says. A value that equals the no-data
// value in the storage's own type is NaN: a float32 sample is compared with the no-data value
// as float32 (1e-30 in double is no float32).
template <int Esize, bool IsFloat, bool IsSigned>
float decode_value(const unsigned char* b, bool has_no_data, double no_data)
{
    std::uint64_t u = 0;
    for (int i = 0; i < Esize; ++i)
    {
        // The first byte ends up highest: bytes 1 and 2 give 1 * 256 + 2 = 258, whatever the byte
        // order of the machine.
        u = (u << 8) | b[i];
    }
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    if constexpr (IsFloat && Esize == 4)
    {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(u));
        return has_no_data && f == static_cast<float>(no_data) ? nan : f;
    }
    else if constexpr (IsFloat)
    {
        const double d = std::bit_cast<double>(u);
        return has_no_data && d == no_data ? nan : static_cast<float>(d);
    }
    else
    {
        // Moves the value's sign bit to bit 63, so that the shift back copies it downwards: the
        // single byte 255 becomes -1 with a shift of 56. Unsigned values skip this and stay 255.
        constexpr int shift = 64 - 8 * Esize;
        const double d = IsSigned
                             ? static_cast<double>(static_cast<std::int64_t>(u << shift) >> shift)
                             : static_cast<double>(u);
        return has_no_data && d == no_data ? nan : static_cast<float>(d);
    }
}

using Decoder = float (*)(const unsigned char*, bool, double);

// Turns the run-time format into one instance of decode_value, so the format is chosen once per
// property and not for each value. Sizes other than 1, 2 and 4 fall to the 8-byte case, so the
// caller must have checked the size already.
Decoder decoder(int esize, bool is_float, bool is_signed)
{
    if (is_float)
    {
        return esize == 4 ? &decode_value<4, true, true> : &decode_value<8, true, true>;
    }
    switch (esize)
    {
    case 1:
        return is_signed ? &decode_value<1, false, true> : &decode_value<1, false, false>;
    case 2:
        return is_signed ? &decode_value<2, false, true> : &decode_value<2, false, false>;
    case 4:
        return is_signed ? &decode_value<4, false, true> : &decode_value<4, false, false>;
    default:
        return is_signed ? &decode_value<8, false, true> : &decode_value<8, false, false>;
    }
}

// Fills [dest, dest + size) from the file at `offset`; the file ending first is an error.
void read_fully(int fd, unsigned char* dest, std::int64_t size, std::int64_t offset,
                const std::string& what)
{
    if (read_at(fd, dest, size, offset, what) < size)
    {
        throw OSError(what + ": the file ends early");
    }
}

// Reads one property from its own file. The header's claims are checked first, then the file's
// size, and only then is the array made, so a wrong format or a short file fails before a large
// allocation. The voxet must have a valid AXIS_N, and the placement must come from the same voxet.
NdArray read_binary_property(const Voxet& v, const VoxetProperty& p, const Placement& place)
{
    const std::string what = "cannot read voxet property '" + p.name + "' from '" + p.path + "'";
    if (p.storage == "RGBA")
    {
        throw ValueError(what + ": it holds RGBA colours, not values");
    }
    if (p.format != "RAW")
    {
        throw ValueError(what + ": PROP_FORMAT " + p.format + " is not RAW");
    }
    if (p.etype != "IEEE")
    {
        throw ValueError(what + ": PROP_ETYPE " + p.etype + " is not IEEE");
    }
    if (p.esize != 1 && p.esize != 2 && p.esize != 4 && p.esize != 8)
    {
        throw ValueError(what + ": PROP_ESIZE " + std::to_string(p.esize) +
                         " is not 1, 2, 4 or 8 bytes");
    }
    // Without a storage type, sizes 4 and 8 are read as floating point and sizes 1 and 2 as
    // integers. Another storage name with size 4 or 8 makes them integers, signed as PROP_SIGNED
    // says.
    const bool is_float = (p.esize == 4 || p.esize == 8) &&
                          (p.storage.empty() || p.storage == "Float" || p.storage == "Double");
    const Decoder decode = decoder(p.esize, is_float, p.is_signed);
    const std::int64_t count = voxet_count(v);
    // The bytes the file must hold: a grid of 100 100 10 with 4-byte values at offset 512 needs
    // 400000 + 512 = 400512. A longer file is accepted.
    std::int64_t need = array_bytes({count}, p.esize, what);
    if (__builtin_add_overflow(need, p.offset, &need))
    {
        throw ValueError(what + ": the size overflows");
    }
    // Opened first: a named pipe or a device is refused as no regular file before its size is
    // asked for.
    const int fd = open_regular_file(p.path);
    // Closes the file on every way out, exceptions included. It must outlive the parallel loop
    // below, whose tasks all read through this descriptor; parallel_for returns or throws only
    // after they have ended.
    struct Closer
    {
        int fd;
        ~Closer()
        {
            ::close(fd);
        }
    } closer{fd};
    const std::int64_t has = file_size(fd, p.path);
    if (has < need)
    {
        throw ValueError(what + ": file has " + format_int(has) + " bytes, expected " +
                         format_int(need));
    }
    // Left unfilled because the blocks cover the whole grid and the placement gives each cell its
    // own slot, so every value is written exactly once.
    NdArray out = NdArray::uninitialized_for_parallel_fill(
        DType::float32, {place.shape[0], place.shape[1], place.shape[2]});
    float* const dst = out.values<float>().data();
    // The file (u fastest, then v, then w) is decoded a block at a time on every core, so that
    // the raw bytes and the values are never both held whole: a block is a run of w layers and
    // of v rows, each layer's rows one piece of the file, and every cell of it goes to its
    // place in the array. Runs of consecutive w, the array's fastest axis when w is vertical,
    // keep the writes together.
    constexpr std::int64_t k_layers = 16;
    constexpr std::int64_t k_block_values = std::int64_t{1} << 20;
    const std::int64_t n0 = v.N[0], n1 = v.N[1], n2 = v.N[2];
    // Rows per block, aiming at about a million values in 16 layers: n0 = 1000 gives 1048576 /
    // 16000 = 65. Very long rows would give 0, so at least one row is taken, and at most the n1
    // there are.
    const std::int64_t rows = std::clamp<std::int64_t>(k_block_values / (k_layers * n0), 1, n1);
    // Rounded up, so that a shorter last block covers the rest: 40 layers make 3 blocks of 16, 16
    // and 8.
    const std::int64_t layer_blocks = (n2 + k_layers - 1) / k_layers;
    const std::int64_t row_blocks = (n1 + rows - 1) / rows;
    const auto esize = static_cast<std::int64_t>(p.esize);
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, checked_mul(layer_blocks, row_blocks)),
                      [&](const tbb::blocked_range<std::int64_t>& r)
                      {
                          // One buffer serves all the blocks of a range, which saves an allocation
                          // for each block.
                          std::vector<unsigned char> bytes;
                          for (std::int64_t t = r.begin(); t != r.end(); ++t)
                          {
                              // Block t counts row blocks fastest. With 2 row blocks, t = 5 is
                              // layer block 2 and row block 1, so its layers start at 32 and its
                              // rows at `rows`.
                              const std::int64_t k0 = (t / row_blocks) * k_layers;
                              const std::int64_t k1 = std::min(n2, k0 + k_layers);
                              const std::int64_t j0 = (t % row_blocks) * rows;
                              const std::int64_t j1 = std::min(n1, j0 + rows);
                              const std::int64_t piece = (j1 - j0) * n0 * esize;
                              bytes.resize(static_cast<std::size_t>((k1 - k0) * piece));
                              for (std::int64_t k = k0; k < k1; ++k)
                              {
                                  // A block's rows lie together within one layer, but the same
                                  // rows of the next layer are n0 * n1 values further on, so each
                                  // layer takes a read of its own. The pieces are packed end to
                                  // end in the buffer.
                                  read_fully(fd, bytes.data() + (k - k0) * piece, piece,
                                             p.offset + ((k * n1 + j0) * n0) * esize, what);
                              }
                              for (std::int64_t j = j0; j < j1; ++j)
                              {
                                  for (std::int64_t i = 0; i < n0; ++i)
                                  {
                                      const std::int64_t cell =
                                          place.base + i * place.step[0] + j * place.step[1];
                                      // Points at this cell's sample in the block's first layer;
                                      // the sample for each following layer is one piece further
                                      // on.
                                      const unsigned char* b =
                                          bytes.data() + ((j - j0) * n0 + i) * esize;
                                      for (std::int64_t k = k0; k < k1; ++k)
                                      {
                                          // Tasks write without a lock because no two blocks share
                                          // a cell.
                                          dst[cell + k * place.step[2]] = decode(
                                              b + (k - k0) * piece, p.has_no_data, p.no_data);
                                      }
                                  }
                              }
                          }
                      });
    return out;
}

// Every property from the ASCII data file: rows "I J K v1 v2 ..." in property order; '*' and
// '#' begin comments. Cells no row gives stay NaN.
std::vector<NdArray> read_ascii_properties(const Voxet& v, const Placement& place)
{
    std::vector<NdArray> out;
    for (std::size_t p = 0; p < v.properties.size(); ++p)
    {
        // One array for each property, wanted or not, so that the column, the property and the
        // array share one index.
        NdArray a = NdArray::uninitialized(DType::float32,
                                           {place.shape[0], place.shape[1], place.shape[2]});
        std::fill(a.values<float>().begin(), a.values<float>().end(),
                  std::numeric_limits<float>::quiet_NaN());
        out.push_back(std::move(a));
    }
    TextLines lines(v.ascii_data_path);
    std::string raw;
    while (lines.next(raw))
    {
        const std::string_view s = strip(raw);
        if (s.empty() || s.front() == '*' || s.front() == '#')
        {
            continue;
        }
        const LineContext ctx{lines.path(), lines.number()};
        const std::vector<std::string_view> w = split_words(s);
        std::array<std::int64_t, 3> ijk{};
        for (std::size_t a = 0; a < 3; ++a)
        {
            ijk[a] = ctx.integer(ctx.word(w, a, "row"));
            // Keeps the slot computed below inside the array. Indices count from 0, so with N = 10
            // the last valid index is 9.
            if (ijk[a] < 0 || ijk[a] >= v.N[a])
            {
                throw ValueError(ctx.where() + ": index " + format_int(ijk[a]) +
                                 " outside the grid of " + format_int(v.N[a]));
            }
        }
        const std::int64_t cell =
            place.base + ijk[0] * place.step[0] + ijk[1] * place.step[1] + ijk[2] * place.step[2];
        for (std::size_t p = 0; p < v.properties.size(); ++p)
        {
            // Columns 0 to 2 hold the indices, so property p is in column 3 + p. Further columns
            // are ignored, and a cell given twice keeps the values of its later row.
            const double d = ctx.real(ctx.word(w, 3 + p, "row"));
            const VoxetProperty& prop = v.properties[p];
            // Compared as double, before narrowing: both numbers were read from text, so equal
            // text matches even where float32 could not hold the value.
            const bool missing = prop.has_no_data && d == prop.no_data;
            out[p].values<float>()[static_cast<std::size_t>(cell)] =
                missing ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(d);
        }
    }
    return out;
}

} // namespace

// Reads the header alone and opens no data file, so a missing or short one shows up in
// read_voxet_values. Lines before the GOCAD line are passed over, and reading stops at END or at
// the end of the file.
Voxet read_voxet(const std::string& path)
{
    Voxet v;
    v.path = path;
    GocadLines lines(path);
    std::string_view line;
    bool seen = false;
    bool done = false;
    while (!done && lines.next(line,
                               [&](const std::string& key, const std::string& value)
                               {
                                   // The first non-empty name wins, but every entry is kept in the
                                   // header list, repeated keys included.
                                   if (key == "name" && v.name.empty())
                                   {
                                       v.name = value;
                                   }
                                   v.header.emplace_back(key, value);
                               }))
    {
        const std::vector<std::string_view> w = split_words(line);
        const LineContext ctx = lines.context();
        // There is a first word to look at, because the line reader passes on no empty lines.
        if (w[0] == "GOCAD")
        {
            if (seen || ctx.word(w, 1, w[0]) != "Voxet")
            {
                throw ValueError(ctx.where() + ": a GOCAD " + std::string(ctx.word(w, 1, w[0])) +
                                 " object, not a Voxet");
            }
            seen = true;
        }
        else if (seen && w[0] == "END")
        {
            done = true;
        }
        else if (seen)
        {
            voxet_key(v, line, w, ctx);
        }
    }
    const std::string what = "cannot read '" + path + "': ";
    if (!seen)
    {
        throw ValueError(what + "no 'GOCAD Voxet' line");
    }
    // Testing one axis is enough: an AXIS_N line with any count below 1 has already been refused,
    // so this catches a header without that line.
    if (v.N[0] < 1)
    {
        throw ValueError(what + "no AXIS_N");
    }
    for (const VoxetProperty& p : v.properties)
    {
        // Checked after the whole header is read, because PROP_FILE or ASCII_DATA_FILE may come
        // after the PROPERTY line it serves.
        if (p.path.empty() && v.ascii_data_path.empty())
        {
            throw ValueError(what + "property " + std::to_string(p.number) + " (" + p.name +
                             ") has no PROP_FILE");
        }
    }
    return v;
}

// Returns the arrays in the order of `names`, or of the header if `names` is empty. A name asked
// for twice gives two results, and if several properties share a name the first is taken.
std::vector<NdArray> read_voxet_values(const Voxet& voxet, const std::vector<std::string>& names,
                                       const VoxetLayout& layout)
{
    std::vector<std::size_t> wanted;
    for (const std::string& name : names)
    {
        const auto it = std::find_if(voxet.properties.begin(), voxet.properties.end(),
                                     [&](const VoxetProperty& p)
                                     {
                                         return p.name == name;
                                     });
        if (it == voxet.properties.end())
        {
            throw KeyError("voxet '" + voxet.path + "' has no property '" + name + "'");
        }
        wanted.push_back(static_cast<std::size_t>(it - voxet.properties.begin()));
    }
    if (names.empty())
    {
        for (std::size_t i = 0; i < voxet.properties.size(); ++i)
        {
            wanted.push_back(i);
        }
    }
    // Every array is checked against memory before any is made: the grid is what the header
    // declares, not what the data files hold.
    const bool ascii_all = !voxet.ascii_data_path.empty();
    // Reading the ASCII file makes an array for every property, so asking for 1 of 5 with such a
    // file counts 5.
    const auto arrays = static_cast<std::int64_t>(
        ascii_all ? std::max(wanted.size(), voxet.properties.size()) : wanted.size());
    const std::string grid = "cannot read '" + voxet.path + "': line " +
                             format_int(voxet.axis_n_line) + ": a grid of AXIS_N " +
                             format_int(voxet.N[0]) + " " + format_int(voxet.N[1]) + " " +
                             format_int(voxet.N[2]) + " for " + std::to_string(arrays) +
                             " propert" + (arrays == 1 ? "y" : "ies");
    // Four bytes per float32 value: a grid of 1000 1000 500 with 2 properties needs 4000000000
    // bytes. At least one array is counted, so the grid is checked even when the voxet has no
    // properties.
    check_fits_memory(array_bytes({voxet_count(voxet), std::max<std::int64_t>(arrays, 1)}, 4, grid),
                      grid);
    const Placement place = placement(voxet, layout);
    std::vector<NdArray> out;
    // The ASCII file is parsed once for all properties, and only if a wanted one has no file of
    // its own.
    const bool ascii =
        !voxet.ascii_data_path.empty() && std::any_of(wanted.begin(), wanted.end(),
                                                      [&](std::size_t i)
                                                      {
                                                          return voxet.properties[i].path.empty();
                                                      });
    std::vector<NdArray> all = ascii ? read_ascii_properties(voxet, place) : std::vector<NdArray>{};
    for (const std::size_t i : wanted)
    {
        const VoxetProperty& p = voxet.properties[i];
        // A property's own file takes precedence over the ASCII file. The ASCII array is not moved
        // out, because the same property may be wanted again later in the list.
        out.push_back(p.path.empty() ? all[i] : read_binary_property(voxet, p, place));
    }
    return out;
}

} // namespace tavik::importers::gocad
