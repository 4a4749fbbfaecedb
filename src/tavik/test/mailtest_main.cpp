// The mail experiment as a program: `tavik-run tavik.test.mailtest [v1|v2]` (v2 when none).
#include "tavik/test/mailtest.h"

#include <cstring>
#include <iostream>

extern "C" int tavik_module_main(int argc, char** argv)
{
    namespace mail = tavik::test::mailtest;
    const char* which = argc > 1 ? argv[1] : "v2";
    if (std::strcmp(which, "v1") == 0)
    {
        mail::mailtest_v1();
        return 0;
    }
    if (std::strcmp(which, "v2") == 0)
    {
        mail::mailtest_v2();
        return 0;
    }
    std::cerr << "usage: tavik-run tavik.test.mailtest [v1|v2]\n";
    return 2;
}
