// The form template's demonstration: a template form in test mode, shown as a program of its own.
#include "tavik/widgets/formkit.h"

#include <QApplication>

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    int argc = 0;
    char* argv[] = {nullptr};
    QApplication app(argc, argv);
    tavik::widgets::formkit::HandyDialog form(nullptr, {.test = true});
    form.show();
    // The exit status of the event loop is not the demonstration's result.
    app.exec();
    return 0;
}
