// Runs a module as a program by itself: tavik-run <dotted.path> [args...]. Exits with the
// program's status, 1 when the module cannot be loaded or the program fails, 2 for a module that
// defines no program entry of its own (tavik/core/module_main.h).
#include "tavik/core/error.h"
#include "tavik/core/loader.h"
#include "tavik/core/module_main.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: tavik-run <dotted.module.path> [args...]\n");
        return 2;
    }
    try
    {
        const tavik::host::Module module = tavik::host::load_module(argv[1]);
        using Main = decltype(&tavik_module_main);
        auto* entry = reinterpret_cast<Main>(module.symbol("tavik_module_main"));
        if (entry == nullptr)
        {
            std::fprintf(stderr,
                         "module '%s' cannot be started as a program: it defines no "
                         "tavik_module_main of its own\n",
                         argv[1]);
            return 2;
        }
        return entry(argc - 1, argv + 1);
    }
    catch (const tavik::Error& e)
    {
        std::fprintf(stderr, "%s: %s\n", e.kind(), e.what());
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "error: %s\n", e.what());
    }
    return 1;
}
