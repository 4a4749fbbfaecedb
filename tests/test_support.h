// Small helpers shared by the test suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <typeinfo>

namespace tavik::test
{

/// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir
{
public:
    TempDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "tavik-test-XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr)
        {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = templ;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const
    {
        return path_;
    }
    std::filesystem::path operator/(const std::string& name) const
    {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

struct CommandResult
{
    int status = -1;
    std::string output;
};

/// Runs a shell command and collects its standard output (and standard error when
/// `with_stderr`).
inline CommandResult run_command(const std::string& command, bool with_stderr = true)
{
    CommandResult r;
    FILE* pipe = popen((command + (with_stderr ? " 2>&1" : "")).c_str(), "r");
    if (pipe == nullptr)
    {
        return r;
    }
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
    {
        r.output.append(buf, n);
    }
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

/// The message of the `E` that `body` throws, so that a test checks the text as well as the
/// kind; fails the test (and returns "") when `body` throws nothing. Another kind of error
/// leaves the call, failing the test with its own message.
template <class E, class F>
std::string error_text(F&& body)
{
    try
    {
        body();
    }
    catch (const E& e)
    {
        return e.what();
    }
    ADD_FAILURE() << "expected an error of type " << typeid(E).name() << ", none was thrown";
    return {};
}

/// Expects `statement` to throw an error of type `kind` whose message is `text`.
#define EXPECT_ERROR(statement, kind, text)                                                        \
    EXPECT_EQ(::tavik::test::error_text<kind>(                                                     \
                  [&]                                                                              \
                  {                                                                                \
                      statement;                                                                   \
                  }),                                                                              \
              text)

/// Put before a program the tests start: in sanitizer builds the child's leak check is off, since
/// Qt's platform plugin and the system's D-Bus and font libraries leave memory behind at exit;
/// the test processes themselves check for leaks.
inline const std::string k_child_env =
    "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ";

/// Runs a form module's demonstration as a program, off screen, with the handshake: the program
/// shows its form, prints "shown: <title>" and quits by itself; one that hangs is stopped after
/// a minute (status 124). Standard output only. In sanitizer builds the child's leak check is
/// off: Qt's platform plugin leaves its screen behind at exit, and the forms' own leaks are
/// checked in the test processes.
inline CommandResult run_demonstration(const std::string& module)
{
    return run_command(k_child_env +
                           "QT_QPA_PLATFORM=offscreen timeout 60 " TAVIK_BIN_DIR "/tavik-run " +
                           module + " --quit-when-shown",
                       false);
}

/// Expects `module`'s demonstration (`run_demonstration`) to show its window titled `title`:
/// exit status 0 and the one line "shown: <title>".
inline void expect_demonstration_shows(const std::string& module, const std::string& title)
{
    const CommandResult run = run_demonstration(module);
    EXPECT_EQ(run.status, 0) << module << ": " << run.output;
    EXPECT_EQ(run.output, "shown: " + title + "\n") << module;
}

/// Points std::cout at a string while it lives, so that what is printed to standard output
/// (and the startup standard output of the print helpers) is that string.
class CapturedStdout
{
public:
    CapturedStdout()
        : previous_(std::cout.rdbuf(out.rdbuf()))
    {
    }
    ~CapturedStdout()
    {
        std::cout.rdbuf(previous_);
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;
    std::ostringstream out;

private:
    std::streambuf* previous_;
};

/// Debian's python3, which has numpy when python3-numpy is installed.
inline const std::string k_python = "/usr/bin/python3";

/// True when Debian's python3 with numpy is on this machine.
inline bool have_numpy()
{
    return run_command(k_python + " -c 'import numpy'").status == 0;
}

} // namespace tavik::test
