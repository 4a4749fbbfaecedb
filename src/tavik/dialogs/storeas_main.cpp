// The save-object form by itself, its signal connected to nothing.
#include "tavik/dialogs/storeas.h"
#include "tavik/widgets/standalone.h"

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::dialogs::storeas::Dialog>(argc, argv);
}
