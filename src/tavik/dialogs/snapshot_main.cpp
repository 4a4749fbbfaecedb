// The export-canvas form's demonstration: the form alone, its signal connected to nothing.
#include "tavik/dialogs/snapshot.h"
#include "tavik/widgets/standalone.h"

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::dialogs::snapshot::Dialog>(argc, argv);
}
