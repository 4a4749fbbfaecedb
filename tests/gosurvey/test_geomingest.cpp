/*
 * Checks loading a survey from a text file of corner points, in two formats, up to a survey whose
 * steps, thumb and name can be read. Both loaders share one signature, so a table of file names
 * and function pointers puts the two formats through the same assertions. The progress line on
 * standard output is caught by stdout_of and the log message by CaptureSink, while the survey
 * leaves the lambda through a captured pointer. Failure cases use a missing path or small bad
 * files in a temporary folder and compare the exception type and the message.
 */
#include "tavik/gosurvey/impt/geomingest.h"

#include "tavik/core/error.h"
#include "tavik/core/textfile.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/utils/logger.h"
#include "readers_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tavik;
using namespace tavik::gosurvey::impt::geomingest;
using namespace tavik::test;
using tavik::gosurvey::survey::Survey;
using tavik::utils::logger::CaptureSink;

namespace
{

// P1 to P2 stays on inline 100 and spans 60 crosslines; P1 to P3 stays on crossline 20 and spans
// 200 inlines. The text below must hold the same numbers.
const DictSgmt k_north{100, 20, 1000.0, 2000.0, 100, 80, 2500.0, 2000.0, 300, 20, 1000.0, 4500.0};

const std::string k_north_text = "P1_ILNO 100\nP1_XLNO 20\nP1_CRSX 1000\nP1_CRSY 2000\n"
                                 "P2_ILNO 100\nP2_XLNO 80\nP2_CRSX 2500\nP2_CRSY 2000\n"
                                 "P3_ILNO 300\nP3_XLNO 20\nP3_CRSX 1000\nP3_CRSY 4500\n";

using Loader = std::shared_ptr<Survey> (*)(const std::string&, std::optional<std::string>);

} // namespace

TEST(SurveyLoaderTest, BothFormatsGiveAnInitializedSurveyNamedAfterTheFile)
{
    const std::pair<const char*, Loader> cases[] = {{"survey_north.sgmt", load_survey_sgmt},
                                                    {"survey_north.db", load_survey_veskdb}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        const Loader loader = c.second;
        const std::string fn = k_data + "/" + c.first;
        CaptureSink sink;
        // Null until the lambda assigns it, so the ASSERT_NE below ends the test before a null
        // survey is dereferenced.
        std::shared_ptr<Survey> s;
        EXPECT_EQ(stdout_of(
                      [&]
                      {
                          s = loader(fn, std::nullopt);
                      }),
                  "--Reading-- " + fn + "\n");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name(), "survey_north");
        EXPECT_EQ(s->geometry_type(), "Survey");
        EXPECT_EQ(s->geometry(), k_north);
        // The inline step is (P3 - P1) / 200 = (0, 2500 / 200) = (0, 12.5) and the crossline step
        // is (P2 - P1) / 60 = (1500 / 60, 0) = (25, 0). Their cross product, 25 * 12.5 = 312.5, is
        // the logged value, and its positive sign gives "up".
        EXPECT_EQ(s->step(), (gosurvey::survey::SurveyStep{{0.0, 12.5}, {25.0, 0.0}}));
        EXPECT_EQ(s->thumb(), "up");
        EXPECT_EQ(s->projvault(), nullptr);
        EXPECT_EQ(sink.texts(), std::vector<std::string>{"Survey thumb = 312.5"});
    }
}

TEST(SurveyLoaderTest, NameIsTheLastPathComponentWithoutItsExtension)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "data.d");
    // The name is cut at its last dot, unless nothing but dots comes before it: "north..sgmt"
    // gives "north.", but "..sgmt" stays whole. The dot in "data.d" belongs to the folder and must
    // not count.
    const std::pair<std::string, std::string> cases[] = {
        {"north.sgmt", "north"}, {"north.old.sgmt", "north.old"},
        {"north", "north"},      {"data.d/north", "north"},
        {"north.", "north"},     {"north..sgmt", "north."},
        {".sgmt", ".sgmt"},      {"..sgmt", "..sgmt"},
    };
    for (const auto& c : cases)
    {
        const std::string& file = c.first;
        const std::string& name = c.second;
        SCOPED_TRACE(file);
        write_bytes(dir / file, k_north_text);
        std::shared_ptr<Survey> s;
        stdout_of(
            [&]
            {
                s = load_survey_sgmt((dir / file).string());
            });
        EXPECT_EQ(s->name(), name);
    }
    // A path without a folder, and a path that ends in its folder.
    const auto old_cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back once the relative path
    // is loaded. The file north.sgmt exists from the first case above.
    std::filesystem::current_path(dir.path());
    std::shared_ptr<Survey> s;
    stdout_of(
        [&]
        {
            s = load_survey_sgmt("north.sgmt");
        });
    std::filesystem::current_path(old_cwd);
    EXPECT_EQ(s->name(), "north");
    EXPECT_EQ(file_stem("/data/"), "");
}

TEST(SurveyLoaderTest, GivenNameIsKeptEvenWhenEmpty)
{
    const std::string fn = k_data + "/survey_north.db";
    // An optional that holds an empty string is not nullopt, so the file name must not replace it.
    for (const std::string name : {"Block 7", ""})
    {
        std::shared_ptr<Survey> s;
        stdout_of(
            [&]
            {
                s = load_survey_veskdb(fn, name);
            });
        EXPECT_EQ(s->name(), name);
    }
}

TEST(SurveyLoaderTest, FailuresReachTheCallerUnchanged)
{
    test::TempDir dir;
    const std::string missing = (dir / "none.sgmt").string();
    std::shared_ptr<Survey> s;
    expect_error<OSError>(
        [&]
        {
            s = load_survey_sgmt(missing);
        },
        "cannot open '" + missing + "': No such file or directory");

    // The inline and the crossline run along x both.
    const std::string parallel = (dir / "parallel.sgmt").string();
    // Both steps come out as (1, 0): 60 / 60 for the crosslines and 200 / 200 for the inlines.
    write_bytes(parallel, "P1_ILNO 100\nP1_XLNO 20\nP1_CRSX 0\nP1_CRSY 0\nP2_ILNO 100\n"
                          "P2_XLNO 80\nP2_CRSX 60\nP2_CRSY 0\nP3_ILNO 300\nP3_XLNO 20\n"
                          "P3_CRSX 200\nP3_CRSY 0\n");
    expect_error<ValueError>(
        [&]
        {
            s = load_survey_sgmt(parallel);
        },
        "cannot read '" + parallel + "': IL is parallel to XL.");

    // A corner that is no number makes no grid, and the message says which one it is.
    for (const auto& [value, refusal] :
         {std::pair{"nan", "is not a number"}, std::pair{"-inf", "is not a finite number"}})
    {
        const std::string odd = (dir / "odd.sgmt").string();
        write_bytes(odd, "P1_ILNO 100\nP1_XLNO 20\nP1_CRSX 0\nP1_CRSY 0\nP2_ILNO 100\n"
                         "P2_XLNO 80\nP2_CRSX " +
                             std::string(value) +
                             "\nP2_CRSY 0\nP3_ILNO 300\nP3_XLNO 20\n"
                             "P3_CRSX 0\nP3_CRSY 200\n");
        expect_error<ValueError>(
            [&]
            {
                s = load_survey_sgmt(odd);
            },
            "cannot read '" + odd + "': P2_CRSX " + refusal + " (" + value + ")");
    }

    // Nine of the ten keys are given. Without Y_FIRST_CROSSLINE_END the corner entry P3_CRSY stays
    // unset, and the message names that entry, not the key of the file.
    const std::string partial = (dir / "partial.db").string();
    write_bytes(partial, "X_ORIGIN 1000\nY_ORIGIN 2000\nMINIMUM_INLINE_NUMBER 100\n"
                         "MAXIMUM_INLINE_NUMBER 300\nMINIMUM_CROSSLINE_NUMBER 20\n"
                         "MAXIMUM_CROSSLINE_NUMBER 80\nX_FIRST_INLINE_END 2500\n"
                         "Y_FIRST_INLINE_END 2000\nX_FIRST_CROSSLINE_END 1000\n");
    expect_error<KeyError>(
        [&]
        {
            s = load_survey_veskdb(partial);
        },
        "cannot read '" + partial + "': P3_CRSY is missing");
    // A loader that throws returns nothing, so none of the assignments above took place.
    EXPECT_EQ(s, nullptr);
}
