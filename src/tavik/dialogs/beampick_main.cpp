// The ray-casting form by itself: no canvas, so its rows keep their defaults.
#include "tavik/dialogs/beampick.h"
#include "tavik/widgets/standalone.h"

extern "C" int tavik_module_main(int argc, char** argv)
{
    return tavik::widgets::standalone::run_form_alone<tavik::dialogs::beampick::Dialog>(argc, argv);
}
