// The ray-casting form by itself: no canvas, so its rows keep their defaults.
#include "tavik/dialogs/beampick.h"

#include <QApplication>

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    int argc = 0;
    char* argv[] = {nullptr};
    QApplication app(argc, argv);
    tavik::dialogs::beampick::Dialog form;
    form.show();
    // The exit status of the event loop is not the demonstration's result.
    app.exec();
    return 0;
}
