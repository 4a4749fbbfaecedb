#include "tavik/core/error.h"
#include "tavik/core/loader.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace tavik;

namespace
{

bool is_loaded(const std::string& dotted)
{
    const auto file = host::module_dir() / ("lib" + dotted + ".so");
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr)
    {
        dlclose(h);
    }
    return h != nullptr;
}

} // namespace

TEST(LoaderTest, LoadingAModuleLoadsTheModulesItLoads)
{
    ASSERT_FALSE(is_loaded("tavik.utils.sqlite_array"));
    const host::Module m = host::load_module("tavik.utils.chunker");
    EXPECT_EQ(m.name(), "tavik.utils.chunker");
    EXPECT_NE(m.symbol("tavik_module_main"), nullptr);
    for (const char* dep : {"tavik.utils.logger", "tavik.utils.sqlite_array", "tavik.utils.dbapi"})
    {
        EXPECT_TRUE(is_loaded(dep)) << dep;
    }
}

TEST(LoaderTest, MissingModuleIsAnImportErrorNamingIt)
{
    for (const char* name : {"tavik.utils.nothere", "../etc/passwd", ""})
    {
        try
        {
            host::load_module(name);
            FAIL() << name;
        }
        catch (const ImportError& e)
        {
            EXPECT_EQ(std::string(e.what()), std::string("No module named '") + name + "'");
        }
    }
}

TEST(LoaderTest, RunnerRejectsModulesItCannotStart)
{
    const std::string run = std::string(TAVIK_BIN_DIR) + "/tavik-run";
    const auto missing = test::run_command(run + " tavik.utils.nothere");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "ImportError: No module named 'tavik.utils.nothere'\n");
    const auto not_a_program = test::run_command(run + " tavik.utils.logger");
    EXPECT_EQ(not_a_program.status, 2);
}
