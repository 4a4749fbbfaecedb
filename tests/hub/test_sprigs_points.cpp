// The hub's point, line and object workers on a real tree.
#include "hub_fixture.h"

#include "tavik/core/error.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/golabel/label.h"
#include "tavik/goline/line.h"
#include "tavik/goline/new/new.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/worker_thread.h"
#include "test_support.h"

#include <QProgressBar>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{

using namespace tavik;
using gopoint::point::Point;
using test::HubWorld;
using ::testing::Contains;
using ::testing::ElementsAre;
using utils::logger::CaptureSink;

// Converts to float64 first, so a test can compare an array of another dtype with plain numbers.
// The converted array stays in a named local because the result is copied out of a view into it.
std::vector<double> values(const NdArray& a)
{
    const NdArray d = a.astype(DType::float64);
    const auto v = d.values<const double>();
    return {v.begin(), v.end()};
}

// Goes through the object's own prop_array_key, so the same call reads the flat values of a point
// set, a gridded surface or a cube. A missing property makes at() throw, which fails the test that
// asked for it.
std::vector<double> prop(const gui::objtree::ObjectTree& tree, const std::string& object,
                         const std::string& name)
{
    const auto dob = tree.object(object);
    return values(dob->prop.at(name).array(dob->prop_array_key));
}

// The tree and the caller share one object. A test can therefore hold this pointer and see through
// it what a worker changed in place.
std::shared_ptr<Point> points(HubWorld& w, const std::string& name)
{
    auto p = test::make_points(name);
    w.tree->add_object(p);
    return p;
}

/// A fault of two vertexes near (50, 50) and near (100, 0), given with positive depths.
std::shared_ptr<Point> fault(HubWorld& w, const std::string& name)
{
    // The sets from points() have z 105 at (50, 50) and 110 at (100, 0), while these vertexes
    // store -105 and -110. With the signs kept, the nearest pairs would be 210 and 220 apart, far
    // beyond the distance of 1.0 used below.
    auto f = std::make_shared<Point>(name);
    f->set_vertexes(NdArray::from_values<double>({50, 50, -105, 100, 0, -110}, {2, 3}));
    w.tree->add_object(f);
    return f;
}

TEST(HubPoints, FaultSeparationSerialAndParallelGiveOneSet)
{
    HubWorld w;
    points(w, "P");
    fault(w, "F1");
    fault(w, "F2");
    // The thread count is also the batch size. Nine vertexes go one by one for 1, as four pairs
    // and a single for 2, and as 7 and then 2 for 7, so both uneven counts end in a short batch.
    for (const std::int64_t nthread : {1, 2, 7})
    {
        const std::string name = "keep" + std::to_string(nthread);
        CaptureSink sink;
        // The blanks around F1 must be trimmed for the name to be found. F1 and F2 have the same
        // vertexes, so each near vertex is matched twice and must still be counted and kept once.
        w.hub->point_separate_near_fault_worker("P", " F1 ,F2", name, "keep", 1.0, nthread);
        // (50, 50) and (100, 0) lie at distance 0 once depths are absolute.
        EXPECT_THAT(prop(*w.tree, name, "amp"), ElementsAre(100, 100)) << nthread;
        // The result follows the order of P, not that of the fault: (100, 0) with z 110 is the
        // third vertex of P and (50, 50) with z 105 the fifth, although the fault lists them the
        // other way round.
        EXPECT_THAT(prop(*w.tree, name, "Z"), ElementsAre(110, 105));
        // The bar moved to 9 of 9 and is empty again once the command is done.
        EXPECT_LT(w.window->progress_bar->value(), w.window->progress_bar->minimum());
        EXPECT_EQ(w.window->progress_bar->maximum(), 9);
        const auto t = sink.texts();
        EXPECT_THAT(t, ::testing::Contains("Number of vertexes separated: 2"));
        EXPECT_THAT(t, ::testing::Contains("After, number of vertexes: 2"));
    }
    // The counterpart of "keep": the two near vertexes go and 9 - 2 = 7 stay.
    w.hub->point_separate_near_fault_worker("P", "F1", "rest", "remove", 1.0, 1);
    EXPECT_EQ(w.tree->object("rest")->prop.at("amp").array1d->size(), 7);
    // Naming the set among the faults separates everything for any distance above 0.
    w.hub->point_separate_near_fault_worker("P", "P", "none", "remove", 1e-9, 2);
    // An empty result is still added to the tree as a point set, so the lookup succeeds and the
    // count is 0.
    EXPECT_EQ(std::dynamic_pointer_cast<Point>(w.tree->object("none"))->n_vertexes(), 0);

    // The earlier commands left the maximum at 9. A range of 0 to 1 makes it visible if a refused
    // command touches the bar before it checks its thread count.
    w.window->progress_bar->setRange(0, 1);
    EXPECT_THROW(w.hub->point_separate_near_fault_worker("P", "F1", "x", "keep", 1.0, 0),
                 ValueError);
    EXPECT_EQ(w.window->progress_bar->maximum(), 1);
    // The mode is matched with its case, so "Remove" is not "remove".
    EXPECT_THROW(w.hub->point_separate_near_fault_worker("P", "F1", "x", "Remove", 1.0, 1),
                 ValueError);
    // A trailing comma leaves an empty name in the list, which is a ValueError. A well-formed list
    // that names an object the tree lacks is a KeyError, as the next call shows.
    EXPECT_THROW(w.hub->point_separate_near_fault_worker("P", "F1,", "x", "keep", 1.0, 1),
                 ValueError);
    EXPECT_THROW(w.hub->point_separate_near_fault_worker("P", "F1, F9", "x", "keep", 1.0, 1),
                 KeyError);
    // The four refused calls all asked for "x", so this one check shows that none of them left a
    // result behind.
    EXPECT_FALSE(w.tree->object_data.contains("x"));
}

TEST(HubPoints, FaultSeparationLogsEachStepOnceInOrder)
{
    HubWorld w;
    points(w, "P");
    fault(w, "F");
    // With 3 threads the batches start at vertexes 1, 4 and 7, yet the expected log has a progress
    // line for the first alone. Apart from the thread count and the result's name, the log must be
    // the same as in the serial run.
    for (const std::int64_t nthread : {1, 3})
    {
        // A new sink for each round keeps the messages of the two runs apart. ElementsAre compares
        // the full list, so an extra, missing or reordered message fails the test.
        CaptureSink sink;
        w.hub->point_separate_near_fault_worker("P", "F", "S" + std::to_string(nthread), "remove",
                                                1.0, nthread);
        EXPECT_THAT(sink.texts(),
                    ElementsAre("Number of threads to run: " + std::to_string(nthread),
                                "processing vertex 1 of 9", "Number of vertexes separated: 2",
                                "Before, number of vertexes: 9", "After, number of vertexes: 7",
                                "Made point set 'S" + std::to_string(nthread) +
                                    "' from 'P' near faults F: 7 vertexes, 2 properties"));
    }
}

TEST(HubPoints, FaultSeparationBatchesHoldAsManyVertexesAsThreadsAsked)
{
    // One batch of 70000 vertexes, however many threads the machine can run at once: the bar
    // moves once, to N, and the progress line is written for the first batch only.
    HubWorld w;
    // One vertex more than the 70000 threads asked for below, so the work splits into a batch of
    // 70000 and a batch of 1.
    const std::int64_t n = 70001;
    auto p = std::make_shared<Point>("P");
    // The vertexes all lie at the origin, far from both fault vertexes. The result plays no part
    // here; the test looks at the bar and the log.
    p->set_vertexes(NdArray::zeros(DType::float64, {n, 3}));
    w.tree->add_object(p);
    fault(w, "F");
    // This local hides the helper values() for the rest of the test. It has to be connected before
    // the command runs, because the bar's steps can be seen only while they happen.
    std::vector<int> values;
    QObject::connect(w.window->progress_bar, &QProgressBar::valueChanged,
                     [&values](int v)
                     {
                         values.push_back(v);
                     });
    CaptureSink sink;
    w.hub->point_separate_near_fault_worker("P", "F", "S", "keep", 1.0, 70000);
    // The bar is set to the number of vertexes done after each batch: 70000, then 70000 + 1.
    // Emptying the bar at the end adds no third entry.
    EXPECT_THAT(values, ElementsAre(70000, 70001));
    const auto texts = sink.texts();
    // Each of the two batches writes a line, which names the first vertex of its batch. The second
    // batch starts at 70001, the text looked for below.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t)
                            {
                                return t.starts_with("processing vertex");
                            }),
              2);
    EXPECT_THAT(texts, ::testing::Contains("processing vertex 70001 of 70001"));
}

TEST(HubPoints, NewSetsAndEditsInPlace)
{
    HubWorld w;
    auto p = points(w, "P");
    fault(w, "F");
    // Nine vertexes of P and two of F make 11. The union takes over coordinates and no properties,
    // so its prop is empty.
    w.hub->point_ptsunion_worker("P , F", "U");
    EXPECT_EQ(std::dynamic_pointer_cast<Point>(w.tree->object("U"))->n_vertexes(), 11);
    EXPECT_TRUE(w.tree->object("U")->prop.empty());
    EXPECT_THROW(w.hub->point_ptsunion_worker("P,", "V"), ValueError);
    EXPECT_THROW(w.hub->point_ptsunion_worker("P, Q", "V"), KeyError);
    EXPECT_THROW(w.hub->point_ptsunion_worker("P", "U"), ValueError);    // a taken name
    EXPECT_THROW(w.hub->point_ptsunion_worker("P", "V, W"), ValueError); // a list's separator
    // The object of an older project named "P, F" is that object, not a list.
    points(w, "P, F");
    // Had the name been split, the union would hold 11 vertexes as above instead of 9. A taken
    // name is refused, so this call also shows that the failed attempts above left no "V" behind.
    w.hub->point_ptsunion_worker("P, F", "V");
    EXPECT_EQ(std::dynamic_pointer_cast<Point>(w.tree->object("V"))->n_vertexes(), 9);
    // Removal has to take the whole name first too; read as a list it would delete P and F, which
    // the rest of the test still needs.
    w.tree->remove_object_worker("P, F");
    EXPECT_TRUE(w.tree->object_data.contains("P"));

    w.hub->point_new_from_surf_worker("P", "S");
    EXPECT_THAT(prop(*w.tree, "S", "amp"), ElementsAre(0, 50, 100, 50, 100, 150, 100, 150, 200));
    // Writes straight into the stored buffer of the new set. The first amp of P is 0, so a shared
    // buffer would show -1 there.
    w.tree->object("S")->prop["amp"].array1d->values<double>()[0] = -1;
    EXPECT_EQ(p->prop.at("amp").array1d->value_at(0), 0); // the new set owns its arrays

    w.hub->point_new_xyz_worker("P", "amp", "amp", "Z", "XYZ");
    const auto xyz = std::dynamic_pointer_cast<Point>(w.tree->object("XYZ"));
    // Elements 3 and 4 are x and y of the second vertex, both taken from amp and so both 50. In
    // the first vertex amp is 0, which an array of zeros would match as well.
    EXPECT_EQ(xyz->vertexes.xyz.array.value_at(3), xyz->vertexes.xyz.array.value_at(4));

    // Both ends of the range belong to it: of the nine amp values the two 150s and the three 100s
    // are kept, in their old order.
    w.hub->point_subset_from_prop_range_worker("P", "sub", "amp", 100, 150);
    EXPECT_THAT(prop(*w.tree, "sub", "amp"), ElementsAre(100, 100, 150, 100, 150));

    // The plot is stored on the point set itself: the pair of property names in xplot_props and
    // one x for each of the nine vertexes in pg2d.
    w.hub->point_cross_plot_worker("P", "amp", "Z");
    EXPECT_EQ(p->xplot_props->first, "amp");
    EXPECT_EQ(p->pg2d->x.size(), 9);

    // Counted before the two clips. Both work in place, so afterwards the tree may have grown by
    // the fence line and nothing else.
    const auto before = w.tree->object_data.size();
    // Drops the vertexes with amp 0 and 200, which leaves 7. The count is read through the pointer
    // from the start of the test, so the clip must change that object and not put another in its
    // place.
    w.hub->point_clip_by_prop_range_worker("P", "amp", 50, 150);
    EXPECT_EQ(p->n_vertexes(), 7);
    w.tree->add_object(goline::new_::new_::line_at(
        "poly",
        NdArray::from_values<double>({-1, -1, 9, 60, -1, 9, 60, 60, 9, -1, 60, 9}, {4, 3})));
    // The fence is a square from -1 to 60 in x and y, and its z of 9 plays no part. Of the
    // vertexes inside, (0, 0) went with the clip above, so (50, 0), (0, 50) and (50, 50) remain
    // with amp 50, 50 and 100.
    w.hub->point_fenceclip_worker("P", "poly");
    EXPECT_THAT(values(p->prop.at("amp").array1d.value()), ElementsAre(50, 50, 100));
    EXPECT_EQ(w.tree->object_data.size(), before + 1); // only the polygon line was added

    // The last field tells how the coordinates are meant: false takes them as x, y and z, true as
    // inline, crossline and z, which needs the tree's survey.
    w.hub->point_new_from_coord_worker(
        {"C", NdArray::from_values<double>({150, 250, 5}, {1, 3}), false});
    EXPECT_THROW(w.hub->point_new_from_coord_worker(
                     {"C2", NdArray::from_values<double>({1, 2, 3}, {1, 3}), true}),
                 ValueError); // no survey for line numbers
    w.tree->survey = test::make_survey();
    w.hub->point_new_from_coord_worker(
        {"C2", NdArray::from_values<double>({150, 250, 5}, {1, 3}), true});
    // The test survey starts at crossline 200 with 10 length units to a number, so crossline 250
    // lies at x = (250 - 200) * 10 = 500.
    EXPECT_THAT(prop(*w.tree, "C2", "X"), ElementsAre(500));
    w.hub->point_new_from_random_worker({"R", 20, 0, 1, 0, 1, 0, 1, 9});
    EXPECT_EQ(std::dynamic_pointer_cast<Point>(w.tree->object("R"))->n_vertexes(), 20);
}

TEST(HubPoints, ClipAndCropRefuseALineAndLeaveItWhole)
{
    // Clipping keeps some vertexes of a point set in place; a line's connection flags and
    // segments would then describe vertexes it no longer has.
    HubWorld w;
    auto line = goline::new_::new_::line_at(
        "L", NdArray::from_values<double>({0, 0, 0, 50, 0, 0, 100, 0, 0, 100, 100, 0}, {4, 3}));
    line->add_property("amp", NdArray::from_values<double>({0, 1, 2, 3}));
    w.tree->add_object(line);
    auto fence = goline::new_::new_::line_at(
        "F", NdArray::from_values<double>({-1, -1, 0, 60, -1, 0, 60, 60, 0, -1, 60, 0}, {4, 3}));
    w.tree->add_object(fence);
    ASSERT_TRUE(line->vertexes.connect.has_value());
    // Taken before the refused calls, because both clips would keep two of the four vertexes if
    // they ran: amp 0 and 1 for the range, and (0, 0) and (50, 0) for the fence.
    const std::int64_t flags = line->vertexes.connect->array.size();
    // The string is compared with the whole message, so the text shown to the user is fixed here
    // together with the type of the exception.
    EXPECT_THAT(
        [&]
        {
            w.hub->point_clip_by_prop_range_worker("L", "amp", 0, 1);
        },
        testing::ThrowsMessage<ValueError>(
            "'L' is a Line: only a point set can be clipped in place; choose a point set "
            "for 'Input Point'"));
    EXPECT_THROW(w.hub->point_fenceclip_worker("L", "F"), ValueError);
    EXPECT_EQ(line->vertexes.xyz.array.rows(), 4);
    EXPECT_EQ(line->vertexes.connect->array.size(), flags);

    // A point set is clipped and says what it kept.
    points(w, "P");
    CaptureSink sink;
    // The range 0 to 50 keeps the vertex with amp 0 and the two with 50, which gives the 3 of 9 in
    // the message.
    w.hub->point_clip_by_prop_range_worker("P", "amp", 0, 50);
    EXPECT_EQ(sink.texts().back(),
              "Clipped point set 'P' by 'amp' from 0 to 50: kept 3 of 9 vertexes");
}

TEST(HubPoints, TextExportRunsOnWorkerThreads)
{
    HubWorld w;
    points(w, "P");
    test::TempDir dir;
    const std::string fn = (dir / "p.txt").string();
    w.hub->point_export_ascii_manager({fn, "P", {"X", "amp"}, {0, 0}, ",", false});
    // The object is looked up before a worker starts, so an unknown name throws in the caller. An
    // unknown property gets past the call and fails in the worker instead, which is why two
    // threads are expected below and not three.
    EXPECT_THROW(w.hub->point_export_ascii_manager({fn + "2", "missing", {"X"}, {0}, ",", false}),
                 KeyError);
    w.hub->point_export_ascii_manager({fn + "2", "P", {"nope"}, {0}, ",", false});
    ASSERT_EQ(w.hub->workerThreads.size(), 2u);
    // Neither the result of a worker nor its file may be read before its thread has ended.
    for (const auto& t : w.hub->workerThreads)
    {
        t->wait();
    }
    EXPECT_TRUE(w.hub->workerThreads[0]->succeeded());
    EXPECT_FALSE(w.hub->workerThreads[1]->succeeded());
    std::ifstream in(fn);
    std::stringstream text;
    text << in.rdbuf();
    // The columns come in the order asked for, X and then amp, with no header line and with 0
    // decimals. The two rows compared take 4 + 6 = 10 characters.
    EXPECT_EQ(text.str().substr(0, 10), "0,0\n50,50\n");
    // The failed export must not leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(fn + "2"));
}

TEST(HubPoints, TextExportWritesTheSetAsItWasWhenAsked)
{
    // Edits made on the GUI thread while an export runs, in place as the calculator writes or
    // by new arrays as a clip does, never reach the file being written.
    HubWorld w;
    // A large set makes it likely that the worker is still writing when the edits arrive. The
    // checks also hold if it finishes first, so the test does not depend on timing to pass.
    const std::int64_t n = 200000;
    std::vector<double> xyz;
    std::vector<double> amp;
    for (std::int64_t i = 0; i < n; ++i)
    {
        xyz.insert(xyz.end(), {static_cast<double>(i), 0, 1});
        // The values run from 0 to 6, so a row that starts with -1 can only come from the
        // calculator's edit.
        amp.push_back(static_cast<double>(i % 7));
    }
    auto p = std::make_shared<Point>("P");
    p->set_vertexes(NdArray::from_values(xyz, {n, 3}));
    p->add_property("amp", NdArray::from_values(amp));
    w.tree->add_object(p);
    test::TempDir dir;
    const std::string fn = (dir / "p.txt").string();
    // amp is put first so that a changed value stands at the start of its row, where the scan
    // below looks for it.
    w.hub->point_export_ascii_manager({fn, "P", {"amp", "X"}, {0, 0}, ",", false});
    w.hub->property_operation("P", "amp = -1");
    // By now each amp is -1, outside 0 to 10, so the clip empties the set. A writer that followed
    // the live object would lose rows.
    w.hub->point_clip_by_prop_range_worker("P", "amp", 0, 10);
    w.hub->workerThreads.back()->wait();
    ASSERT_TRUE(w.hub->workerThreads.back()->succeeded());
    std::ifstream in(fn);
    std::string row;
    std::int64_t rows = 0;
    std::int64_t changed = 0;
    while (std::getline(in, row))
    {
        // rfind with position 0 can match only at the start of the row, so this is a test for the
        // prefix.
        changed += row.rfind("-1,", 0) == 0 ? 1 : 0;
        ++rows;
    }
    EXPECT_EQ(rows, n);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(p->n_vertexes(), 0); // the edits themselves took place
}

TEST(HubLines, LinesAndTargetLines)
{
    HubWorld w;
    points(w, "P");
    w.hub->line_new_from_point_worker("P", "L", true);
    const auto line = std::dynamic_pointer_cast<goline::line::Line>(w.tree->object("L"));
    ASSERT_NE(line, nullptr);
    // The flag true gives the line one vertex more than the nine of the set.
    EXPECT_EQ(line->n_vertexes(), 10);

    const NdArray pts = NdArray::from_values<double>({100, 200, 150, 250, 200, 200}, {3, 2});
    EXPECT_THROW(w.hub->update_target_lines(pts), ValueError); // no survey
    w.tree->survey = test::make_survey();
    w.hub->update_target_lines(pts);
    const auto target =
        std::dynamic_pointer_cast<goline::line::Line>(w.tree->object("TARGET_LINES"));
    ASSERT_NE(target, nullptr);
    // Each row is an inline and a crossline number. Crosslines count along x from 200 and inlines
    // along y from 100, 10 units to a number: (150, 250) becomes x 500, y 500, and (200, 200)
    // becomes x 0, y 1000. z is 0.
    EXPECT_THAT(values(target->vertexes.xyz.array), ElementsAre(0, 0, 0, 500, 500, 0, 0, 1000, 0));
    w.hub->update_target_lines(NdArray::from_values<double>({100, 300, 200, 300}, {2, 2}));
    EXPECT_EQ(w.tree->object("TARGET_LINES"), target); // the same object, in place
    EXPECT_THAT(values(target->prop.at("X").array1d.value()), ElementsAre(1000, 1000));
    // Two vertexes make one segment, 0 to 1. Segments left from the three-vertex line would show
    // up here, as would an old X property in the check above.
    EXPECT_THAT(values(target->make_segment()), ElementsAre(0, 1));

    w.tree->remove_object_worker("TARGET_LINES");
    points(w, "TARGET_LINES");
    // The name now belongs to a point set. The command refuses it rather than replacing an object
    // that is not its own line.
    EXPECT_THROW(w.hub->update_target_lines(pts), ValueError);
}

TEST(HubObjects, FlipTranslateAndLineNumbers)
{
    HubWorld w;
    auto p = points(w, "P");
    w.hub->object_flip_depth_worker("P");
    // Element 2 is z of the first vertex. The flip has to change the coordinate and the Z property
    // together, or the two would disagree.
    EXPECT_EQ(p->vertexes.xyz.array.value_at(2), -100);
    EXPECT_THAT(prop(*w.tree, "P", "Z")[0], -100);
    // Called without offsets the command moves nothing, so z is still -100.
    w.hub->object_translate_xyz_worker("P");
    EXPECT_EQ(p->vertexes.xyz.array.value_at(2), -100);
    CaptureSink sink;
    // The shift of 10 in x stays in force and enters the crossline numbers checked further down.
    w.hub->object_translate_xyz_worker("P", 10, 0, 1.5);
    EXPECT_EQ(p->vertexes.xyz.array.value_at(0), 10);
    EXPECT_THAT(sink.texts(utils::logger::Level::info), Contains("Moved 'P' by x 10, y 0, z 1.5"));

    w.tree->add_object(
        goline::new_::new_::line_at("L", NdArray::from_values<double>({0, 0, 1, 1, 1, 1}, {2, 3})));
    EXPECT_THROW(w.hub->object_flip_depth_worker("L"), NotImplementedError);
    w.tree->add_object(std::make_shared<golabel::label::Label>("lab"));
    EXPECT_THROW(w.hub->object_flip_depth_worker("lab"), NotImplementedError);

    auto g = test::make_flat_gsurf("G", 2, 3, 50, "amp", 1);
    // Two groups of first, last, step and amount: inlines 100 to 101 by 1, which are 2, and
    // crosslines 200 to 202 by 1, which are 3. The amounts have to agree with the 2 by 3 grid.
    g->set_dict_sidx({100, 101, 1, 2, 200, 202, 1, 3});
    w.tree->add_object(g);
    w.hub->object_flip_depth_worker("G");
    EXPECT_EQ(g->gridz.array.array.value_at(0), -50);

    EXPECT_THROW(w.hub->calc_line_numbers_worker("P", "IL", "XL"), ValueError); // no survey
    w.tree->survey = test::make_survey();
    w.hub->calc_line_numbers_worker("P", "ILINE_NO", "XLINE_NO");
    // After the move the x values are 10, 60 and 110, so the crosslines are 200 + 10 / 10 = 201,
    // then 206 and 211, repeated for each row of the set.
    EXPECT_THAT(prop(*w.tree, "P", "XLINE_NO"),
                ElementsAre(201, 206, 211, 201, 206, 211, 201, 206, 211));
    // Making line numbers also ties the object to the survey they were computed from.
    EXPECT_EQ(p->survey, w.tree->survey);
    w.hub->calc_line_numbers_worker("G", "ILINE_NO", "XLINE_NO");
    // A surface gets its numbers in the shape of its grid, with the inline constant along a row.
    EXPECT_EQ(g->prop.at("XLINE_NO").array2d->shape(), (Shape{2, 3}));
    EXPECT_THAT(prop(*w.tree, "G", "ILINE_NO"), ElementsAre(100, 100, 100, 101, 101, 101));
    EXPECT_THAT(sink.texts(utils::logger::Level::info),
                Contains("Made line numbers of 'G': properties 'ILINE_NO' and 'XLINE_NO', 6 "
                         "values each"));
}

TEST(HubObjects, PropertyCopyAndCalculator)
{
    HubWorld w;
    auto p = points(w, "P");
    w.hub->copy_property("P", "amp", "P", "amp2");
    EXPECT_THAT(prop(*w.tree, "P", "amp2"), ElementsAre(0, 50, 100, 50, 100, 150, 100, 150, 200));
    auto g = test::make_flat_gsurf("G", 2, 3, 50, "depth", 1);
    g->set_dict_sidx({100, 101, 1, 2, 200, 202, 1, 3});
    w.tree->add_object(g);
    // Nine values of a point set do not fit a grid of 2 by 3. The copy must fail before it creates
    // the property on G.
    EXPECT_THROW(w.hub->copy_property("P", "amp", "G", "amp"), ValueError);
    EXPECT_FALSE(g->prop.contains("amp"));

    // Sets arrayLST apart from arrayLMT by LMT_LST_DELTA before the calculator writes; the two are
    // compared again afterwards.
    p->prop["amp"].arrayLST = p->prop["amp"].arrayLMT + utils::envars::LMT_LST_DELTA;
    CaptureSink sink;
    // Adding `Z` * 0 changes no value but makes the script read a second property, in backticks.
    // amp becomes amp / 50, so 0, 50, 100 turn into 0, 1, 2. tmp and Z2 are computed, reported and
    // dropped.
    w.hub->property_operation("P", "amp = amp / 50 + `Z` * 0; tmp = 1; Z2 = amp * 2");
    EXPECT_THAT(prop(*w.tree, "P", "amp"), ElementsAre(0, 1, 2, 1, 2, 3, 2, 3, 4));
    // A name that is no property computes a value of the script alone: the user is told.
    EXPECT_THAT(sink.texts(utils::logger::Level::warning),
                ElementsAre("Property calculator: 'tmp' is not a property of P: nothing is "
                            "stored for it",
                            "Property calculator: 'Z2' is not a property of P: nothing is "
                            "stored for it"));
    EXPECT_FALSE(p->prop.contains("Z2"));
    EXPECT_THAT(sink.texts(utils::logger::Level::info),
                Contains("Property calculator on 'P': wrote 'amp'"));
    EXPECT_TRUE(p->prop.at("amp").arrayLMT >= p->prop.at("amp").arrayLST);
    EXPECT_EQ(w.hub->dob.lock(), p);
    // The unknown name ampx makes the script fail, and the hub still points at the object of the
    // last calculation.
    EXPECT_THROW(w.hub->property_operation("P", "amp = ampx"), ValueError);
    EXPECT_EQ(w.hub->dob.lock(), p);
    w.tree->remove_object_worker("P");
    // The test's own pointer has to go as well; while it lives the object cannot expire, whatever
    // the hub holds.
    p.reset();
    EXPECT_TRUE(w.hub->dob.expired()); // the hub keeps no removed object alive
}

TEST(HubPoints, AnExportWrittenWhileTheObjectIsEditedHoldsItsStateWhenAsked)
{
    // The export's worker reads the cube as it was when the command was given. The calculator,
    // a move and a depth flip, run meanwhile on the GUI thread, give the tree's cube new arrays
    // and records and never write into what the export reads: the file is the one an export of
    // an untouched twin writes.
    test::TempDir dir;
    // 40 by 50 traces of 1000 samples are two million values, enough for the edits to overlap with
    // the writing.
    const std::int64_t nil = 40;
    const std::int64_t nxl = 50;
    const std::int64_t ndp = 1000;
    const std::string edited = (dir / "edited.sgy").string();
    const std::string untouched = (dir / "untouched.sgy").string();
    std::vector<double> before;
    {
        HubWorld w;
        auto cube = test::make_isum_cube("cube", nil, nxl, ndp, "amp");
        w.tree->add_object(cube);
        before = values(cube->prop.at("amp").array("array3d"));
        w.hub->cube_export_segy_manager("cube", "amp", edited);
        for (int r = 1; r <= 5; ++r)
        {
            // Multiplying by 0 and adding r sets each sample to r, so after five rounds the cube
            // holds 5 throughout and no longer resembles what was exported.
            w.hub->property_operation("cube", "amp = amp * 0 + " + std::to_string(r));
        }
        w.hub->object_translate_xyz_worker("cube", 500, 700, 0);
        w.hub->object_flip_depth_worker("cube");
        w.hub->workerThreads.back()->wait();
        ASSERT_TRUE(w.hub->workerThreads.back()->succeeded());
        // Shows that the edits did reach the tree's cube. Without this check, equal files could
        // also mean that nothing had been changed.
        EXPECT_EQ(values(cube->prop.at("amp").array("array3d")),
                  std::vector<double>(before.size(), 5.0));
    }
    {
        HubWorld w;
        // Built by the same call with the same arguments in a world of its own, so its file can be
        // compared byte for byte, headers included.
        w.tree->add_object(test::make_isum_cube("cube", nil, nxl, ndp, "amp"));
        w.hub->cube_export_segy_manager("cube", "amp", untouched);
        w.hub->workerThreads.back()->wait();
        ASSERT_TRUE(w.hub->workerThreads.back()->succeeded());
    }
    auto bytes = [](const std::string& fn)
    {
        std::ifstream in(fn, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string file = bytes(edited);
    // Compared inside EXPECT_TRUE, so a failure prints no file content; each file has 3600 + 2000
    // * 4240 = 8483600 bytes.
    EXPECT_TRUE(file == bytes(untouched));

    // Traces of IEEE float32 samples, big-endian, after the 3600 bytes of file headers and 240
    // of each trace's header.
    std::vector<double> written;
    for (std::int64_t t = 0; t < nil * nxl; ++t)
    {
        for (std::int64_t k = 0; k < ndp; ++k)
        {
            std::uint32_t word = 0;
            // A trace takes 240 + 4 * 1000 = 4240 bytes. Sample 2 of trace 1 is therefore at 3600
            // + 4240 + 240 + 8 = 8088.
            const auto at = static_cast<std::size_t>(3600 + t * (240 + 4 * ndp) + 240 + 4 * k);
            ASSERT_LE(at + 4, file.size());
            std::memcpy(&word, file.data() + at, 4);
            // The swap turns the file's big-endian word into the order of a little-endian host,
            // and the bits are then read as a float without a conversion of the number.
            written.push_back(std::bit_cast<float>(__builtin_bswap32(word)));
        }
    }
    // Traces are written with the crossline running faster than the inline and depth fastest, the
    // order of the flattened array, so the two lists can be compared element by element.
    EXPECT_TRUE(written == before);
}

} // namespace
