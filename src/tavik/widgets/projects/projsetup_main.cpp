// The project settings form by itself: no directory given, its signal connected to nothing.
#include "tavik/widgets/projects/projsetup.h"
#include "tavik/widgets/standalone.h"

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<
        tavik::widgets::projects::projsetup::ProjectConfig>(argc, argv);
}
