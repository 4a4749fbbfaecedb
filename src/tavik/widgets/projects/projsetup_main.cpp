// The project settings form by itself: no directory given, its signal connected to nothing.
#include "tavik/widgets/projects/projsetup.h"

#include <QApplication>

extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    int argc = 0;
    char* argv[] = {nullptr};
    QApplication app(argc, argv);
    tavik::widgets::projects::projsetup::ProjectConfig form;
    form.show();
    // The exit status of the event loop is not the demonstration's result.
    app.exec();
    return 0;
}
