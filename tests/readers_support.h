// Helpers shared by the suites of the file readers and writers: file bytes, console output and
// exact error texts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tavik::test
{

inline const std::string k_data = TAVIK_TEST_DATA;

inline std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

/// What `f` printed to the standard output.
template <class F>
std::string stdout_of(F f)
{
    testing::internal::CaptureStdout();
    try
    {
        f();
    }
    catch (...)
    {
        testing::internal::GetCapturedStdout();
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

/// Runs `f`, expecting it to throw E with exactly `message`; returns what it printed.
template <class E, class F>
std::string expect_error(F f, const std::string& message)
{
    testing::internal::CaptureStdout();
    try
    {
        f();
        ADD_FAILURE() << "nothing thrown; expected: " << message;
    }
    catch (const E& e)
    {
        EXPECT_EQ(std::string(e.what()), message);
    }
    catch (const std::exception& e)
    {
        ADD_FAILURE() << "another error thrown: " << e.what() << "; expected: " << message;
    }
    return testing::internal::GetCapturedStdout();
}

} // namespace tavik::test
