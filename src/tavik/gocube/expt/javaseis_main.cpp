// Program entry, JavaSeis export form alone: no object tree, its signal connected to nothing.
#include "tavik/gocube/expt/javaseis.h"
#include "tavik/widgets/standalone.h"

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::gocube::expt::javaseis::Dialog>(argc,
                                                                                             argv);
}
