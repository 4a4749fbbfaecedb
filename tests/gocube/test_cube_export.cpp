// The cube's writers and every other writer that replaces a user's file: SEG-Y read back by an
// independent reader, a Voxet export imported again, and writers racing to one target or
// writing beside files and links the user keeps.
#include "tavik/core/error.h"
#include "tavik/core/ndarray.h"
#include "tavik/gocube/cube.h"
#include "tavik/gopoint/point.h"
#include "tavik/importers/loaders.h"
#include "tavik/utils/volbin.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

using namespace tavik;
using gocube::cube::Cube;
using test::k_python;
using test::run_command;
using test::TempDir;

// A cube of `nil` × `nxl` × `ndp` samples (value 1000 i + 100 j + k + `offset`), inlines from
// 10 by 2, crosslines from 20 by 1, depths from `dp_frst` by 4, on a rotated map grid.
std::shared_ptr<Cube> make_cube(std::int64_t nil, std::int64_t nxl, std::int64_t ndp,
                                double dp_frst, float offset = 0)
{
    // The samples are laid out so that a value gives away its place, which lets the round-trip
    // tests notice a swapped axis. With 3 inlines, 4 crosslines and 5 depths the sample at (2, 3,
    // 4) is 2304 plus the offset. This holds while there are at most 10 crosslines and 100 depths;
    // beyond that two places can share a value.
    auto cube = std::make_shared<Cube>("c");
    DictVidx& v = cube->dict_vidx;
    v.IL_FRST = 10;
    v.IL_NCRT = 2;
    v.IL_AMNT = static_cast<double>(nil);
    // The last number counts the steps between lines, not the lines: 3 inlines give 10 + 2 * 2 =
    // 14. One inline gives 10, equal to the first.
    v.IL_LAST = 10 + 2 * static_cast<double>(nil - 1);
    v.XL_FRST = 20;
    v.XL_NCRT = 1;
    v.XL_AMNT = static_cast<double>(nxl);
    v.XL_LAST = 20 + static_cast<double>(nxl - 1);
    v.DP_FRST = dp_frst;
    v.DP_NCRT = 4;
    v.DP_AMNT = static_cast<double>(ndp);
    v.DP_LAST = dp_frst + 4 * static_cast<double>(ndp - 1);
    // Map lengths of the two sides, 25 per inline step and 12.5 per crossline step. They are
    // multiplied below by the directions (0.6, 0.8) and (0.8, -0.6), which have length 1 and are
    // at right angles, so the sides keep these lengths. For 3 inlines and 4 crosslines they are 50
    // and 37.5, putting the far corners at (1030, 5040) and (1030, 4977.5).
    const double il_len = 25 * static_cast<double>(nil - 1);
    const double xl_len = 12.5 * static_cast<double>(nxl - 1);
    // Inlines run north-east, crosslines south-east.
    cube->dict_vxyz = {1000,
                       5000,
                       v.DP_FRST,
                       1000 + 0.6 * il_len,
                       5000 + 0.8 * il_len,
                       v.DP_FRST,
                       1000 + 0.8 * xl_len,
                       5000 - 0.6 * xl_len,
                       v.DP_FRST,
                       1000,
                       5000,
                       v.DP_LAST};
    // Filled with depth running fastest and inline slowest, which is the order the shape {nil,
    // nxl, ndp} gives to a flat list. Changing the nesting of the loops would need the shape
    // changed with it.
    std::vector<float> values;
    for (std::int64_t i = 0; i < nil; ++i)
    {
        for (std::int64_t j = 0; j < nxl; ++j)
        {
            for (std::int64_t k = 0; k < ndp; ++k)
            {
                values.push_back(static_cast<float>(1000 * i + 100 * j + k) + offset);
            }
        }
    }
    cube->add_property("amp", NdArray::from_values(values, {nil, nxl, ndp}));
    return cube;
}

// Binary mode keeps the bytes as they are on disk, which the header checks and the
// before-and-after comparisons rely on. A file that cannot be opened gives an empty string, not an
// error.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// next line may already read it or run it. An existing file is emptied first.
void write_file(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The names in `dir`, sorted.
std::vector<std::string> listing(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
    {
        names.push_back(e.path().filename().string());
    }
    // A directory iterator gives names in no set order. Sorting makes listings from two
    // directories comparable and lets written() join the files in the same order in both.
    std::sort(names.begin(), names.end());
    return names;
}

// Starts the interpreter and looks at its exit status, so a missing module and a missing
// interpreter both lead to a skipped test.
bool have_segyio()
{
    return run_command(k_python + " -c 'import segyio'").status == 0;
}

// What segyio reads from a SEG-Y file: the sample axis, line numbers, scaled CDP coordinates of
// the first and last trace, and every sample, one line each.
std::string segyio_summary(const std::string& file)
{
    // The five printed lines must stay in the order in which expected_summary joins its own. A
    // negative coordinate scalar divides and a positive one multiplies: 123450 with -100 is
    // 1234.5. Numbers are printed with %g, six significant digits, which is also what a C++ stream
    // prints by default, so the two texts can be compared as strings.
    const std::string script = "import segyio, sys\n"
                               "with segyio.open(sys.argv[1], iline=189, xline=193) as f:\n"
                               "    h0, h1 = f.header[0], f.header[f.tracecount - 1]\n"
                               "    F = segyio.TraceField\n"
                               "    print(' '.join('%g' % s for s in f.samples))\n"
                               "    print(' '.join(str(i) for i in f.ilines))\n"
                               "    print(' '.join(str(x) for x in f.xlines))\n"
                               "    sc = h0[F.SourceGroupScalar]\n"
                               "    c = lambda v: v / -sc if sc < 0 else v * sc\n"
                               "    print('%g %g %g %g' % (c(h0[F.CDP_X]), c(h0[F.CDP_Y]),"
                               " c(h1[F.CDP_X]), c(h1[F.CDP_Y])))\n"
                               "    print(' '.join('%g' % v for t in f.trace for v in t))\n";
    TempDir dir;
    write_file(dir / "read.py", script);
    const auto r = run_command(k_python + " " + (dir / "read.py").string() + " '" + file + "'");
    // ASSERT_EQ cannot be used in a function that returns a value. After a failure the error text
    // of the script is returned, and the caller's comparison then normally fails as well.
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// Builds from the cube's own index, corners and samples the text that segyio_summary should give
// for its exported file. The sample axis is handed in by the caller instead of being worked out
// from the index, so the test states the expected times outright.
std::string expected_summary(const Cube& cube, const std::vector<double>& samples)
{
    const DictVidx& v = cube.dict_vidx;
    std::ostringstream out;
    const auto join = [&](const std::vector<double>& xs)
    {
        for (std::size_t i = 0; i < xs.size(); ++i)
        {
            // The separator goes before every number but the first, so no blank is left at the end
            // of the line, as with Python's join.
            out << (i ? " " : "") << xs[i];
        }
        out << "\n";
    };
    join(samples);
    std::vector<double> il, xl;
    // Counting in doubles reaches the last line exactly because first, step and last are whole
    // numbers here: 10, 12, 14 for three inlines. A fractional step could miss the end by
    // rounding.
    for (double n = v.IL_FRST; n <= v.IL_LAST; n += v.IL_NCRT)
    {
        il.push_back(n);
    }
    for (double n = v.XL_FRST; n <= v.XL_LAST; n += v.XL_NCRT)
    {
        xl.push_back(n);
    }
    join(il);
    join(xl);
    // The far corner is not stored, so it is found as inline end plus crossline end minus origin.
    // For the 3 by 4 cube that is x = 1030 + 1030 - 1000 = 1060 and y = 5040 + 4977.5 - 5000 =
    // 5017.5.
    const DictVxyz& c = cube.dict_vxyz;
    // The last trace is at the far inline and far crossline.
    join({c.AXIS_ORX, c.AXIS_ORY, c.AXIS_ILX + c.AXIS_XLX - c.AXIS_ORX,
          c.AXIS_ILY + c.AXIS_XLY - c.AXIS_ORY});
    const NdArray& a = cube.prop.at("amp").array(cube.prop_array_key);
    std::vector<double> values;
    for (const float f : a.values<const float>())
    {
        values.push_back(f);
    }
    join(values);
    return out.str();
}

TEST(SegyExport, SegyioReadsTheSampleAxisLinesCoordinatesAndValues)
{
    if (!have_segyio())
    {
        GTEST_SKIP() << "python3-segyio is not installed";
    }
    TempDir dir;
    // A first sample at 100 is stated as it is; one at 2.5 and one at 40000 need the time
    // scalar, which segyio does not apply: their delay fields are checked directly.
    auto cube = make_cube(3, 4, 5, 100);
    const std::string file = (dir / "c.sgy").string();
    cube->write_segy(file, "amp");
    EXPECT_EQ(segyio_summary(file), expected_summary(*cube, {100, 104, 108, 112, 116}));
}

// The first sample's time is stated in every trace header as the delay recording time (bytes
// 109-110) and the scalar applied to times (bytes 215-216), big-endian: read from the file's
// bytes, so that no reader of SEG-Y is needed.
TEST(SegyExport, EveryTraceStatesTheFirstSampleInItsDelayBytes)
{
    // The same path is written again for each first time below, so every call after the first also
    // replaces an existing file.
    TempDir dir;
    const std::string file = (dir / "c.sgy").string();
    const auto delay_bytes = [&](double first)
    {
        auto c = make_cube(2, 3, 5, first);
        c->write_segy(file, "amp");
        const std::string bytes = read_file(file);
        // A trace is its 240-byte header and five samples of four bytes, 260 bytes. After the 3600
        // bytes of file headers come 2 * 3 = 6 traces, 5160 bytes in all.
        const std::size_t trace = 240 + 4 * 5;
        EXPECT_EQ(bytes.size(), 3600 + 6 * trace);
        // Equal headers fold into one entry, so comparing with a set of one proves that no trace
        // states anything different.
        std::set<std::array<int, 4>> found;
        // The bound is taken from the real size, so a file that is too short ends the loop early
        // instead of being read past its end; the size check above does not stop the lambda.
        for (std::size_t t = 0; 3600 + (t + 1) * trace <= bytes.size(); ++t)
        {
            const auto byte = [&](std::size_t at)
            {
                // SEG-Y numbers its header bytes from 1, hence the -1. Going through unsigned char
                // gives 0xFF as 255, where a signed char would give -1 and never match the
                // expected bytes.
                return static_cast<int>(
                    static_cast<unsigned char>(bytes[3600 + t * trace + at - 1]));
            };
            found.insert({byte(109), byte(110), byte(215), byte(216)});
        }
        return found;
    };
    using Bytes = std::set<std::array<int, 4>>;
    // A whole number is stated as it is (scalar 1); others with the scalar of revision 1.
    EXPECT_EQ(delay_bytes(100), (Bytes{{0x00, 0x64, 0x00, 0x01}}));
    // Negative times are stored in two's complement: 65536 - 40 = 65496, which is 0xFFD8.
    EXPECT_EQ(delay_bytes(-40), (Bytes{{0xFF, 0xD8, 0x00, 0x01}}));
    // A fraction is stored multiplied and the scalar is negative, meaning divide: 25 with -10
    // (0xFFF6) reads as 2.5.
    EXPECT_EQ(delay_bytes(2.5), (Bytes{{0x00, 0x19, 0xFF, 0xF6}}));
    // 40000 is above 32767, the most a signed 16-bit field holds, so it is stored as 4000 (0x0FA0)
    // with the scalar 10, meaning multiply.
    EXPECT_EQ(delay_bytes(40000), (Bytes{{0x0F, 0xA0, 0x00, 0x0A}}));
    // Ten is not enough for two decimals: -5 (0xFFFB) with -100 (0xFF9C) reads as -0.05.
    EXPECT_EQ(delay_bytes(-0.05), (Bytes{{0xFF, 0xFB, 0xFF, 0x9C}}));
    // The file still holds the export of -0.05. Even multiplied by 10000 the next first sample is
    // 1234.56, not a whole number, so the export must be refused, and the equal bytes afterwards
    // show that the refusal leaves the earlier file alone.
    const std::string before = read_file(file);
    EXPECT_ERROR(make_cube(2, 2, 3, 0.123456)->write_segy(file, "amp"), ValueError,
                 "cannot write SEG-Y: the first sample at 0.123456 cannot be stated in the delay "
                 "recording time (a whole number of -32768 to 32767, times or divided by 10 to "
                 "10000)");
    EXPECT_EQ(read_file(file), before);
}

// A public post-stack survey read by segyio, made into a cube and written again: the written
// file reads back with the survey's sample axis (its first time included), lines, trace
// positions and samples. The files are read where the machine keeps them, never copied.
TEST(SegyExport, PublicSurveysKeepTheirSampleAxisThroughAnExport)
{
    // The collection's folder can be set through this environment variable; where neither it nor
    // the default folder exists, the test is skipped, not failed.
    const char* env = std::getenv("TAVIK_REAL_FILES");
    const std::filesystem::path root = env ? env : "/work/shared/real-files";
    if (!have_segyio() || !std::filesystem::is_directory(root / "segy"))
    {
        GTEST_SKIP() << "no segyio or no SEG-Y files of the real-file collection";
    }
    // The survey's first time in milliseconds (delay-scalar.sgy states 10000 with the time
    // scalar -10, which segyio does not apply), its grid, the map place of three corner traces
    // and every sample, one line each.
    const std::string script =
        "import segyio, sys\n"
        "fn, t0 = sys.argv[1], float(sys.argv[2])\n"
        "with segyio.open(fn, ignore_geometry=True) as f:\n"
        "    F = segyio.TraceField\n"
        "    il = sorted(set(f.attributes(F.INLINE_3D)[:]))\n"
        "    xl = sorted(set(f.attributes(F.CROSSLINE_3D)[:]))\n"
        "    dt = segyio.tools.dt(f) / 1000\n"
        "    def xy(t):\n"
        "        h = f.header[t]; sc = h[F.SourceGroupScalar]\n"
        "        c = lambda v: v / -sc if sc < 0 else v * (sc or 1)\n"
        "        return '%r %r' % (float(c(h[F.CDP_X])), float(c(h[F.CDP_Y])))\n"
        "    n = len(xl)\n"
        "    print(t0, dt, len(f.samples), il[0], len(il), xl[0], len(xl))\n"
        "    print(xy(0), xy(n * (len(il) - 1)), xy(n - 1))\n"
        "    print(' '.join('%r' % float(v) for t in f.trace for v in t))\n";
    TempDir dir;
    // One script dumps both the public survey and the file written from it, so the two outputs can
    // be compared line by line. It prints with %r, the shortest text that reads back to the same
    // double, so no sample is changed on its way through text.
    write_file(dir / "dump.py", script);
    for (const auto& [file, t0] :
         {std::pair{"segy/segyio/f3.sgy", 4.0}, std::pair{"segy/segyio/small.sgy", 0.0},
          std::pair{"segy/segyio/delay-scalar.sgy", 1000.0}})
    {
        SCOPED_TRACE(file);
        const auto dump = run_command(k_python + " " + (dir / "dump.py").string() + " '" +
                                          (root / file).string() + "' " + std::to_string(t0),
                                      false);
        ASSERT_EQ(dump.status, 0) << dump.output;
        // Reads in the order the script prints: the grid line, three map places, then samples up
        // to the end of the output.
        std::istringstream in(dump.output);
        double first = 0, dt = 0;
        std::int64_t ns = 0, il0 = 0, nil = 0, xl0 = 0, nxl = 0;
        in >> first >> dt >> ns >> il0 >> nil >> xl0 >> nxl;
        // The places are those of the first trace, of the first trace on the last inline and of
        // the last trace on the first inline. That is the order origin, inline end, crossline end
        // needed below, and it relies on traces sorted by inline with the crossline running
        // fastest.
        std::array<double, 6> corners{};
        for (double& c : corners)
        {
            in >> c;
        }
        std::vector<float> values;
        for (double v = 0; in >> v;)
        {
            values.push_back(static_cast<float>(v));
        }
        // The grid has to be full, one trace for every pair of inline and crossline; with gaps the
        // list could not take the shape given to it below.
        ASSERT_EQ(static_cast<std::int64_t>(values.size()), nil * nxl * ns);
        auto cube = std::make_shared<Cube>("survey");
        DictVidx& v = cube->dict_vidx;
        // The lines are taken to step by 1, so the last number is the first plus the count minus
        // 1. The last time is likewise one step short of count times step: 75 samples from 4 by 4
        // end at 300.
        v = DictVidx{static_cast<double>(il0),
                     static_cast<double>(il0 + nil - 1),
                     1,
                     static_cast<double>(nil),
                     static_cast<double>(xl0),
                     static_cast<double>(xl0 + nxl - 1),
                     1,
                     static_cast<double>(nxl),
                     first,
                     first + dt * static_cast<double>(ns - 1),
                     dt,
                     static_cast<double>(ns)};
        // The depth end lies straight under the origin: the same map place, with the last time in
        // place of the first.
        cube->dict_vxyz = {corners[0], corners[1], first, corners[2], corners[3], first,
                           corners[4], corners[5], first, corners[0], corners[1], v.DP_LAST};
        cube->add_property("amp", NdArray::from_values(values, {nil, nxl, ns}));
        const std::string out = (dir / "out.sgy").string();
        cube->write_segy(out, "amp");
        // The first time is passed in and merely printed back by the script, so this dump says
        // nothing about the delay that was written. That is why the sample axis is read separately
        // through segyio_summary.
        const auto back = run_command(k_python + " " + (dir / "dump.py").string() + " '" + out +
                                          "' " + std::to_string(first),
                                      false);
        ASSERT_EQ(back.status, 0) << back.output;
        // The first time as segyio reads it from the written delay, and the rest as before.
        const auto summary = segyio_summary(out);
        // The sample axis is the first line of the summary; the other lines are covered by
        // comparing the dumps.
        const std::string samples = summary.substr(0, summary.find('\n'));
        std::ostringstream want;
        for (std::int64_t k = 0; k < ns; ++k)
        {
            want << (k ? " " : "") << first + dt * static_cast<double>(k);
        }
        EXPECT_EQ(samples, want.str());
        // Grid and corner places line by line; the samples, a long line, only as equal or not.
        std::istringstream got_lines(back.output), want_lines(dump.output);
        std::string got_line, want_line;
        // The three lines are the grid, the corner places and the samples.
        for (int line = 0; line < 3; ++line)
        {
            std::getline(got_lines, got_line);
            std::getline(want_lines, want_line);
            if (line < 2)
            {
                EXPECT_EQ(got_line, want_line);
            }
            else
            {
                EXPECT_TRUE(got_line == want_line) << "the samples differ";
            }
        }
    }
}

TEST(VoxetExport, ImportGivesBackTheSameCube)
{
    TempDir dir;
    // 5 × 5 × 50 once came back 50 × 5 × 5.
    for (const auto& [nil, nxl, ndp] :
         {std::array<std::int64_t, 3>{5, 5, 50}, {3, 4, 6}, {1, 2, 3}})
    {
        auto cube = make_cube(nil, nxl, ndp, 100);
        const std::string file = (dir / "v.vo").string();
        // The shapes share one path, so the second and third exports replace the files of the one
        // before. The shape with a single inline has its inline end on the origin, and its index
        // must still come back in full.
        cube->write_voxet(file, {"amp"});
        const std::string header = read_file(file);
        EXPECT_NE(header.find("ZPOSITIVE Depth\n"), std::string::npos);
        EXPECT_NE(header.find("AXIS_N " + std::to_string(nil) + " " + std::to_string(nxl) + " " +
                              std::to_string(ndp) + "\n"),
                  std::string::npos);
        // The imported cube is compared at three strengths: the index has to be equal, corners may
        // differ by 1e-9, and samples must be bit-for-bit the same values in the same order.
        auto back = importers::loaders::import_voxet(file, "DEFAULT", "back");
        EXPECT_EQ(back->dict_vidx, cube->dict_vidx) << nil << " " << nxl << " " << ndp;
        const DictVxyz& a = back->dict_vxyz;
        const DictVxyz& b = cube->dict_vxyz;
        for (const auto& [x, y] : {std::pair{a.AXIS_ORX, b.AXIS_ORX},
                                   {a.AXIS_ORY, b.AXIS_ORY},
                                   {a.AXIS_ILX, b.AXIS_ILX},
                                   {a.AXIS_ILY, b.AXIS_ILY},
                                   {a.AXIS_XLX, b.AXIS_XLX},
                                   {a.AXIS_XLY, b.AXIS_XLY},
                                   {a.AXIS_ORZ, b.AXIS_ORZ},
                                   {a.AXIS_DPZ, b.AXIS_DPZ}})
        {
            EXPECT_NEAR(x, y, 1e-9);
        }
        const NdArray& va = back->prop.at("amp").array(back->prop_array_key);
        const NdArray& vb = cube->prop.at("amp").array(cube->prop_array_key);
        // Has to stop the test on a difference: std::equal is given no end for the second range
        // and would read past it if that array were smaller.
        ASSERT_EQ(va.shape(), vb.shape());
        EXPECT_TRUE(std::equal(va.values<const float>().begin(), va.values<const float>().end(),
                               vb.values<const float>().begin()));
    }
}

// The first call names a property twice, the second holds a slash. No property '../b' was added to
// the cube, yet the error is about the character, so the name is judged before a missing property
// is reported. The empty directory at the end shows that neither call had created a file.
TEST(VoxetExport, RefusesNamesItCannotStoreBeforeWritingAnything)
{
    TempDir dir;
    auto cube = make_cube(2, 2, 2, 0);
    cube->add_property("b", NdArray::zeros(DType::float32, {2, 2, 2}));
    const std::string file = (dir / "v.vo").string();
    EXPECT_ERROR(cube->write_voxet(file, {"amp", "b", "amp"}), ValueError,
                 "cannot write a Voxet of cube 'c': the property 'amp' is named twice");
    EXPECT_ERROR(cube->write_voxet(file, {"../b"}), ValueError,
                 "cannot write a Voxet of cube 'c': the property name '../b' holds a character a "
                 "Voxet cannot store ('/', '\"' or a control character)");
    EXPECT_TRUE(listing(dir.path()).empty());
}

// Every writer that replaces a user's file, as a function of the target and of which of two
// different contents to write.
struct Writer
{
    // Used in failure messages only, to tell which writer a looped check was on.
    const char* name;
    std::function<void(const std::string&, int)> write;
};

// The test data behind the writers is static: it is built on the first call, shared by all the
// tests below, and usable from lambdas that capture nothing. Two threads writing with different w
// read different objects.
std::vector<Writer> writers()
{
    // The contents differ strongly in size, 6 * 7 * 80 = 3360 samples against 3 * 2 * 10 = 60, so
    // a file begun by one writer and ended by the other matches neither.
    static const auto cubes = std::array{make_cube(6, 7, 80, 0), make_cube(3, 2, 10, 8, 0.5F)};
    static const auto points = []
    {
        std::array<std::shared_ptr<gopoint::point::Point>, 2> out;
        for (int w = 0; w < 2; ++w)
        {
            out[static_cast<std::size_t>(w)] = std::make_shared<gopoint::point::Point>("p");
            std::vector<double> xyz;
            for (int i = 0; i < (w == 0 ? 3000 : 10); ++i)
            {
                // Adding w to y makes even the first ten points, which both lists have, differ
                // between the two.
                xyz.insert(xyz.end(), {1.0 * i, 2.0 * i + w, 3.0});
            }
            // The flat list has three numbers a point, so 9000 numbers become 3000 rows of 3.
            out[static_cast<std::size_t>(w)]->set_vertexes(
                NdArray::from_values(xyz, {static_cast<std::int64_t>(xyz.size() / 3), 3}));
        }
        return out;
    }();
    return {
        {"SEG-Y",
         [](const std::string& f, int w)
         {
             cubes[static_cast<std::size_t>(w)]->write_segy(f, "amp");
         }},
        {"Voxet",
         [](const std::string& f, int w)
         {
             cubes[static_cast<std::size_t>(w)]->write_voxet(f, {"amp"});
         }},
        {"binary cube",
         [](const std::string& f, int w)
         {
             cubes[static_cast<std::size_t>(w)]->write_rux_parms(f, "amp");
         }},
        {"point text",
         [](const std::string& f, int w)
         {
             points[static_cast<std::size_t>(w)]->write_ascii(f, {"X", "Y", "Z"}, {-1, -1, -1});
         }},
    };
}

// The files a writer leaves for `target`: the target and, for the Voxet and binary cube, its
// companion files.
std::string written(const std::filesystem::path& dir, const std::string& target)
{
    // Joins names as well as contents, so a companion file that is missing, extra or from the
    // other writer changes the text. Files are picked by the target's stem: for "out.dat" every
    // name beginning with "out" counts.
    std::string all;
    for (const std::string& name : listing(dir))
    {
        if (name.starts_with(std::filesystem::path(target).stem().string()))
        {
            all += name + "\n" + read_file(dir / name) + "\n";
        }
    }
    return all;
}

TEST(ReplacingWriters, TwoWritersToOneTargetLeaveOneCompleteWrite)
{
    for (const Writer& writer : writers())
    {
        TempDir dir;
        std::array<std::string, 2> alone;
        for (int w = 0; w < 2; ++w)
        {
            // Each content is first written alone, in a directory of its own but under the same
            // file name as in the race, because the names are part of the compared text.
            TempDir own;
            writer.write((own / "out.dat").string(), w);
            alone[static_cast<std::size_t>(w)] = written(own.path(), "out.dat");
        }
        // If both contents gave the same text, the either-or check after the race would prove
        // nothing.
        ASSERT_NE(alone[0], alone[1]);
        const std::string target = (dir / "out.dat").string();
        // How the threads interleave is up to the scheduler, so the race is run twenty times.
        // Later rounds start with the previous round's files in place, and so also cover replacing
        // a complete set.
        for (int round = 0; round < 20; ++round)
        {
            std::atomic<int> failures{0};
            std::array<std::thread, 2> threads;
            for (int w = 0; w < 2; ++w)
            {
                // w is copied since the loop changes it while the thread runs. The rest is taken
                // by reference and outlives the threads, which are joined before the round ends.
                threads[static_cast<std::size_t>(w)] = std::thread(
                    [&, w]
                    {
                        // An exception leaving a thread's function would end the whole test
                        // program, so it is turned into a test failure here.
                        try
                        {
                            writer.write(target, w);
                        }
                        catch (const std::exception& e)
                        {
                            ADD_FAILURE() << writer.name << ": " << e.what();
                            ++failures;
                        }
                    });
            }
            for (auto& t : threads)
            {
                t.join();
            }
            ASSERT_EQ(failures, 0) << writer.name;
            const std::string now = written(dir.path(), "out.dat");
            // The target and its companions must come from the same writer; a header from one
            // beside data from the other fails. The comparison is made inside ASSERT_TRUE so that
            // a failure does not print whole binary files.
            ASSERT_TRUE(now == alone[0] || now == alone[1]) << writer.name << " round " << round;
        }
        // No temporary is left behind.
        for (const std::string& name : listing(dir.path()))
        {
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << writer.name << ": " << name;
        }
    }
}

TEST(ReplacingWriters, FilesAndLinksBesideTheTargetAreLeftAlone)
{
    for (const Writer& writer : writers())
    {
        TempDir dir;
        const std::filesystem::path target = dir / "out.dat";
        // The link below points here. A writer that opened "out.dat.part" for writing would follow
        // the link and overwrite this file, which the first check would show.
        write_file(dir / "victim", "the user's file");
        // Names the writers once staged their files under.
        std::filesystem::create_symlink(dir / "victim", dir / "out.dat.part");
        write_file(dir / "out.dat.partial", "kept");
        writer.write(target.string(), 0);
        EXPECT_EQ(read_file(dir / "victim"), "the user's file") << writer.name;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "out.dat.part")) << writer.name;
        EXPECT_EQ(read_file(dir / "out.dat.partial"), "kept") << writer.name;
        EXPECT_TRUE(std::filesystem::is_regular_file(target)) << writer.name;
    }
}

// An export given the name of the project open in the program (held with flock) once replaced
// the project under the program editing it.
TEST(ReplacingWriters, AFileHeldOpenAsAProjectIsNotReplaced)
{
    for (const Writer& writer : writers())
    {
        TempDir dir;
        const std::filesystem::path target = dir / "out.dat";
        write_file(target, "the open project");
        // The lock belongs to this opening of the file, so a writer in the same process that opens
        // the file again meets it as another process would. A read-only descriptor is enough for
        // flock, and O_CLOEXEC keeps it out of programs that are started meanwhile. Closing it
        // gives up the lock.
        const int held = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        EXPECT_ERROR(writer.write(target.string(), 0), OSError,
                     "cannot write '" + target.string() +
                         "': it is a project open for writing (this program, process " +
                         std::to_string(::getpid()) +
                         "), so it is left as it is; choose another name");
        ::close(held);
        EXPECT_EQ(read_file(target), "the open project") << writer.name;
        // Neither a temporary nor a companion file may appear: the writer has to notice the lock
        // before it leaves anything in the directory.
        EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"out.dat"}) << writer.name;
    }
}

TEST(ReplacingWriters, AFailureIsReportedAndLeavesNoFile)
{
    for (const Writer& writer : writers())
    {
        TempDir dir;
        // A directory under the target's name makes the final replacement impossible, and the
        // missing parent in the second call makes it impossible to create any file. The listing
        // afterwards must hold the directory alone, so whatever was staged for the first call has
        // to be removed again.
        std::filesystem::create_directory(dir / "out.dat");
        EXPECT_THROW(writer.write((dir / "out.dat").string(), 0), OSError) << writer.name;
        EXPECT_THROW(writer.write((dir / "missing" / "out.dat").string(), 0), OSError)
            << writer.name;
        EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"out.dat"}) << writer.name;
    }
}

} // namespace
