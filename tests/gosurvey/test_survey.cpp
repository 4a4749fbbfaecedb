#include "tavik/gosurvey/survey.h"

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
    EXPECT_THROW(s.geometry(), KeyError);
    EXPECT_THROW(s.step(), KeyError);
    EXPECT_THROW(s.binning(), KeyError);
    EXPECT_THROW(s.initialize(), KeyError);

    s.set_name("S2");
    EXPECT_EQ(s.name(), "S2");
    EXPECT_THROW(s.geometry(), KeyError);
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
    const Binning want{1000.0, 2000.0, 0.0,  100,    150,    51.0,   25.0,   90.0,   200,
                       300,    101.0,  25.0, 3500.0, 2000.0, 1000.0, 3250.0, 3500.0, 3250.0};
    EXPECT_EQ(b, want);
}

TEST(SurveyGeometryTest, RotatedSurveyGetsItsAzimuthsAndFourthCorner)
{
    const double c = std::cos(std::numbers::pi / 6);
    const double s = std::sin(std::numbers::pi / 6);
    DictSgmt g{10,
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
    const Survey sv = initialized(g);
    EXPECT_NEAR(sv.azimuth().iline, 30.0, 1e-9);
    EXPECT_NEAR(sv.azimuth().xline, 120.0, 1e-9);
    EXPECT_EQ(sv.thumb(), "up");
    const Binning& b = sv.binning();
    EXPECT_NEAR(b.il_dist, 12.5, 1e-12);
    EXPECT_NEAR(b.xl_dist, 25.0, 1e-12);
    EXPECT_EQ(b.il_amnt, 101.0);
    EXPECT_EQ(b.xl_amnt, 201.0);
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
        EXPECT_EQ(sink.texts(), std::vector<std::string>{"Survey thumb = 0.0"});
        EXPECT_EQ(s.step().xline, (std::array<double, 2>{50, 0}));
        EXPECT_NO_THROW(s.azimuth());
        EXPECT_THROW(s.thumb(), KeyError);
        EXPECT_THROW(s.binning(), KeyError);
    }
}

TEST(SurveyGeometryTest, FailedInitializeKeepsTheEarlierThumbAndBinning)
{
    Survey s = initialized(k_regular);
    const Binning before = s.binning();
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
    EXPECT_EQ(b.il_amnt, -9.0);
}

} // namespace
