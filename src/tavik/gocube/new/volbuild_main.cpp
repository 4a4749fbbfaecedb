// Program entry, new-cube form alone: no object tree, its signal connected to nothing.
#include "tavik/gocube/new/volbuild.h"
#include "tavik/widgets/run_alone.h"

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    return tavik::widgets::run_alone<tavik::gocube::new_::volbuild::Dialog>();
}
