// The export-canvas form's demonstration: the form alone, its signal connected to nothing.
#include "tavik/core/module_main.h"
#include "tavik/dialogs/snapshot.h"

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::formkit::run_demonstration(
        argc, argv,
        []
        {
            return std::make_unique<tavik::dialogs::snapshot::Dialog>();
        });
}
