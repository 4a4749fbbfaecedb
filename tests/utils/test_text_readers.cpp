// What every text reader (cube parameter file, sgmt and VESKDB survey files, PLine files) does
// with files that are not plain UTF-8 text files: a byte-order mark, UTF-16 or binary bytes, a
// named pipe.
#include "tavik/core/error.h"
#include "tavik/core/textfile.h"
#include "tavik/goline/impt/polyparse.h"
#include "tavik/gosurvey/impt/geomparse.h"
#include "tavik/utils/volbin.h"
#include "readers_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavik;
using namespace tavik::test;

namespace
{

// One reader under test. The small text must parse without error, so that a failure in a test
// comes from the bytes put around it and not from its content; read throws when the reader refuses
// the file.
struct Reader
{
    const char* name;
    std::string text; ///< a small valid file
    std::function<void(const std::string&)> read;
};

const std::string k_parm = "NTRACE 2\nNPANEL 3\nNSAMPLE 4\nTRACE_START 1\nPANEL_START 10\n"
                           "SAMPLE_START 0\nTRACE_INC 25\nPANEL_INC 25\nSAMPLE_INC 4\n"
                           "DX 25 0\nDY 0 25\n";
// P2 differs from P1 only in XLNO and CRSX, P3 only in ILNO and CRSY, so the three points do not
// lie on one line.
const std::string k_sgmt = "P1_ILNO 1\nP1_XLNO 1\nP1_CRSX 0\nP1_CRSY 0\nP2_ILNO 1\nP2_XLNO 2\n"
                           "P2_CRSX 50\nP2_CRSY 0\nP3_ILNO 2\nP3_XLNO 1\nP3_CRSX 0\nP3_CRSY 25\n";

// Gives each reader the same call form, so one loop can run them all. The first two run under a
// stdout capture that keeps their progress lines out of the test log.
std::vector<Reader> readers()
{
    return {
        {"parameter file", k_parm,
         [](const std::string& fn)
         {
             testing::internal::CaptureStdout();
             try
             {
                 utils::volbin::read_parm(fn);
             }
             catch (...)
             {
                 // GoogleTest allows one stdout capture at a time, so it has to end before the
                 // exception leaves; otherwise the next CaptureStdout would abort the test
                 // program.
                 testing::internal::GetCapturedStdout();
                 throw;
             }
             testing::internal::GetCapturedStdout();
         }},
        {"sgmt file", k_sgmt,
         [](const std::string& fn)
         {
             testing::internal::CaptureStdout();
             try
             {
                 gosurvey::impt::geomparse::read_sgmt(fn).complete();
             }
             catch (...)
             {
                 testing::internal::GetCapturedStdout();
                 throw;
             }
             testing::internal::GetCapturedStdout();
         }},
        {"PLine file", "GOCAD PLine 1\nILINE\nVRTX 1 0 0 0\nVRTX 2 1 0 0\nSEG 1 2\nEND\n",
         [](const std::string& fn)
         {
             goline::impt::polyparse::polyparse(fn);
         }},
    };
}

} // namespace

TEST(TextReadersTest, AUtf8ByteOrderMarkIsSkipped)
{
    TempDir dir;
    for (const Reader& r : readers())
    {
        SCOPED_TRACE(r.name);
        const std::string fn = (dir / "bom.txt").string();
        // The three bytes of the mark stand directly before the first key, so a reader that kept
        // them would not recognise that key.
        write_bytes(fn, "\xEF\xBB\xBF" + r.text);
        EXPECT_NO_THROW(r.read(fn));
    }
}

// Before, a UTF-16 file read as lines of NUL-separated bytes and failed as a missing key.
TEST(TextReadersTest, Utf16AndBinaryInputIsNotUtf8Text)
{
    TempDir dir;
    const std::string fn = (dir / "wide.txt").string();
    for (const Reader& r : readers())
    {
        SCOPED_TRACE(r.name);
        std::string utf16 = "\xFF\xFE";
        for (const char c : r.text)
        {
            // Little-endian UTF-16, matching the mark FF FE: an ASCII character becomes its own
            // byte and then NUL, so 'N' is 4E 00.
            utf16 += c;
            utf16 += '\0';
        }
        // The literal is split because E is a hex digit and would be drawn into the escape \x7F.
        // The length 10 keeps the three trailing NUL bytes. All ten bytes are below 0x80, so
        // well-formed UTF-8 sequences alone do not make a file text.
        const std::string binary("\x7F"
                                 "ELF\x02\x01\x01\0\0\0",
                                 10);
        for (const std::string& bytes : {utf16, binary})
        {
            write_bytes(fn, bytes);
            try
            {
                r.read(fn);
                ADD_FAILURE() << "no error";
            }
            catch (const ValueError& e)
            {
                EXPECT_EQ(std::string(e.what()),
                          "cannot read '" + fn + "': line 1: not UTF-8 text");
            }
        }
    }
}

// A named pipe chosen by mistake blocked the reader until some program wrote into it.
TEST(TextReadersTest, ANamedPipeIsRefusedWithoutBlocking)
{
    TempDir dir;
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const Reader& r : readers())
    {
        SCOPED_TRACE(r.name);
        // The reader runs on a thread of its own so that the test can stop waiting for it.
        auto reading = std::async(std::launch::async,
                                  [&]
                                  {
                                      r.read(fifo);
                                  });
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        {
            // Free the reader, then fail: the reader blocked on the pipe.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // Opening the write end releases a reader stuck in open, and closing it gives that
            // reader end of file. With O_NONBLOCK the open fails instead of blocking when nobody
            // is reading.
            if (fd >= 0)
            {
                ::close(fd);
            }
            ADD_FAILURE() << "the reader blocked on a named pipe";
            // The thread uses r and fifo by reference, so it must finish before the loop moves on.
            reading.wait();
            continue;
        }
        try
        {
            // An exception thrown on the reader's thread is rethrown here.
            reading.get();
            ADD_FAILURE() << "no error";
        }
        catch (const OSError& e)
        {
            EXPECT_EQ(std::string(e.what()), "cannot open '" + fifo + "': not a regular file");
        }
    }
}

TEST(TextReadersTest, OpenRegularFileTellsDirectoriesAndMissingFilesApart)
{
    TempDir dir;
    const std::string missing = (dir / "none").string();
    const auto message = [](const std::string& path)
    {
        try
        {
            ::close(open_regular_file(path));
        }
        catch (const OSError& e)
        {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(missing), "cannot open '" + missing + "': No such file or directory");
    // A directory can be opened read-only on POSIX systems, so this message needs a check beyond
    // the open call itself.
    EXPECT_EQ(message(dir.path().string()),
              "cannot open '" + dir.path().string() + "': Is a directory");
}

TEST(TextReadersTest, OriginsAndIncrementsOfAParameterFileMustBeFinite)
{
    TempDir dir;
    const std::string fn = (dir / "c.parm").string();
    struct Case
    {
        std::string from;
        std::string to;
        std::string message;
    };
    const Case cases[] = {
        {"SAMPLE_INC 4", "SAMPLE_INC nan", "line 9: SAMPLE_INC is nan, not a finite number"},
        {"TRACE_START 1", "TRACE_START inf", "line 4: TRACE_START is inf, not a finite number"},
        {"DX 25 0", "DX 25 -inf", "line 10: DX is -inf, not a finite number"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        std::string text = k_parm;
        // Replacing within a line keeps the line numbers. If the text to replace were absent, find
        // would give npos and replace would throw, so an outdated case cannot pass unnoticed.
        text.replace(text.find(c.from), c.from.size(), c.to);
        write_bytes(fn, text);
        try
        {
            testing::internal::CaptureStdout();
            utils::volbin::read_parm(fn);
            testing::internal::GetCapturedStdout();
            ADD_FAILURE() << "no error";
        }
        catch (const ValueError& e)
        {
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(std::string(e.what()), "cannot read '" + fn + "': " + c.message);
        }
    }
}
