// The cube's writers: SEG-Y through segyio, GOCAD Voxet, the binary cube file pair. Each one
// checks everything it can before it creates a file, writes into a temporary file beside its
// target and renames it over the target only once the file is complete, so that a failure never
// leaves a half-written file under the target's name.
#include "tavik/gocube/cube.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/core/replacefile.h"
#include "tavik/utils/volbin.h"

#include <segyio/segy.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

namespace tavik::gocube::cube
{

namespace
{

namespace fs = std::filesystem;

struct Grid
{
    std::int64_t nil = 0;
    std::int64_t nxl = 0;
    std::int64_t ndp = 0;
};

// The property's array, checked against the cube's index.
const NdArray& checked_array(const Cube& cube, const std::string& prop_name, Grid& grid)
{
    const auto found = cube.prop.find(prop_name);
    if (found == cube.prop.end())
    {
        throw KeyError(prop_name);
    }
    const NdArray& a = found->second.array(cube.prop_array_key);
    const DictVidx& v = cube.dict_vidx;
    grid = {trunc_to_int64(v.IL_AMNT), trunc_to_int64(v.XL_AMNT), trunc_to_int64(v.DP_AMNT)};
    if (a.dtype() == DType::text || a.shape() != Shape{grid.nil, grid.nxl, grid.ndp} ||
        grid.nil < 1 || grid.nxl < 1 || grid.ndp < 1)
    {
        throw ValueError("cannot export property '" + prop_name + "' of cube '" + cube.name +
                         "': its array " + shape_text(a.shape()) +
                         " does not match the cube's index");
    }
    return a;
}

std::int32_t to_int32(double value, const char* what)
{
    const double r = std::round(value);
    if (!std::isfinite(r) || r < std::numeric_limits<std::int32_t>::min() ||
        r > std::numeric_limits<std::int32_t>::max())
    {
        throw ValueError(std::string("cannot write SEG-Y: ") + what + " " + std::to_string(value) +
                         " does not fit its header field");
    }
    return static_cast<std::int32_t>(r);
}

// Runs one call of segyio on the file `shown` and throws when it fails: with the system's reason
// when the file system gave one (a full disk, a file too large), else with segyio's error.
template <class Call>
void segy_call(const std::string& shown, const std::string& what, Call call)
{
    errno = 0;
    const int rc = call();
    if (rc == SEGY_OK)
    {
        return;
    }
    if (errno != 0)
    {
        throw OSError("cannot write '" + shown + "': " + os_reason(errno));
    }
    throw OSError("cannot write SEG-Y file '" + shown + "': " + what + " failed (segyio error " +
                  std::to_string(rc) + ")");
}

struct SegyCloser
{
    void operator()(segy_file* fp) const
    {
        segy_close(fp);
    }
};

std::array<char, SEGY_TEXT_HEADER_SIZE + 1> text_header(const Cube& cube, const std::string& prop)
{
    std::array<char, SEGY_TEXT_HEADER_SIZE + 1> text{};
    text.fill(' ');
    const std::string lines[] = {"C 1 tavik cube " + cube.name, "C 2 property " + prop,
                                 "C 3 inline bytes 189, crossline bytes 193, cdp x/y 181/185"};
    for (std::size_t l = 0; l < std::size(lines); ++l)
    {
        lines[l].copy(text.data() + l * 80, std::min<std::size_t>(80, lines[l].size()));
    }
    for (std::size_t l = std::size(lines); l < 40; ++l)
    {
        const std::string c = "C" + std::to_string(l + 1);
        c.copy(text.data() + l * 80, c.size());
    }
    text[SEGY_TEXT_HEADER_SIZE] = '\0';
    return text;
}

// Map x, y of the trace at inline index i, crossline index j from the cube's corners.
std::array<double, 2> trace_xy(const DictVxyz& c, const Grid& g, std::int64_t i, std::int64_t j)
{
    const double fi = g.nil > 1 ? static_cast<double>(i) / static_cast<double>(g.nil - 1) : 0.0;
    const double fj = g.nxl > 1 ? static_cast<double>(j) / static_cast<double>(g.nxl - 1) : 0.0;
    return {c.AXIS_ORX + fi * (c.AXIS_ILX - c.AXIS_ORX) + fj * (c.AXIS_XLX - c.AXIS_ORX),
            c.AXIS_ORY + fi * (c.AXIS_ILY - c.AXIS_ORY) + fj * (c.AXIS_XLY - c.AXIS_ORY)};
}

// The cube's (inline, crossline, depth) values as a voxet property file, whose first axis (the
// inline) runs fastest. Each task takes a block of depths and crosslines: it reads each trace's
// run of those depths (one cache line), gathers them into one run per depth of the block's
// crosslines (contiguous in the file) and writes those runs at their places, so that the file
// is written in large pieces from every core.
template <class T>
void write_voxet_values(ReplacingFile& file, const T* src, const Grid& g)
{
    constexpr std::int64_t k_depths = 16;
    constexpr std::int64_t k_block_values = std::int64_t{1} << 20;
    const std::int64_t crosslines =
        std::clamp<std::int64_t>(k_block_values / (k_depths * g.nil), 1, g.nxl);
    const std::int64_t depth_blocks = (g.ndp + k_depths - 1) / k_depths;
    const std::int64_t crossline_blocks = (g.nxl + crosslines - 1) / crosslines;
    tbb::parallel_for(
        tbb::blocked_range<std::int64_t>(0, checked_mul(depth_blocks, crossline_blocks)),
        [&](const tbb::blocked_range<std::int64_t>& r)
        {
            std::vector<std::uint32_t> buf;
            for (std::int64_t t = r.begin(); t != r.end(); ++t)
            {
                const std::int64_t k0 = (t / crossline_blocks) * k_depths;
                const std::int64_t k1 = std::min(g.ndp, k0 + k_depths);
                const std::int64_t j0 = (t % crossline_blocks) * crosslines;
                const std::int64_t j1 = std::min(g.nxl, j0 + crosslines);
                const std::int64_t run = (j1 - j0) * g.nil;
                buf.resize(static_cast<std::size_t>((k1 - k0) * run));
                for (std::int64_t j = j0; j < j1; ++j)
                {
                    for (std::int64_t i = 0; i < g.nil; ++i)
                    {
                        const T* trace = src + (i * g.nxl + j) * g.ndp;
                        std::uint32_t* out = buf.data() + (j - j0) * g.nil + i;
                        for (std::int64_t k = k0; k < k1; ++k)
                        {
                            const auto f = static_cast<float>(trace[k]);
                            out[(k - k0) * run] =
                                __builtin_bswap32(std::bit_cast<std::uint32_t>(f));
                        }
                    }
                }
                for (std::int64_t k = k0; k < k1; ++k)
                {
                    file.write_at(buf.data() + (k - k0) * run, static_cast<std::size_t>(4 * run),
                                  4 * ((k * g.nxl + j0) * g.nil));
                }
            }
        });
}

void write_voxet_data(ReplacingFile& file, const NdArray& a, const Grid& g)
{
    switch (a.dtype())
    {
    case DType::float32:
        return write_voxet_values(file, a.values<const float>().data(), g);
    case DType::float64:
        return write_voxet_values(file, a.values<const double>().data(), g);
    case DType::int32:
        return write_voxet_values(file, a.values<const std::int32_t>().data(), g);
    case DType::int64:
        return write_voxet_values(file, a.values<const std::int64_t>().data(), g);
    case DType::text:
        break;
    }
    throw TypeError("cannot write an array of " + a.dtype_name() + " as cube data");
}

std::string num(double value)
{
    return format_double(value);
}

// The delay recording time (trace bytes 109-110) and the scalar applied to times (bytes
// 215-216) that state `first`, the first sample's time or depth. A whole number that fits the
// field is written as it is (scalar 1), so that readers that ignore the scalar read it too;
// otherwise the value is scaled as revision 1 allows (a divisor or multiplier of 10 to 10,000)
// when that states it exactly, and refused when nothing does.
std::pair<int, int> delay_time(double first)
{
    const auto exact = [](double v, int& out)
    {
        const double r = std::round(v);
        if (!std::isfinite(v) || r < -32768 || r > 32767 ||
            std::abs(v - r) > 1e-9 * std::max(1.0, std::abs(v)))
        {
            return false;
        }
        out = static_cast<int>(r);
        return true;
    };
    int value = 0;
    double factor = 1;
    for (int scalar = 1; scalar <= 10000; scalar *= 10, factor *= 10)
    {
        if (exact(first * factor, value))
        {
            return {value, scalar == 1 ? 1 : -scalar};
        }
    }
    for (int scalar = 10; scalar <= 10000; scalar *= 10)
    {
        if (exact(first / scalar, value))
        {
            return {value, scalar};
        }
    }
    throw ValueError("cannot write SEG-Y: the first sample at " + num(first) +
                     " cannot be stated in the delay recording time (a whole number of -32768 to "
                     "32767, times or divided by 10 to 10000)");
}

} // namespace

void Cube::write_segy(const std::string& file_name, const std::string& prop_name) const
{
    Grid g;
    const NdArray& a = checked_array(*this, prop_name, g);
    const DictVidx& v = dict_vidx;
    const std::int32_t ns = to_int32(static_cast<double>(g.ndp), "sample count");
    const std::int32_t dt = to_int32(v.DP_NCRT * 1000.0, "sample interval");
    if (ns > 65535 || dt <= 0 || dt > 65535)
    {
        throw ValueError("cannot write SEG-Y: " + std::to_string(ns) + " samples at interval " +
                         std::to_string(dt) + " do not fit the binary header");
    }
    const auto [delay, time_scalar] = delay_time(v.DP_FRST);
    const std::int64_t ntraces = checked_mul(g.nil, g.nxl);
    to_int32(static_cast<double>(ntraces), "trace count");
    to_int32(v.IL_FRST + v.IL_NCRT * static_cast<double>(g.nil - 1), "inline number");
    to_int32(v.XL_FRST + v.XL_NCRT * static_cast<double>(g.nxl - 1), "crossline number");
    const NdArray values = a.dtype() == DType::float32 ? a : a.astype(DType::float32);

    ReplacingFile target(file_name);
    // segyio opens files by name: the temporary is checked to be the file made above, before and
    // after it is written through that name.
    if (!target.temp_is_ours())
    {
        throw OSError("cannot write '" + file_name + "': its temporary file was replaced");
    }
    errno = 0;
    std::unique_ptr<segy_file, SegyCloser> fp(segy_open(target.temp_path().c_str(), "r+b"));
    if (!fp)
    {
        throw OSError("cannot write '" + file_name + "': " + os_reason(errno != 0 ? errno : EIO));
    }
    const auto check = [&file_name](const std::string& what, auto call)
    {
        segy_call(file_name, what, call);
    };
    check("the text header",
          [&]
          {
              return segy_write_textheader(fp.get(), 0, text_header(*this, prop_name).data());
          });
    std::array<char, SEGY_BINARY_HEADER_SIZE> bin{};
    segy_set_bfield(bin.data(), SEGY_BIN_INTERVAL, dt);
    segy_set_bfield(bin.data(), SEGY_BIN_SAMPLES, ns);
    segy_set_bfield(bin.data(), SEGY_BIN_FORMAT, SEGY_IEEE_FLOAT_4_BYTE);
    segy_set_bfield(bin.data(), SEGY_BIN_SORTING_CODE, 2);
    segy_set_bfield(bin.data(), SEGY_BIN_MEASUREMENT_SYSTEM, 1);
    segy_set_bfield(bin.data(), SEGY_BIN_SEGY_REVISION, 0x100);
    segy_set_bfield(bin.data(), SEGY_BIN_TRACE_FLAG, 1);
    check("the binary header",
          [&]
          {
              return segy_write_binheader(fp.get(), bin.data());
          });
    const long trace0 = SEGY_TEXT_HEADER_SIZE + SEGY_BINARY_HEADER_SIZE;
    const int bsize = segy_trsize(SEGY_IEEE_FLOAT_4_BYTE, ns);
    std::vector<float> buf(static_cast<std::size_t>(ns));
    const auto src = values.values<float>();
    for (std::int64_t i = 0; i < g.nil; ++i)
    {
        for (std::int64_t j = 0; j < g.nxl; ++j)
        {
            const auto t = static_cast<int>(i * g.nxl + j);
            const auto xy = trace_xy(dict_vxyz, g, i, j);
            std::array<char, SEGY_TRACE_HEADER_SIZE> th{};
            segy_set_field(th.data(), SEGY_TR_SEQ_LINE, t + 1);
            segy_set_field(th.data(), SEGY_TR_SEQ_FILE, t + 1);
            segy_set_field(th.data(), SEGY_TR_TRACE_ID, 1);
            segy_set_field(th.data(), SEGY_TR_INLINE,
                           to_int32(v.IL_FRST + v.IL_NCRT * static_cast<double>(i), "inline"));
            segy_set_field(th.data(), SEGY_TR_CROSSLINE,
                           to_int32(v.XL_FRST + v.XL_NCRT * static_cast<double>(j), "crossline"));
            segy_set_field(th.data(), SEGY_TR_SOURCE_GROUP_SCALAR, -100);
            segy_set_field(th.data(), SEGY_TR_CDP_X, to_int32(xy[0] * 100.0, "map x"));
            segy_set_field(th.data(), SEGY_TR_CDP_Y, to_int32(xy[1] * 100.0, "map y"));
            segy_set_field(th.data(), SEGY_TR_DELAY_REC_TIME, delay);
            segy_set_field(th.data(), SEGY_TR_SCALAR_TRACE_HEADER, time_scalar);
            segy_set_field(th.data(), SEGY_TR_SAMPLE_COUNT, ns);
            segy_set_field(th.data(), SEGY_TR_SAMPLE_INTER, dt);
            check("a trace header",
                  [&]
                  {
                      return segy_write_traceheader(fp.get(), t, th.data(), trace0, bsize);
                  });
            std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(t) * ns, ns, buf.begin());
            segy_from_native(SEGY_IEEE_FLOAT_4_BYTE, ns, buf.data());
            check("a trace",
                  [&]
                  {
                      return segy_writetrace(fp.get(), t, buf.data(), trace0, bsize);
                  });
        }
    }
    check("flushing",
          [&]
          {
              return segy_flush(fp.get(), false);
          });
    check("closing",
          [&]
          {
              return segy_close(fp.release());
          });
    target.commit();
}

void Cube::write_voxet(const std::string& file_name,
                       const std::vector<std::string>& prop_names) const
{
    const std::string what = "cannot write a Voxet of cube '" + name + "'";
    if (prop_names.empty())
    {
        throw ValueError(what + ": no property named");
    }
    Grid g;
    std::vector<const NdArray*> arrays;
    for (std::size_t n = 0; n < prop_names.size(); ++n)
    {
        const std::string& p = prop_names[n];
        if (p.empty())
        {
            throw ValueError(what + ": an empty property name");
        }
        // The name becomes part of a file name beside the header and a quoted word of it.
        if (std::any_of(p.begin(), p.end(),
                        [](char c)
                        {
                            return c == '/' || c == '"' || static_cast<unsigned char>(c) < 0x20;
                        }))
        {
            throw ValueError(what + ": the property name '" + p +
                             "' holds a character a Voxet cannot store ('/', '\"' or a "
                             "control character)");
        }
        if (std::find(prop_names.begin(), prop_names.begin() + static_cast<std::ptrdiff_t>(n), p) !=
            prop_names.begin() + static_cast<std::ptrdiff_t>(n))
        {
            throw ValueError(what + ": the property '" + p + "' is named twice");
        }
        arrays.push_back(&checked_array(*this, p, g));
    }
    const fs::path header(file_name);
    const fs::path dir = header.parent_path();
    // The header comes first, so that every check of the target is made before any data file
    // is created.
    ReplacingFile head(file_name);
    std::vector<std::unique_ptr<ReplacingFile>> targets;
    std::vector<std::string> data_names;
    for (const std::string& p : prop_names)
    {
        data_names.push_back(header.stem().string() + "_" + p + "@@");
        targets.push_back(std::make_unique<ReplacingFile>((dir / data_names.back()).string()));
    }
    const DictVxyz& c = dict_vxyz;
    // Inline, crossline and depth on the axes u, v and w; z is depth, positive downwards.
    const DictVidx& vidx = dict_vidx;
    // The line numbers go in the header, where tavik's import finds them again.
    std::string text = "GOCAD Voxet 1\nHEADER {\nname:" + name +
                       "\ntavik_inlines:" + num(vidx.IL_FRST) + " " + num(vidx.IL_NCRT) +
                       "\ntavik_crosslines:" + num(vidx.XL_FRST) + " " + num(vidx.XL_NCRT) +
                       "\n}\n";
    text += "GOCAD_ORIGINAL_COORDINATE_SYSTEM\nNAME Default\nAXIS_NAME \"X\" \"Y\" \"Z\"\n"
            "AXIS_UNIT \"m\" \"m\" \"m\"\nZPOSITIVE Depth\nEND_ORIGINAL_COORDINATE_SYSTEM\n";
    text += "AXIS_O " + num(c.AXIS_ORX) + " " + num(c.AXIS_ORY) + " " + num(c.AXIS_ORZ) + "\n";
    text += "AXIS_U " + num(c.AXIS_ILX - c.AXIS_ORX) + " " + num(c.AXIS_ILY - c.AXIS_ORY) + " " +
            num(c.AXIS_ILZ - c.AXIS_ORZ) + "\n";
    text += "AXIS_V " + num(c.AXIS_XLX - c.AXIS_ORX) + " " + num(c.AXIS_XLY - c.AXIS_ORY) + " " +
            num(c.AXIS_XLZ - c.AXIS_ORZ) + "\n";
    text += "AXIS_W " + num(c.AXIS_DPX - c.AXIS_ORX) + " " + num(c.AXIS_DPY - c.AXIS_ORY) + " " +
            num(c.AXIS_DPZ - c.AXIS_ORZ) + "\n";
    text += "AXIS_MIN 0 0 0\nAXIS_MAX 1 1 1\n";
    text += "AXIS_N " + std::to_string(g.nil) + " " + std::to_string(g.nxl) + " " +
            std::to_string(g.ndp) + "\n";
    text += "AXIS_NAME \"IL\" \"XL\" \"Z\"\nAXIS_TYPE even even even\n";
    for (std::size_t n = 0; n < prop_names.size(); ++n)
    {
        const std::string id = std::to_string(n + 1);
        text += "\nPROPERTY " + id + " \"" + prop_names[n] + "\"\n";
        text += "PROP_ESIZE " + id + " 4\nPROP_ETYPE " + id + " IEEE\nPROP_FORMAT " + id +
                " RAW\nPROP_OFFSET " + id + " 0\nPROP_FILE " + id + " " + data_names[n] + "\n";
    }
    text += "END\n";
    for (std::size_t n = 0; n < prop_names.size(); ++n)
    {
        write_voxet_data(*targets[n], *arrays[n], g);
    }
    head.write(text.data(), text.size());
    std::vector<ReplacingFile*> all;
    for (auto& t : targets)
    {
        all.push_back(t.get());
    }
    all.push_back(&head);
    ReplacingFile::commit_all(all);
}

void Cube::write_rux_parms(const std::string& file_name, const std::string& prop_name) const
{
    Grid g;
    const NdArray& a = checked_array(*this, prop_name, g);
    // The property name becomes the file's DATA_VEL_TYPE word, which cannot hold blanks.
    if (prop_name.find_first_of(" \t\r\n\f\v") != std::string::npos)
    {
        throw ValueError("cannot write the binary cube of property '" + prop_name +
                         "': a name with blanks cannot be stored in the parameter file");
    }
    DictParm parm = dict_parm.value_or(DictParm{});
    const DictVidx& v = dict_vidx;
    const DictVxyz& c = dict_vxyz;
    parm.NTRACE = g.nxl;
    parm.NPANEL = g.nil;
    parm.NSAMPLE = g.ndp;
    parm.TRACE_START = parm.TRACE_START.value_or(c.AXIS_ORX);
    parm.PANEL_START = parm.PANEL_START.value_or(c.AXIS_ORY);
    parm.SAMPLE_START = parm.SAMPLE_START.value_or(v.DP_FRST);
    parm.SAMPLE_INC = parm.SAMPLE_INC.value_or(v.DP_NCRT);
    const double trdx = g.nxl > 1 ? (c.AXIS_XLX - c.AXIS_ORX) / static_cast<double>(g.nxl - 1) : 0;
    const double trdy = g.nxl > 1 ? (c.AXIS_XLY - c.AXIS_ORY) / static_cast<double>(g.nxl - 1) : 0;
    const double pndx = g.nil > 1 ? (c.AXIS_ILX - c.AXIS_ORX) / static_cast<double>(g.nil - 1) : 0;
    const double pndy = g.nil > 1 ? (c.AXIS_ILY - c.AXIS_ORY) / static_cast<double>(g.nil - 1) : 0;
    parm.TRDX = parm.TRDX.value_or(trdx);
    parm.TRDY = parm.TRDY.value_or(trdy);
    parm.PNDX = parm.PNDX.value_or(pndx);
    parm.PNDY = parm.PNDY.value_or(pndy);
    parm.TRACE_INC = parm.TRACE_INC.value_or(std::hypot(*parm.TRDX, *parm.TRDY));
    parm.PANEL_INC = parm.PANEL_INC.value_or(std::hypot(*parm.PNDX, *parm.PNDY));
    parm.DATA_PRECISION = parm.DATA_PRECISION.value_or(4);
    parm.DATA_VEL_TYPE = prop_name;
    parm.DEPTH_OUTPUT = parm.DEPTH_OUTPUT.value_or("POSITIVE");
    parm.TRACE_UNIT = parm.TRACE_UNIT.value_or("METERS");
    parm.PANEL_UNIT = parm.PANEL_UNIT.value_or("METERS");
    parm.SAMPLE_UNIT = parm.SAMPLE_UNIT.value_or("MSECS");
    parm.DATA_UNIT = parm.DATA_UNIT.value_or("METERSPERSEC");
    const fs::path parmfn(file_name);
    fs::path seisfn = parmfn;
    seisfn.replace_extension(".seis");
    // Both files are checked and written before either replaces its target, and they replace
    // their targets together: a parameter file is only ever left beside its own complete data.
    const std::string text = utils::volbin::parm_file_text(parmfn.string(), parm);
    ReplacingFile parm_file(parmfn.string());
    ReplacingFile seis_file(seisfn.string());
    utils::volbin::write_seis_to(seis_file, a);
    parm_file.write(text.data(), text.size());
    ReplacingFile::commit_all({&seis_file, &parm_file});
}

void Cube::write_javaseis(const std::string& dir_name, const std::string& /*prop_name*/) const
{
    throw NotImplementedError("JavaSeis export is not available: no JavaSeis writer is installed "
                              "(cannot write '" +
                              dir_name + "')");
}

} // namespace tavik::gocube::cube
