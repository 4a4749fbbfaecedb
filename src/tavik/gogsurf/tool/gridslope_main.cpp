// Program entry, gsurf-normals form alone: no object tree, its signal connected to nothing.
#include "tavik/gogsurf/tool/gridslope.h"
#include "tavik/widgets/run_alone.h"

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    return tavik::widgets::run_alone<tavik::gogsurf::tool::gridslope::Dialog>();
}
