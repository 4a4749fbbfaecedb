// A decimal-comma locale for the tests that check that numbers in files and on screen do not
// depend on the locale.
#pragma once

#include "test_support.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

namespace tavik::test
{

// A numeric punctuation with a decimal comma and grouping, as several European locales have.
struct CommaPunct : std::numpunct<char>
{
    char do_decimal_point() const override
    {
        return ',';
    }
    char do_thousands_sep() const override
    {
        return '.';
    }
    std::string do_grouping() const override
    {
        return "\3";
    }
};

// Switches the process to a decimal-comma locale for its lifetime: the C library's (compiled
// into `scratch` from the system's locale sources when none is installed) and the C++ streams'.
class CommaLocale
{
public:
    explicit CommaLocale(const std::filesystem::path& scratch)
    {
        old_cpp_ = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
        old_c_ = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        {
            const auto made = test::run_command("localedef -i de_DE -f UTF-8 '" +
                                                (scratch / "de_DE.UTF-8").string() + "'");
            if (made.status == 0)
            {
                ::setenv("LOCPATH", scratch.c_str(), 1);
                c_comma_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
            }
        }
        else
        {
            c_comma_ = true;
        }
        c_comma_ = c_comma_ && std::localeconv()->decimal_point[0] == ',';
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, old_c_.c_str());
        ::unsetenv("LOCPATH");
        std::locale::global(old_cpp_);
    }
    /// True when the C library itself writes decimal commas now.
    bool c_comma() const
    {
        return c_comma_;
    }

private:
    std::locale old_cpp_;
    std::string old_c_;
    bool c_comma_ = false;
};

} // namespace tavik::test
