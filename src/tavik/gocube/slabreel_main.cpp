// Program entry, section player alone: no object tree, the default axes; stepping prints the
// console line.
#include "tavik/gocube/slabreel.h"
#include "tavik/widgets/standalone.h"

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gocube::slabreel::SlabReel>(argc,
                                                                                         argv);
}
