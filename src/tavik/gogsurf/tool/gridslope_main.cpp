// Program entry, gsurf-normals form alone: no object tree, its signal connected to nothing.
#include "tavik/gogsurf/tool/gridslope.h"
#include "tavik/widgets/standalone.h"

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gogsurf::tool::gridslope::Dialog>(
        argc, argv);
}
