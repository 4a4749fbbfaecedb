// The save-object form by itself, its signal connected to nothing.
#include "tavik/dialogs/storeas.h"

#include <QApplication>

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    int argc = 0;
    char* argv[] = {nullptr};
    QApplication app(argc, argv);
    tavik::dialogs::storeas::Dialog form;
    form.show();
    // The exit status of the event loop is not the demonstration's result.
    app.exec();
    return 0;
}
