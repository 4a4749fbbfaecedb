// The hub's cube exports and managers, sub-cubes and new cubes, arbitrary-line sections, surfaces
// from points and tsurfs and vertex normals, with the host pieces they stand on.
#include "hub_fixture.h"
#include "test_support.h"

#include "tavik/core/error.h"
#include "tavik/core/loader.h"
#include "tavik/gotsurf/new/new.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/gocube/new/new.h"
#include "tavik/goline/line.h"
#include "tavik/plotting/surface_visual.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/volbin.h"
#include "tavik/utils/worker_thread.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>

#include <segyio/segy.h>

#include <array>
#include <bit>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using test::HubWorld;
using test::make_isum_cube;
using test::TempDir;
using utils::logger::CaptureSink;
using utils::logger::Level;

// Waiting comes first and the events second: what a worker emits is queued for the GUI thread and
// is delivered when that thread's loop runs. It has to be called on the GUI thread, and finished
// workers stay in the list for the tests to inspect.
void wait_all(utils::sprigs::Dava& hub)
{
    for (auto& t : hub.workerThreads)
    {
        t->wait();
    }
    QCoreApplication::processEvents();
}

// Reads a file of big-endian 4-byte floats on a little-endian machine. A file that is missing or
// empty gives an empty vector, so a comparison with expected values fails instead of crashing.
std::vector<float> read_be_floats(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<float> out;
    std::uint32_t word = 0;
    // A rest of fewer than four bytes fails the read and is dropped, so a file cut within a value
    // comes out one value short.
    while (in.read(reinterpret_cast<char*>(&word), 4))
    {
        // The bytes are swapped while they are still an integer; the word becomes a float once its
        // bits are in the right order.
        out.push_back(std::bit_cast<float>(__builtin_bswap32(word)));
    }
    return out;
}

// The export formats store 32-bit floats, so the cube's values are narrowed the same way before an
// exact comparison.
std::vector<float> values_of(const NdArray& a)
{
    const NdArray f = a.astype(DType::float32);
    // Both iterators must come from the same array, which is why the converted copy is held in a
    // local until the vector is built.
    return {f.values<float>().begin(), f.values<float>().end()};
}

// Reads the file with segyio itself, so the writer is checked by an independent reader. A cube of
// 3 inlines, 4 crosslines and 5 samples must give 12 traces of 5 samples.
TEST(CubeExports, SegyReadsBackWithTheSameTracesAndGeometry)
{
    TempDir dir;
    HubWorld w;
    auto cube = make_isum_cube("cube", 3, 4, 5, "amp");
    w.tree->add_object(cube);
    const std::string file = (dir / "out.sgy").string();
    w.hub->cube_export_segy_manager("cube", "amp", file);
    ASSERT_EQ(w.hub->workerThreads.size(), 1U);
    // The manager returns while its worker may still be writing, so the file must not be opened
    // before this.
    wait_all(*w.hub);
    EXPECT_TRUE(w.hub->workerThreads[0]->succeeded());

    segy_file* fp = segy_open(file.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::array<char, SEGY_BINARY_HEADER_SIZE> bin{};
    ASSERT_EQ(segy_binheader(fp, bin.data()), SEGY_OK);
    const int ns = segy_samples(bin.data());
    EXPECT_EQ(ns, 5);
    EXPECT_EQ(segy_format(bin.data()), SEGY_IEEE_FLOAT_4_BYTE);
    // Traces start right after the text and binary headers, which holds as long as the file has no
    // extended text headers.
    const long trace0 = SEGY_TEXT_HEADER_SIZE + SEGY_BINARY_HEADER_SIZE;
    // Five samples of four bytes make 20 bytes, without the trace header.
    const int bsize = segy_trsize(SEGY_IEEE_FLOAT_4_BYTE, ns);
    int traces = 0;
    // The count is worked out from the size of the file, and segyio reports an error if the rest
    // after the headers is not a whole number of traces.
    ASSERT_EQ(segy_traces(fp, &traces, trace0, bsize), SEGY_OK);
    EXPECT_EQ(traces, 12);
    std::vector<float> all;
    for (int t = 0; t < traces; ++t)
    {
        std::array<char, SEGY_TRACE_HEADER_SIZE> th{};
        ASSERT_EQ(segy_traceheader(fp, t, th.data(), trace0, bsize), SEGY_OK);
        int32_t il = 0;
        int32_t xl = 0;
        int32_t x = 0;
        segy_get_field(th.data(), SEGY_TR_INLINE, &il);
        segy_get_field(th.data(), SEGY_TR_CROSSLINE, &xl);
        segy_get_field(th.data(), SEGY_TR_CDP_X, &x);
        // Crosslines run fastest, so the quotient by 4 gives the inline and the remainder the
        // crossline. Trace 7 is inline 101 and crossline 203.
        EXPECT_EQ(il, 100 + t / 4);
        EXPECT_EQ(xl, 200 + t % 4);
        // The header holds integers: the step of 10 map units between crosslines is stored a
        // hundred times as large, so trace 7 has 3000.
        EXPECT_EQ(x, (t % 4) * 1000);
        std::vector<float> buf(static_cast<std::size_t>(ns));
        ASSERT_EQ(segy_readtrace(fp, t, buf.data(), trace0, bsize), SEGY_OK);
        // `segy_readtrace` returns the bytes as they lie in the file; without this step the floats
        // would be in big-endian order.
        segy_to_native(SEGY_IEEE_FLOAT_4_BYTE, ns, buf.data());
        all.insert(all.end(), buf.begin(), buf.end());
    }
    segy_close(fp);
    // Joining the traces in file order gives the order of the cube's array, where samples run
    // fastest, then crosslines, then inlines.
    EXPECT_EQ(all, values_of(cube->prop.at("amp").array("array3d")));
}

TEST(CubeExports, VoxetHeaderAndPropertyFilesReadBack)
{
    TempDir dir;
    HubWorld w;
    auto cube = make_isum_cube("cube", 2, 3, 4, "amp");
    // The constant 2.5 fills 2 * 3 * 4 = 24 cells, and this second property shows that each name
    // in the list gets its own file.
    cube->add_property("twice", NdArray::from_values(std::vector<double>(24, 2.5), {2, 3, 4}));
    w.tree->add_object(cube);
    // The property list is split at commas, and the blanks around the names are not part of them.
    w.hub->cube_export_voxet_manager("cube", " amp , twice", (dir / "v.vo").string());
    wait_all(*w.hub);
    std::ifstream in(dir / "v.vo");
    std::stringstream text;
    text << in.rdbuf();
    const std::string header = text.str();
    EXPECT_EQ(header.rfind("GOCAD Voxet 1\n", 0), 0U);
    // Inline, crossline and depth on u, v and w; the file runs along u fastest.
    EXPECT_NE(header.find("AXIS_N 2 3 4\n"), std::string::npos);
    // An axis vector spans the whole axis and not one step: two inlines are one step of 10 along
    // y, and the four samples on w are three steps of 4, which is 12.
    EXPECT_NE(header.find("AXIS_U 0 10 0\n"), std::string::npos);
    EXPECT_NE(header.find("AXIS_W 0 0 12\n"), std::string::npos);
    EXPECT_NE(header.find("PROPERTY 1 \"amp\"\n"), std::string::npos);
    // The file name is built from the header's own name, the property and "@@", and its number
    // follows the position in the list.
    EXPECT_NE(header.find("PROP_FILE 2 v_twice@@\n"), std::string::npos);
    std::vector<float> amp;
    // The loops are nested the other way round from the cube's array: depth is outermost and
    // inline innermost, because u varies fastest in the file. A cell holds 100 * inline + 10 *
    // crossline + sample, by index.
    for (int k = 0; k < 4; ++k)
    {
        for (int j = 0; j < 3; ++j)
        {
            for (int i = 0; i < 2; ++i)
            {
                amp.push_back(static_cast<float>(100 * i + 10 * j + k));
            }
        }
    }
    EXPECT_EQ(read_be_floats(dir / "v_amp@@"), amp);
    EXPECT_EQ(read_be_floats(dir / "v_twice@@"), std::vector<float>(24, 2.5F));
}

TEST(CubeExports, ParameterFilePairReadsBackThroughTheCubeFormat)
{
    TempDir dir;
    HubWorld w;
    auto cube = make_isum_cube("cube", 3, 2, 4, "amp");
    w.tree->add_object(cube);
    w.hub->cube_export_parms_manager("cube", "amp", (dir / "c.parm").string());
    wait_all(*w.hub);
    // The export writes a pair: the parameter file named here and a .seis file of the same stem
    // beside it. Panels are inlines and traces are crosslines, so 3 by 2 by 4 reads as NPANEL 3,
    // NTRACE 2 and NSAMPLE 4.
    const DictParm parm = utils::volbin::read_parm((dir / "c.parm").string());
    EXPECT_EQ(parm.NTRACE, 2);
    EXPECT_EQ(parm.NPANEL, 3);
    EXPECT_EQ(parm.NSAMPLE, 4);
    const NdArray data = utils::volbin::read_seis((dir / "c.seis").string(), 3, 2, 4);
    EXPECT_EQ(values_of(data), values_of(cube->prop.at("amp").array("array3d")));
}

TEST(CubeExports, WorkerErrorsAreLoggedAndCreateNoFile)
{
    TempDir dir;
    HubWorld w;
    w.tree->add_object(make_isum_cube("cube", 2, 2, 2, "amp"));
    {
        // The old content is read back at the end. An export that opened its target before
        // checking the request would have emptied this file.
        std::ofstream keep(dir / "kept.sgy");
        keep << "old";
    }
    CaptureSink sink;
    // What the form names wrongly is refused before any worker starts, in words about the input.
    EXPECT_THAT(
        [&]
        {
            w.hub->cube_export_segy_manager("cube", "nope", (dir / "kept.sgy").string());
        },
        testing::ThrowsMessage<KeyError>("Cube 'cube' has no property 'nope' to export"));
    EXPECT_THAT(
        [&]
        {
            w.hub->cube_export_voxet_manager("gone", "amp", (dir / "v.vo").string());
        },
        testing::ThrowsMessage<KeyError>(
            "There is no object 'gone' in the project for 'Output cube'"));
    EXPECT_THAT(
        [&]
        {
            w.hub->cube_export_segy_manager("cube", "", (dir / "kept.sgy").string());
        },
        testing::ThrowsMessage<ValueError>("Choose a property to export"));
    // The three refusals reach the caller as exceptions because the checks run in the manager,
    // before a thread is made.
    EXPECT_TRUE(w.hub->workerThreads.empty());
    // A failure only the work finds is logged by its worker and shown in the status bar.
    w.hub->cube_export_parms_manager("cube", "amp", (dir / "missing" / "c.parm").string());
    // The missing directory is found by the worker, so there is no exception to catch here; the
    // outcome has to be read from the log and the window after waiting.
    wait_all(*w.hub);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.hub->workerThreads.size(), 1U);
    const auto errors = sink.texts(Level::error);
    ASSERT_EQ(errors.size(), 1U);
    // The worker's name leads the message, and a match at position 0 means that the text starts
    // with it.
    EXPECT_EQ(errors[0].rfind("cube_export_parms_worker: ", 0), 0U) << errors[0];
    EXPECT_FALSE(w.window->statusBar()->currentMessage().isEmpty());
    // A value below the minimum is how Qt marks a progress bar that has been reset, so a failed
    // export does not leave the bar part full.
    EXPECT_LT(w.window->progress_bar->value(), w.window->progress_bar->minimum());
    std::ifstream kept(dir / "kept.sgy");
    std::string old;
    kept >> old;
    EXPECT_EQ(old, "old");
    EXPECT_FALSE(std::filesystem::exists(dir / "v.vo"));
    // The single entry is kept.sgy: neither the voxet header nor the missing directory has been
    // created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The worker is called directly, so its errors reach the caller. The object and the path are
// checked first, which is why a wrong name or an empty path gives its own error and not
// NotImplementedError.
TEST(CubeExports, JavaseisRunsOnTheCallingThreadAndIsNotAvailable)
{
    HubWorld w;
    w.tree->add_object(make_isum_cube("cube", 2, 2, 2, "amp"));
    EXPECT_THROW(w.hub->cube_export_javaseis_worker("cube", "amp", "/tmp/js"), NotImplementedError);
    EXPECT_THROW(w.hub->cube_export_javaseis_worker("gone", "amp", "/tmp/js"), KeyError);
    EXPECT_THROW(w.hub->cube_export_javaseis_worker("cube", "amp", ""), ValueError);
    EXPECT_TRUE(w.hub->workerThreads.empty());
}

// The 20,000 samples give the export some work to do while the cube changes. The test does not
// depend on who is faster: the export has to succeed in either case.
TEST(CubeExports, ManagerSnapshotKeepsACubeEditedOrRemovedWhileItRuns)
{
    TempDir dir;
    HubWorld w;
    auto cube = make_isum_cube("cube", 20, 20, 50, "amp");
    w.tree->add_object(cube);
    w.hub->cube_export_segy_manager("cube", "amp", (dir / "a.sgy").string());
    // The GUI thread edits and removes the cube while the export runs.
    cube->prop.erase("amp");
    // The erase and this removal come right after the manager returns, so what the worker needs
    // must have been taken by then. A worker that looked up the cube or its property later could
    // find neither.
    w.tree->remove_object_worker("cube");
    wait_all(*w.hub);
    EXPECT_TRUE(w.hub->workerThreads[0]->succeeded());
    EXPECT_TRUE(std::filesystem::exists(dir / "a.sgy"));
}

// Builds an index range from first, last and count per axis and derives the step. 200 to 204 with
// 3 values gives (204 - 200) / (3 - 1) = 2.
DictVidx vidx(double il0, double il1, double iln, double xl0, double xl1, double xln, double dp0,
              double dp1, double dpn)
{
    DictVidx v;
    // A count of 1 or 0 takes the step 1, which avoids a division by zero and lets tests ask for
    // an empty axis. The other two axes follow the same rule.
    v.IL_FRST = il0, v.IL_LAST = il1, v.IL_AMNT = iln,
    v.IL_NCRT = iln > 1 ? (il1 - il0) / (iln - 1) : 1;
    v.XL_FRST = xl0, v.XL_LAST = xl1, v.XL_AMNT = xln,
    v.XL_NCRT = xln > 1 ? (xl1 - xl0) / (xln - 1) : 1;
    v.DP_FRST = dp0, v.DP_LAST = dp1, v.DP_AMNT = dpn,
    v.DP_NCRT = dpn > 1 ? (dp1 - dp0) / (dpn - 1) : 1;
    return v;
}

TEST(SubCube, CutsEveryPropertyAndTakesTheTreesSurvey)
{
    HubWorld w;
    w.tree->survey = test::make_survey();
    auto source = make_isum_cube("cube", 4, 5, 6, "amp");
    source->add_property("b", NdArray::zeros(DType::float64, {4, 5, 6}));
    w.tree->add_object(source);
    // Inlines 101 to 103 are indexes 1 to 3, crosslines 200, 202 and 204 are indexes 0, 2 and 4,
    // and depths 4 and 8 are samples 1 and 2.
    const DictVidx want = vidx(101, 103, 3, 200, 204, 3, 4, 8, 2);
    w.hub->cube_extract_subcube_worker("cube", "sub", want);
    const auto sub = std::dynamic_pointer_cast<gocube::cube::Cube>(w.tree->object("sub"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->dict_vidx, want);
    // This compares pointers: the sub-cube shares the tree's survey and does not hold an equal
    // copy.
    EXPECT_EQ(sub->survey, w.tree->survey);
    ASSERT_EQ(sub->prop.size(), 2U);
    EXPECT_EQ(sub->prop.begin()->first, "amp");
    // A value names the source cell it came from, by index: 342 is 3 * 100 + 4 * 10 + 2. A wrong
    // offset or step on one axis would show in its own digit.
    const NdArray a = sub->prop.at("amp").array("array3d");
    EXPECT_EQ(a.shape(), (Shape{3, 3, 2}));
    EXPECT_EQ(a.value_at(0), 101);  // inline index 1, crossline 0, sample 1
    EXPECT_EQ(a.value_at(17), 342); // inline index 3, crossline 4, sample 2
    // The sub-cube starts at inline 101, one step of 10 along y from the origin of the source.
    EXPECT_EQ(sub->dict_vxyz.AXIS_ORY, 10);
    EXPECT_EQ(sub->current_property, "amp");
}

TEST(SubCube, EveryOtherTraceKeepsItsMapStepsInTheParameterFile)
{
    TempDir dir;
    HubWorld w;
    auto source = make_isum_cube("cube", 5, 5, 5, "amp");
    DictParm parm;
    parm.TRACE_START = 0, parm.PANEL_START = 0, parm.SAMPLE_START = 0, parm.SAMPLE_INC = 4;
    parm.TRDX = 10, parm.TRDY = 0, parm.PNDX = 0, parm.PNDY = 10;
    parm.TRACE_INC = 10, parm.PANEL_INC = 10;
    // The source carries its own parameter record, so the export has to take starts and steps that
    // were adapted to the sub-cube; copying the record would give those of the full cube.
    source->dict_parm = parm;
    w.tree->add_object(source);
    // Every other inline, crossline and sample: the steps on the map double.
    w.hub->cube_extract_subcube_worker("cube", "sub", vidx(101, 103, 2, 200, 204, 3, 4, 12, 2));
    const auto sub = std::dynamic_pointer_cast<gocube::cube::Cube>(w.tree->object("sub"));
    ASSERT_TRUE(sub);
    // Crossline 204 is four source steps of 10 from the origin, so the corner stays at 40 however
    // many crosslines between are left out.
    EXPECT_EQ(sub->dict_vxyz.AXIS_XLX, 40);
    // Calling the worker instead of the manager runs the export on this thread, so the file can be
    // read at once.
    w.hub->cube_export_parms_worker("sub", "amp", (dir / "sub.parm").string());
    const DictParm back = utils::volbin::read_parm((dir / "sub.parm").string());
    EXPECT_EQ(back.NPANEL, 2);
    EXPECT_EQ(back.NTRACE, 3);
    // The start moves by one source inline of 10, while the doubled step applies from there on.
    // Samples follow the same rule: start 0 + 1 * 4 = 4 and increment 2 * 4 = 8.
    EXPECT_EQ(back.PANEL_START, 10);
    EXPECT_EQ(back.SAMPLE_START, 4);
    EXPECT_EQ(back.SAMPLE_INC, 8);
    // The last trace of the file lies where the sub-cube's crossline corner lies.
    EXPECT_EQ(back.TRDX, 20);
    EXPECT_EQ(back.PNDY, 20);
    EXPECT_EQ(back.TRACE_INC, 20);
    EXPECT_EQ(back.PANEL_INC, 20);
    // Three traces have two steps between them, so the last lies at 0 + 2 * 20 = 40. A step left
    // at 10 would put it at 20.
    EXPECT_EQ(*back.TRACE_START + 2 * *back.TRDX, sub->dict_vxyz.AXIS_XLX);
}

TEST(SubCube, RequestsOffTheGridOrWithoutTheCubeEmitNothing)
{
    HubWorld w;
    auto source = make_isum_cube("cube", 4, 5, 6, "amp");
    w.tree->add_object(source);
    // The cube has four inlines, 100 to 103, so a range that ends at 110 leaves it.
    EXPECT_THROW(
        w.hub->cube_extract_subcube_worker("cube", "s", vidx(101, 110, 3, 200, 204, 3, 4, 8, 2)),
        ValueError);
    EXPECT_THROW(
        w.hub->cube_extract_subcube_worker("none", "s", vidx(101, 103, 3, 200, 204, 3, 4, 8, 2)),
        KeyError);
    // The request itself is good this time. One property is a sample short of the cube's shape,
    // and since the sub-cube takes over each property, the whole cut is refused.
    source->add_property("bad", NdArray::zeros(DType::float32, {4, 5, 5}));
    EXPECT_THROW(
        w.hub->cube_extract_subcube_worker("cube", "s", vidx(101, 103, 3, 200, 204, 3, 4, 8, 2)),
        ValueError);
    // None of the three failures may leave a partly built sub-cube in the tree.
    EXPECT_EQ(w.tree->object_data.count("s"), 0U);
}

TEST(NewCube, ManagerBuildsOnAWorkerThreadAndTheTreeAddsItOnTheGuiThread)
{
    HubWorld w;
    w.hub->cube_new_volbuild_manager(vidx(1, 3, 3, 10, 11, 2, 0, 8, 3), "made", "isum", "isum");
    // Zero inlines are not refused by the call: the manager starts a second worker, and the
    // failure shows in its state further down.
    w.hub->cube_new_volbuild_manager(vidx(1, 3, 0, 10, 11, 2, 0, 8, 3), "bad", "p", "zeros");
    CaptureSink sink;
    // `wait_all` would not do here, because it also runs the event loop and would deliver the cube
    // before the check that it is not there yet.
    for (auto& t : w.hub->workerThreads)
    {
        t->wait();
    }
    // The worker's emit is queued: the tree adds the cube when the GUI thread's loop runs.
    EXPECT_EQ(w.tree->object_data.count("made"), 0U);
    QCoreApplication::processEvents();
    ASSERT_EQ(w.hub->workerThreads.size(), 2U);
    const auto made = std::dynamic_pointer_cast<gocube::cube::Cube>(w.tree->object("made"));
    ASSERT_TRUE(made);
    const NdArray a = made->prop.at("isum").array("array3d");
    EXPECT_EQ(a.shape(), (Shape{3, 2, 3}));
    // Index 17 is the last of 3 * 2 * 3 cells, at indexes 2, 1 and 2. This fill is the plain sum
    // of the indexes, 5, unlike the weighted sums of `make_isum_cube`.
    EXPECT_EQ(a.value_at(17), 2 + 1 + 2);
    EXPECT_FALSE(w.hub->workerThreads[1]->succeeded());
    EXPECT_EQ(w.tree->object_data.count("bad"), 0U);
}

TEST(NewCube, FactoryRefusesCubesLargerThanMemoryBeforeAllocating)
{
    // The request comes to 1e6 * 1e6 * 1e4 = 1e16 samples, so an attempt to allocate before
    // checking would fail in another way than with ValueError.
    EXPECT_THROW(gocube::new_::new_::new_cube_volbuild(vidx(1, 1e6, 1e6, 1, 1e6, 1e6, 0, 1, 1e4),
                                                       nullptr, "huge", "p", "zeros"),
                 ValueError);
    // This cube is small enough, so it is the unknown fill name "fancy" that is refused.
    EXPECT_THROW(gocube::new_::new_::new_cube_volbuild(vidx(1, 3, 3, 1, 2, 2, 0, 1, 2), nullptr,
                                                       "c", "p", "fancy"),
                 ValueError);
}

TEST(ArbitraryLine, SectionFollowsTheLineAndReachesCubeAndTree)
{
    HubWorld w;
    w.tree->survey = test::make_survey();
    auto cube = make_isum_cube("cube", 5, 5, 3, "amp");
    w.tree->add_object(cube);
    auto line = std::make_shared<goline::line::Line>("L");
    // The line runs from (0, 0) to (20, 20) on the map. With 10 units to a step that is inline 100
    // and crossline 200 to inline 102 and crossline 202, three nodes on the diagonal.
    line->set_vertexes(NdArray::from_values(std::vector<double>{0, 0, 0, 20, 20, 0}, {2, 3}));
    w.tree->add_object(line);
    w.hub->cube_cut_aline_section_worker("cube", "L", "diag");
    ASSERT_EQ(cube->aline_sections.size(), 1U);
    const CubeSection& s = cube->aline_sections[0];
    EXPECT_EQ(s.type, "aline");
    EXPECT_EQ(s.name, "aline_diag");
    EXPECT_EQ(s.line_grid.shape(), (Shape{3, 2}));
    // Each row of the grid is an inline and a crossline, so the flat indexes 4 and 5 are the last
    // of the three rows.
    EXPECT_EQ(s.line_grid.value_at(4), 102);
    EXPECT_EQ(s.line_grid.value_at(5), 202);
    // The section is kept in two places, on the cube and in the tree's list under the cube's name,
    // and both must get it.
    ASSERT_EQ(w.tree->cube_sections.at("cube").size(), 1U);
    EXPECT_EQ(w.tree->cube_sections.at("cube")[0].name, "aline_diag");
    EXPECT_THROW(w.hub->cube_cut_aline_section_worker("cube", "M", "x"), KeyError);
}

TEST(Surfaces, TsurfFromPointsAndGriddingReachTheTree)
{
    HubWorld w;
    w.tree->add_object(test::make_points("pts"));
    w.hub->tsurf_new_from_point_worker("pts", "ts");
    const auto ts = std::dynamic_pointer_cast<gotsurf::surface::Tsurface>(w.tree->object("ts"));
    ASSERT_TRUE(ts);
    EXPECT_EQ(ts->n_vertexes(), 9);
    // Eight triangles fit nine points in a 3 by 3 layout: four cells with two triangles each.
    EXPECT_EQ(ts->triangles.ijk.array.rows(), 8);
    EXPECT_EQ(ts->prop.count("amp"), 1U);

    DictSidx s;
    // A step of 5 with three values per axis gives inlines 100, 105, 110 and crosslines 200, 205,
    // 210, so both grids have 3 by 3 nodes.
    s.IL_FRST = 100, s.IL_LAST = 110, s.IL_NCRT = 5, s.IL_AMNT = 3;
    s.XL_FRST = 200, s.XL_LAST = 210, s.XL_NCRT = 5, s.XL_AMNT = 3;
    // No survey in the tree: refused before the source's own survey is touched.
    const auto own = test::make_survey();
    ts->survey = own;
    EXPECT_THROW(w.hub->gsurf_new_trigrid_worker("ts", "g", s, "linear"), ValueError);
    // The pointer is unchanged after the refusal. Once gridding succeeds, the source takes over
    // the tree's survey, as checked below, so the order of check and assignment matters.
    EXPECT_EQ(ts->survey, own);
    w.tree->survey = test::make_survey();
    w.hub->gsurf_new_trigrid_worker("ts", "g1", s, "linear");
    w.hub->gsurf_new_trigrid_worker("pts", "g2", s, "linear");
    const auto g1 = std::dynamic_pointer_cast<gogsurf::surface::Gsurface>(w.tree->object("g1"));
    const auto g2 = std::dynamic_pointer_cast<gogsurf::surface::Gsurface>(w.tree->object("g2"));
    ASSERT_TRUE(g1 && g2);
    EXPECT_EQ(ts->survey, w.tree->survey);
    // The tsurf was made from these very points, so linear gridding of either source must give the
    // same values.
    EXPECT_EQ(g1->prop.at("amp").array("array2d"), g2->prop.at("amp").array("array2d"));
    EXPECT_EQ(g1->gridz.array.array.shape(), (Shape{3, 3}));
}

TEST(Normals, TsurfAndGsurfGainThreePropertiesShapedForTheirKind)
{
    HubWorld w;
    w.tree->survey = test::make_survey();
    auto pts = test::make_points("pts");
    auto ts = gotsurf::new_::new_::from_points(*pts, "ts");
    ts->vs3d.insert({"viewer", plotting::surface_visual::SurfaceVisual::of_tsurf(*ts)});
    w.tree->add_object(ts);
    auto g = test::make_flat_gsurf("g", 2, 3, 100, "P", 0);
    // The ranges are first, last, step and count for inlines, then for crosslines, and the counts
    // 2 and 3 must match the 2 by 3 grid made above.
    g->dict_sidx = {100, 101, 1, 2, 200, 202, 1, 3};
    // The surface gets its index ranges and a visual before the worker runs. The surface "bare" in
    // the next test gets neither from its test and is refused.
    g->vs3d.insert({"viewer", plotting::surface_visual::SurfaceVisual::of_gsurf(*g)});
    w.tree->add_object(g);
    w.hub->tsurf_gridslope_worker(" ts ");
    w.hub->gsurf_gridslope_worker("g");
    const std::vector<std::string> names{"Normalx", "Normaly", "Normalz"};
    // The same checks run for both kinds: a tsurf stores a value per vertex in a flat array, a
    // gsurf a value per node in the shape of its grid.
    for (const auto& [dob, key, shape] :
         {std::tuple{std::shared_ptr<api::dataobject::DataObject>(ts), "array1d", Shape{9}},
          std::tuple{std::shared_ptr<api::dataobject::DataObject>(g), "array2d", Shape{2, 3}}})
    {
        std::vector<std::string> seen;
        for (auto it = dob->prop.begin(); it != dob->prop.end(); ++it)
        {
            seen.push_back(it->first);
        }
        // Properties are walked in the order they were added, so the three normals must be the
        // last ones, in x, y, z order, behind what the surface already had.
        EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()), names);
        EXPECT_EQ(dob->prop.at("Normalz").array(key).shape(), shape);
    }
    // A flat grid faces straight up or down everywhere.
    EXPECT_NEAR(std::abs(g->prop.at("Normalz").array("array2d").value_at(4)), 1.0, 1e-12);
}

TEST(Normals, CountsThatDoNotMatchTheSurfaceAddNothing)
{
    HubWorld w;
    auto pts = test::make_points("pts");
    auto ts = gotsurf::new_::new_::from_points(*pts, "ts");
    ts->vs3d.insert({"viewer", plotting::surface_visual::SurfaceVisual::of_tsurf(*ts)});
    // Four vertexes remain while the triangles still refer to the nine they were built from.
    ts->set_vertexes(NdArray::zeros(DType::float64, {4, 3}));
    w.tree->add_object(ts);
    const std::size_t before = ts->prop.size();
    // The normals read the tsurf itself, whose triangles now name vertexes it lacks.
    EXPECT_THROW(w.hub->tsurf_gridslope_worker("ts"), IndexError);
    // The failure must come before the first of the three properties is stored; a surface with
    // Normalx alone would be left half done.
    EXPECT_EQ(ts->prop.size(), before);
    auto bare = test::make_flat_gsurf("bare", 2, 2, 1, "P", 0);
    w.tree->add_object(bare);
    EXPECT_THROW(w.hub->gsurf_gridslope_worker("bare"), ValueError);
    EXPECT_THROW(w.hub->gsurf_gridslope_worker("bare,,x"), ValueError);
    // The text is looked up like an ordinary object name, so it ends in KeyError.
    EXPECT_THROW(w.hub->gsurf_gridslope_worker("gsurfaces seperated by comma"), KeyError);
}

TEST(WorkerThreadTest, RunsOnItsOwnThreadLogsErrorsAndIsWaitedFor)
{
    CaptureSink sink;
    std::thread::id ran;
    {
        utils::worker_thread::WorkerThread ok(
            [&]
            {
                ran = std::this_thread::get_id();
            },
            "ok");
        ok.start();
        // A worker can be started once: the second call is refused whether the first run is still
        // going or already over.
        EXPECT_THROW(ok.start(), ValueError);
    }
    EXPECT_NE(ran, std::this_thread::get_id());
    utils::worker_thread::WorkerThread bad(
        []
        {
            throw KeyError("x");
        },
        "bad");
    bad.start();
    bad.wait();
    // The exception is caught on the worker's thread and does not reach `wait()`. Finished and
    // succeeded are therefore separate answers, and a caller has to ask for the second.
    EXPECT_TRUE(bad.isFinished());
    EXPECT_FALSE(bad.succeeded());
    // A log line is the worker's name, the error's type and its message, joined by colons.
    EXPECT_EQ(sink.texts(Level::error), std::vector<std::string>{"bad: KeyError: x"});
}

TEST(HubState, ModuleLoadsByItsDottedPathWithEveryCollaborator)
{
    const host::Module hub = host::load_module("tavik.utils.sprigs");
    EXPECT_EQ(hub.name(), "tavik.utils.sprigs");
    // Loading by name fails with an exception when a module is not registered, so a renamed module
    // shows up here with the name that failed.
    for (const char* collaborator :
         {"tavik.gocube.slabreel", "tavik.gocube.tool.layerfill", "tavik.gocube.tool.layerclip",
          "tavik.gocube.new.volbuild", "tavik.gocube.expt.segy", "tavik.gocube.expt.javaseis",
          "tavik.gogsurf.new.trigrid", "tavik.gogsurf.tool.gridslope", "tavik.gogsurf.new.new",
          "tavik.utils.facetangles", "tavik.dialogs.hostforms", "tavik.utils.worker_thread"})
    {
        EXPECT_NO_THROW(host::load_module(collaborator)) << collaborator;
    }
}

TEST(HubState, NeedsATreeAndReadsItsMainWindowOnce)
{
    // The tree is required at construction, so the other methods can rely on having one.
    EXPECT_THROW(utils::sprigs::Dava(nullptr), ValueError);
    HubWorld w;
    EXPECT_EQ(w.hub->base, w.tree);
    EXPECT_EQ(w.hub->main, w.window.get());
    // The hub does not own a current object: the reference is weak and starts out empty.
    EXPECT_TRUE(w.hub->dob.expired());
    EXPECT_TRUE(w.hub->workerThreads.empty());
    EXPECT_FALSE(w.hub->prefs_index);
    EXPECT_FALSE(w.hub->prefs_dialog_size);
    // The hub took the window when it was built, so clearing the tree's pointer afterwards does
    // not change the one the hub holds.
    w.tree->main = nullptr;
    EXPECT_EQ(w.hub->main, w.window.get());
}

} // namespace
