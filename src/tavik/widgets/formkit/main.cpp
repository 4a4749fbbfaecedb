// The form template's demonstration: a template form in test mode, shown as a program of its own.
#include "tavik/core/module_main.h"
#include "tavik/widgets/formkit.h"
#include "tavik/widgets/standalone.h"

extern "C" int tavik_module_main(int argc, char** argv)
{
    using tavik::widgets::formkit::HandyDialog;
    return tavik::widgets::standalone::run_demonstration(
        argc, argv,
        []
        {
            return std::make_unique<HandyDialog>(nullptr,
                                                 tavik::widgets::formkit::FormFlags{.test = true});
        });
}
