// The stream-redirection experiment as a program: `tavik-run tavik.test.taskecho`.
#include "tavik/test/taskecho.h"

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    tavik::test::taskecho::run();
    // Standard error stays redirected until the streams go; they restore it on their way out.
    tavik::test::taskecho::XStream::reset();
    return 0;
}
