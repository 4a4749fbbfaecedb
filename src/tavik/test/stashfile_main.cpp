// The keyed-store experiment as a program: `tavik-run tavik.test.stashfile [DIR]` reads every
// store file of the experiment from DIR, or from the directory that TAVIK_STASHFILE_DIR names.
#include "tavik/test/stashfile.h"

#include "tavik/core/error.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

extern "C" int tavik_module_main(int argc, char** argv)
{
    namespace stash = tavik::test::stashfile;
    const char* setting = std::getenv(stash::k_dir_setting);
    const char* dir = argc > 1 ? argv[1] : setting;
    if (dir == nullptr || *dir == '\0')
    {
        std::cerr << "usage: tavik-run tavik.test.stashfile DIR (or set " << stash::k_dir_setting
                  << " to the directory of the store files)\n";
        return 2;
    }
    for (const std::string& name : stash::fns())
    {
        stash::read2((std::filesystem::path(dir) / name).string());
    }
    return 0;
}
