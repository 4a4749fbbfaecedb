/*
 * Loads module libraries into the test process and runs the tavik-run program as a separate
 * command, checking dependency loading, symbol lookup and error reports. The table of cases drives
 * both sides: a module's own entry point must be found by lookup, and a module without one must be
 * refused by the runner. What is already loaded is state shared by the whole process, so the first
 * test depends on nothing before it having loaded the array codec library.
 */
#include "tavik/core/error.h"
#include "tavik/core/loader.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

using namespace tavik;

namespace
{

// RTLD_NOLOAD makes dlopen return a handle only if the library is already in the process, so
// asking does not load it. A successful call still adds a reference, which dlclose gives back.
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

std::string tavik_run()
{
    return std::string(TAVIK_BIN_DIR) + "/tavik-run";
}

// Modules with what they load, and whether they define a program entry of their own. The store,
// the point set and the survey load the chunker, whose demonstration the lookup must not find in
// them; the snapshot form loads the form template, whose demonstration is not the form's.
struct Case
{
    const char* module;
    bool own_entry;
    std::vector<const char*> loads;
};

// The last case loads nothing, so the dependency loop is empty for it and just the entry lookup is
// checked.
const std::vector<Case> k_cases = {
    {"tavik.utils.chunker",
     true,
     {"tavik.utils.logger", "tavik.utils.sqlite_array", "tavik.utils.dbapi"}},
    {"tavik.utils.projvault", false, {"tavik.utils.chunker", "tavik.utils.dbapi"}},
    {"tavik.gopoint.point", false, {"tavik.utils.projvault", "tavik.utils.chunker"}},
    {"tavik.gosurvey.survey", false, {"tavik.utils.projvault", "tavik.utils.chunker"}},
    {"tavik.gocube.resample", true, {"tavik.gocube.cube_old", "tavik.utils.volbin"}},
    {"tavik.widgets.fracdial", false, {"tavik.core"}},
    {"tavik.dialogs.snapshot", true, {"tavik.widgets.formkit"}},
    {"tavik.utils.logger", false, {}},
};

} // namespace

TEST(LoaderTest, LoadingAModuleLoadsTheModulesItLoads)
{
    // Were the library already present, the checks after the load would pass without proving
    // anything, so the test stops here.
    ASSERT_FALSE(is_loaded("tavik.utils.sqlite_array"));
    const host::Module m = host::load_module("tavik.utils.chunker");
    EXPECT_EQ(m.name(), "tavik.utils.chunker");
    for (const char* dep : {"tavik.utils.logger", "tavik.utils.sqlite_array", "tavik.utils.dbapi"})
    {
        EXPECT_TRUE(is_loaded(dep)) << dep;
    }
}

TEST(LoaderTest, ASymbolIsFoundOnlyInTheModuleThatDefinesIt)
{
    for (const Case& c : k_cases)
    {
        const host::Module m = host::load_module(c.module);
        for (const char* dep : c.loads)
        {
            EXPECT_TRUE(is_loaded(dep)) << c.module << " loads " << dep;
        }
        // A plain dlsym on a library handle also searches the libraries it depends on. The result
        // must be null for a module that merely loads one with an entry.
        void* entry = m.symbol("tavik_module_main");
        EXPECT_EQ(entry != nullptr, c.own_entry) << c.module;
        if (entry != nullptr)
        {
            // The entry found is the module's own, not that of a module it loads.
            Dl_info info{};
            // dladdr returns 0 on failure and otherwise reports which library contains the
            // address. Only file names are compared, since the reported path may be spelled
            // differently.
            ASSERT_NE(dladdr(entry, &info), 0) << c.module;
            EXPECT_EQ(std::filesystem::path(info.dli_fname).filename(),
                      "lib" + std::string(c.module) + ".so");
        }
    }
}

TEST(LoaderTest, RunnerRefusesEveryModuleWithoutAProgramOfItsOwn)
{
    for (const Case& c : k_cases)
    {
        // Modules with an entry are skipped, because the runner would actually start them.
        if (c.own_entry)
        {
            continue;
        }
        const auto run = test::run_command(tavik_run() + " " + c.module);
        // Status 2 means the module was found but has no program to start. A module that cannot be
        // found gives 1, as tested below.
        EXPECT_EQ(run.status, 2) << c.module;
        EXPECT_EQ(run.output, std::string("module '") + c.module +
                                  "' cannot be started as a program: it defines no "
                                  "tavik_module_main of its own\n");
    }
}

TEST(LoaderTest, MissingModuleIsAnImportErrorNamingIt)
{
    // A name with path separators and an empty name get the same answer as an absent module, with
    // the name repeated unchanged in the message.
    for (const char* name : {"tavik.utils.nothere", "../etc/passwd", ""})
    {
        try
        {
            host::load_module(name);
            // Reached only if nothing was thrown. FAIL returns from the test, so the names after
            // it are not tried.
            FAIL() << name;
        }
        catch (const ImportError& e)
        {
            EXPECT_EQ(std::string(e.what()), std::string("No module named '") + name + "'");
        }
    }
    // The runner reports the loader's message with the error type in front and exits with 1.
    const auto missing = test::run_command(tavik_run() + " tavik.utils.nothere");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "ImportError: No module named 'tavik.utils.nothere'\n");
    // Without a module name the runner prints its usage and exits with 2.
    const auto usage = test::run_command(tavik_run());
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.output, "usage: tavik-run <dotted.module.path> [args...]\n");
}
