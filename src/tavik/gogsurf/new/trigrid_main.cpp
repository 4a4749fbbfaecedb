// Program entry, gsurf-from-tsurf form alone: no object tree, its signal connected to nothing.
#include "tavik/gogsurf/new/trigrid.h"
#include "tavik/widgets/standalone.h"

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gogsurf::new_::trigrid::Dialog>(argc,
                                                                                             argv);
}
