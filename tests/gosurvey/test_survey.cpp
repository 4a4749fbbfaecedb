/*
 * Checks what a survey derives from its three corners, the outline it draws and how it is stored.
 * set_geometry only keeps the corners; initialize then works out steps, azimuths, thumb and
 * binning, and make_plot needs the binning. Reading a member before it is derived throws KeyError
 * with the member's name. The store tests save the corners to a vault and load them back, and a
 * load derives the rest again. Log messages are compared as whole lists, so their order and number
 * count as well.
 */
#include "tavik/gosurvey/survey.h"

#include "host/dob_fixture.h"
#include "tavik/golabel/label.h"
#include "tavik/goline/line.h"
#include "tavik/utils/logger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

using namespace tavik;
using tavik::gosurvey::survey::Azimuth;
using tavik::gosurvey::survey::Binning;
using tavik::gosurvey::survey::Survey;
using tavik::utils::convert_grid::SurveyStep;
using tavik::utils::logger::CaptureSink;

// Inlines 100 to 150 northwards every 25 m, crosslines 200 to 300 eastwards every 25 m.
const DictSgmt k_regular{100,    200,    1000.0, 2000.0, 100,    300,
                         3500.0, 2000.0, 150,    200,    1000.0, 3250.0};

// Inlines 10 to 110 every 12.5 m, crosslines 20 to 220 every 25 m; the first inline runs
// 30 degrees from x towards y.
DictSgmt rotated()
{
    const double c = std::cos(std::numbers::pi / 6);
    const double s = std::sin(std::numbers::pi / 6);
    return {10,
            20,
            5000.0,
            7000.0,
            10,
            220,
            5000.0 + 5000 * c,
            7000.0 + 5000 * s,
            110,
            20,
            5000.0 - 1250 * s,
            7000.0 + 1250 * c};
}

// Corners must be set before initialize, which otherwise throws KeyError for "geometry".
Survey initialized(const DictSgmt& g, const std::string& name = "S1")
{
    Survey s(name);
    s.set_geometry(g);
    s.initialize();
    return s;
}

TEST(SurveyGeometryTest, NewSurveyHasItsKindAndNothingDerived)
{
    Survey s("S1");
    EXPECT_EQ(s.name(), "S1");
    EXPECT_EQ(s.geometry_type(), "Survey");
    EXPECT_EQ(s.projvault(), nullptr);
    EXPECT_FALSE(s.projvault_file().has_value());
    // A member not yet derived is a KeyError naming it.
    EXPECT_ERROR(s.geometry(), KeyError, "geometry");
    EXPECT_ERROR(s.step(), KeyError, "step");
    EXPECT_ERROR(s.binning(), KeyError, "binning");
    EXPECT_ERROR(s.initialize(), KeyError, "geometry");

    // Renaming leaves the corners as they were, here still unset.
    s.set_name("S2");
    EXPECT_EQ(s.name(), "S2");
    EXPECT_ERROR(s.geometry(), KeyError, "geometry");
}

struct Case
{
    const char* what;
    DictSgmt geometry;
    SurveyStep step;
    Azimuth azimuth;
    const char* log;
    const char* thumb;
};

TEST(SurveyGeometryTest, StepsAzimuthsAndThumbFollowTheCorners)
{
    // Steps are listed inline first. The azimuth of an inline is the direction of the crossline
    // step, as walking along an inline crosses the crosslines, and the other way round: steps {0,
    // -25} and {25, 0} give azimuths 0 and -90. The logged value is xline.x * iline.y - xline.y *
    // iline.x, so 25 * -25 = -625, and a negative value gives "down".
    const Case cases[] = {
        {"regular", k_regular, {{0, 25}, {25, 0}}, {0, 90}, "Survey thumb = 625.0", "up"},
        {"inlines southwards",
         {100, 200, 1000.0, 2000.0, 100, 300, 3500.0, 2000.0, 150, 200, 1000.0, 750.0},
         {{0, -25}, {25, 0}},
         {0, -90},
         "Survey thumb = -625.0",
         "down"},
        {"crosslines westwards",
         {100, 200, 1000.0, 2000.0, 100, 300, -1500.0, 2000.0, 150, 200, 1000.0, 3250.0},
         {{0, 25}, {-25, 0}},
         {180, 90},
         "Survey thumb = -625.0",
         "down"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureSink sink;
        const Survey s = initialized(c.geometry);
        EXPECT_EQ(s.step(), c.step);
        EXPECT_EQ(s.azimuth(), c.azimuth);
        EXPECT_EQ(s.thumb(), c.thumb);
        EXPECT_EQ(sink.texts(), std::vector<std::string>{c.log});
        EXPECT_EQ(s.binning().azimuth_iline, c.azimuth.iline);
        EXPECT_EQ(s.binning().azimuth_xline, c.azimuth.xline);
    }
}

TEST(SurveyGeometryTest, BinningSummarisesTheGrid)
{
    const Binning b = initialized(k_regular).binning();
    // Counts include both ends: 150 - 100 + 1 = 51 inlines and 300 - 200 + 1 = 101 crosslines. The
    // last pair is the corner opposite the origin, P2 + P3 - P1 = (3500 + 1000 - 1000, 2000 + 3250
    // - 2000) = (3500, 3250).
    const Binning want{1000.0, 2000.0, 0.0,  100,    150,    51.0,   25.0,   90.0,   200,
                       300,    101.0,  25.0, 3500.0, 2000.0, 1000.0, 3250.0, 3500.0, 3250.0};
    EXPECT_EQ(b, want);
}

TEST(SurveyGeometryTest, RotatedSurveyGetsItsAzimuthsAndFourthCorner)
{
    const DictSgmt g = rotated();
    const Survey sv = initialized(g);
    // Angles and distances pass through rounded sines and cosines, so they are compared with a
    // tolerance.
    EXPECT_NEAR(sv.azimuth().iline, 30.0, 1e-9);
    EXPECT_NEAR(sv.azimuth().xline, 120.0, 1e-9);
    EXPECT_EQ(sv.thumb(), "up");
    const Binning& b = sv.binning();
    EXPECT_NEAR(b.il_dist, 12.5, 1e-12);
    EXPECT_NEAR(b.xl_dist, 25.0, 1e-12);
    EXPECT_EQ(b.il_amnt, 101.0);
    EXPECT_EQ(b.xl_amnt, 201.0);
    // Compared exactly, so the additions here must run in the same order as in the survey;
    // floating-point sums can differ when regrouped.
    EXPECT_EQ(b.x_lilend, (g.P2_CRSX + g.P3_CRSX) - g.P1_CRSX);
    EXPECT_EQ(b.y_lilend, (g.P2_CRSY + g.P3_CRSY) - g.P1_CRSY);
}

TEST(SurveyGeometryTest, ParallelOrZeroStepsAreRefusedAfterLoggingTheProduct)
{
    // Inline step (25, 0) and crossline step (50, 0); then an inline step of zero.
    const DictSgmt parallel{1, 1, 0.0, 0.0, 1, 2, 50.0, 0.0, 2, 1, 25.0, 0.0};
    const DictSgmt zero{1, 1, 0.0, 0.0, 1, 2, 50.0, 0.0, 2, 1, 0.0, 0.0};
    for (const DictSgmt& g : {parallel, zero})
    {
        Survey s("S1");
        s.set_geometry(g);
        CaptureSink sink;
        try
        {
            s.initialize();
            FAIL() << "no error";
        }
        catch (const ValueError& e)
        {
            EXPECT_STREQ(e.what(), "IL is parallel to XL.");
        }
        // The refusal comes after the product is logged and after steps and azimuths are stored,
        // but before thumb and binning. These two stay unset on a new survey.
        EXPECT_EQ(sink.texts(), std::vector<std::string>{"Survey thumb = 0.0"});
        EXPECT_EQ(s.step().xline, (std::array<double, 2>{50, 0}));
        EXPECT_NO_THROW(s.azimuth());
        EXPECT_ERROR(s.thumb(), KeyError, "thumb");
        EXPECT_ERROR(s.binning(), KeyError, "binning");
    }
}

TEST(SurveyGeometryTest, FailedInitializeKeepsTheEarlierThumbAndBinning)
{
    Survey s = initialized(k_regular);
    const Binning before = s.binning();
    // New corners alone change nothing that was derived. The failed initialize then replaces the
    // steps, while thumb and binning keep the values of the earlier corners, so after an error the
    // members no longer describe one grid.
    s.set_geometry({1, 1, 0.0, 0.0, 1, 2, 50.0, 0.0, 2, 1, 25.0, 0.0});
    EXPECT_EQ(s.binning(), before); // nothing derived until initialize
    EXPECT_THROW(s.initialize(), ValueError);
    EXPECT_EQ(s.thumb(), "up");
    EXPECT_EQ(s.binning(), before);
    EXPECT_EQ(s.step(), (SurveyStep{{25, 0}, {50, 0}}));
}

TEST(SurveyGeometryTest, LastInlineBelowTheFirstGivesANegativeCount)
{
    DictSgmt g = k_regular;
    g.P3_ILNO = 90;
    const Binning b = initialized(g).binning();
    EXPECT_EQ(b.ilno_min, 100);
    EXPECT_EQ(b.ilno_max, 90);
    // The count is last - first + 1 with its sign kept: 90 - 100 + 1 = -9.
    EXPECT_EQ(b.il_amnt, -9.0);

    // Counts across more line numbers than a 64-bit integer difference holds.
    g.P1_ILNO = g.P2_ILNO = -(std::int64_t{1} << 62);
    g.P3_ILNO = std::int64_t{1} << 62;
    EXPECT_EQ(initialized(g).binning().il_amnt, std::ldexp(1.0, 63) + 1);
}

// Collects the label strings by flat index, so they can be compared with a plain vector.
std::vector<std::string> texts_of(const NdArray& label)
{
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < label.size(); ++i)
    {
        out.push_back(label.text_at(i));
    }
    return out;
}

TEST(SurveyOutlineTest, OutlineRunsRoundTheCornersAndLabelsMarkTheEdges)
{
    // Origin (0, 0) at inline 1, crossline 1; crosslines to 201 along x, inlines to 101 along y.
    const Survey s = initialized({1, 1, 0.0, 0.0, 1, 201, 1000.0, 0.0, 101, 1, 0.0, 500.0});
    const auto [line, label] = s.make_plot();
    EXPECT_EQ(line->name, "survey_box");
    // Four corners in order round the box: origin, end of the first inline, opposite corner, end
    // of the first crossline. The first point is not repeated at the end, and z is 0.
    EXPECT_EQ(line->vertexes.xyz.array,
              NdArray::from_values<double>({0, 0, 0, 1000, 0, 0, 1000, 500, 0, 0, 500, 0}, {4, 3}));
    EXPECT_EQ(label->name, "survey_box_label");
    // Each label sits at the middle of its edge, with rows in the order of the texts below. "IL =
    // 1" is halfway between (0, 0) and (1000, 0), at (500, 0), and "XL = 201" is at (1000, 250).
    // The fifth row marks the origin itself.
    EXPECT_EQ(label->vertexes.xyz.array,
              NdArray::from_values<double>(
                  {500, 0, 0, 500, 500, 0, 0, 250, 0, 1000, 250, 0, 0, 0, 0}, {5, 3}));
    EXPECT_EQ(texts_of(label->vertexes.label->array),
              (std::vector<std::string>{"IL = 1", "IL = 101", "XL = 1", "XL = 201", "Origin"}));

    // Two calls make two independent pairs.
    const auto [line2, label2] = s.make_plot();
    // The pointers are compared, not the contents, so this proves two separate objects.
    EXPECT_NE(line2, line);
    EXPECT_NE(label2, label);
    EXPECT_EQ(line2->name, line->name);
}

TEST(SurveyOutlineTest, RotatedOutlineFollowsTheCorners)
{
    const DictSgmt g = rotated();
    const Survey sv = initialized(g);
    const Binning& b = sv.binning();
    const auto [line, label] = sv.make_plot();
    const NdArray& xyz = line->vertexes.xyz.array;
    const double want[] = {b.x_origin, b.y_origin, b.x_filend, b.y_filend,
                           b.x_lilend, b.y_lilend, b.x_fxlend, b.y_fxlend};
    for (int r = 0; r < 4; ++r)
    {
        // The array is read by flat index with three values per row, against two per row in the
        // wanted list, which leaves out z.
        EXPECT_EQ(xyz.value_at(3 * r), want[2 * r]) << "row " << r;
        EXPECT_EQ(xyz.value_at(3 * r + 1), want[2 * r + 1]) << "row " << r;
    }
    // The crossline labels sit at the middle of the crossline edges.
    const NdArray& at = label->vertexes.xyz.array;
    // Index 6 is x of row 2, the label of the first crossline; index 10 is y of row 3, the label
    // of the last one.
    EXPECT_EQ(at.value_at(6), (b.x_origin + b.x_fxlend) * 0.5);
    EXPECT_EQ(at.value_at(10), (b.y_filend + b.y_lilend) * 0.5);
}

TEST(SurveyOutlineTest, OutlineNeedsAnInitializedSurvey)
{
    Survey s("S1");
    s.set_geometry(k_regular);
    // Setting the corners is not enough, as the outline is drawn from the binning that initialize
    // makes.
    EXPECT_ERROR(s.make_plot(), KeyError, "binning");
}

class SurveyStoreTest : public tavik::test::StoreTest
{
};

TEST_F(SurveyStoreTest, SaveWritesTwoRowsAndASecondSaveUpdatesThem)
{
    // The tests below open with the name alone and save without creating tables. This one passes
    // false and calls create_sqlite_tables before its first save.
    auto vault = open("p.db", false);
    Survey s = initialized(k_regular);
    s.set_database(vault, "p.db");
    s.create_sqlite_tables();
    CaptureSink sink;
    s.save_to_sqlite();
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Saving object: S1", "Saving geometry type",
                                                      "Saving survey geometry"}));
    DictSgmt moved = k_regular;
    moved.P1_CRSX = 900.0;
    // No initialize follows, and none is needed: the save writes the new corners as set. The
    // second save replaces the row in both tables, so the counts stay at 1.
    s.set_geometry(moved);
    s.save_to_sqlite();
    EXPECT_EQ(count(*vault, "geometry_type", "S1"), 1);
    EXPECT_EQ(count(*vault, "survey_geometry", "S1"), 1);
    EXPECT_EQ(vault->load_sgmt("S1"), moved);

    // Creating the tables again changes nothing.
    s.create_sqlite_tables();
    EXPECT_EQ(count(*vault, "survey_geometry", "S1"), 1);
}

TEST_F(SurveyStoreTest, LoadReadsTheCornersAndDerivesTheRest)
{
    auto vault = open("p.db");
    Survey saved = initialized(k_regular);
    saved.set_database(vault);
    saved.save_to_sqlite();
    saved.commit_sqlite();

    Survey s("S1");
    // A stale file name is set first so that the load below has something to clear.
    s.set_database(nullptr, "old.db");
    CaptureSink sink;
    s.load_from_sqlite(vault, false);
    // The thumb message between the two loading messages shows that the load runs initialize on
    // the corners it read.
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Start load S1", "Loading survey geometry",
                                                      "Survey thumb = 625.0", "Complete load S1"}));
    EXPECT_EQ(s.geometry(), k_regular);
    EXPECT_EQ(s.step(), saved.step());
    EXPECT_EQ(s.azimuth(), saved.azimuth());
    EXPECT_EQ(s.thumb(), saved.thumb());
    EXPECT_EQ(s.binning(), saved.binning());
    EXPECT_EQ(s.projvault(), vault);
    EXPECT_FALSE(s.projvault_file().has_value()); // a handle given to the load clears the name

    s.set_database(vault, "p.db");
    // Without arguments the load uses the vault already set and keeps its file name.
    s.load_from_sqlite();
    EXPECT_EQ(s.projvault_file(), "p.db");
}

TEST_F(SurveyStoreTest, ARenamedSurveyIsSavedUnderItsNewName)
{
    auto vault = open("p.db");
    Survey s = initialized(k_regular);
    s.set_database(vault);
    s.save_to_sqlite();
    s.set_name("S2");
    s.save_to_sqlite();
    // Rows are found by name, so saving after a rename adds rows under S2 and leaves those of S1
    // in place.
    EXPECT_EQ(count(*vault, "survey_geometry", "S1"), 1);
    EXPECT_EQ(count(*vault, "survey_geometry", "S2"), 1);
}

TEST_F(SurveyStoreTest, FailuresReachTheCaller)
{
    Survey s = initialized(k_regular);
    // No vault has been set yet, and each store call reports that as a ValueError.
    EXPECT_THROW(s.create_sqlite_tables(), ValueError);
    EXPECT_THROW(s.save_to_sqlite(), ValueError);
    EXPECT_THROW(s.commit_sqlite(), ValueError);
    EXPECT_THROW(s.close_sqlite(), ValueError);
    {
        CaptureSink sink;
        EXPECT_THROW(s.load_from_sqlite(), ValueError);
        // The start message is logged before the vault is looked at, so it appears even though the
        // load fails.
        EXPECT_EQ(sink.texts(), std::vector<std::string>{"Start load S1"});
    }

    auto vault = open("p.db");
    Survey missing("nowhere");
    EXPECT_THROW(missing.load_from_sqlite(vault), Error);
    // The vault given to the load is kept although the load failed.
    EXPECT_EQ(missing.projvault(), vault);

    Survey unset("S3");
    unset.set_database(vault);
    EXPECT_ERROR(unset.save_to_sqlite(), KeyError, "geometry");
    // The geometry type is written before the corners are looked up, so its row exists even though
    // the save threw.
    EXPECT_EQ(count(*vault, "geometry_type", "S3"), 1);

    s.set_database(vault);
    s.close_sqlite();
    // Closing shuts the database but leaves the handle in the survey. A later save therefore fails
    // with DatabaseError from the closed database, not with the ValueError for an absent vault.
    EXPECT_EQ(s.projvault(), vault);
    EXPECT_THROW(s.save_to_sqlite(), DatabaseError);
}

} // namespace
