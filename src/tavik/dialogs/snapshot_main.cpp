// The export-canvas form's demonstration: the form alone, its signal connected to nothing.
#include "tavik/dialogs/snapshot.h"

#include <QApplication>

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    int argc = 0;
    char* argv[] = {nullptr};
    QApplication app(argc, argv);
    tavik::dialogs::snapshot::Dialog form;
    form.show();
    // The exit status of the event loop is not the demonstration's result.
    app.exec();
    return 0;
}
