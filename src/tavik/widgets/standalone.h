// The program entry of a form or window module started by itself (`tavik-run <dotted.path>`):
// a Qt application with an empty argument list, the window without a parent (hence without an
// object tree), shown, and the event loop, its signals connected to nothing, so that it can be
// looked at and tried. Header only: every form module's program entry uses it, whatever module
// its form comes from.
//
// The handshake: with the argument "--quit-when-shown" (argv[1]) the program prints
// "shown: <window title>" once the loop has shown the window, and quits by itself; tests run
// every program that way, so that one which never shows its window fails instead of hanging.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

namespace tavik::widgets::standalone
{

/// Runs the window `make_window` builds as a program: makes the application, shows the window
/// and runs the event loop until it ends (with "--quit-when-shown" in argv[1], until the window
/// has been shown and its title printed). Returns 0: the exit status of the event loop is not
/// the program's result.
inline int run_demonstration(int argc, char** argv,
                             const std::function<std::unique_ptr<QWidget>()>& make_window)
{
    const bool quit_when_shown = argc > 1 && std::string_view(argv[1]) == "--quit-when-shown";
    int qt_argc = 0;
    char* qt_argv[] = {nullptr};
    QApplication app(qt_argc, qt_argv);
    const std::unique_ptr<QWidget> window = make_window();
    window->show();
    if (quit_when_shown)
    {
        QTimer::singleShot(0, &app,
                           [&app, &window]
                           {
                               const QByteArray title = window->windowTitle().toUtf8();
                               std::printf("shown: %s\n",
                                           window->isVisible() ? title.constData() : "(hidden)");
                               std::fflush(stdout);
                               app.quit();
                           });
    }
    QApplication::exec();
    return 0;
}

/// `run_demonstration` of a `Window` built without arguments.
template <class Window>
int run_form_alone(int argc, char** argv)
{
    return run_demonstration(argc, argv,
                             []
                             {
                                 return std::make_unique<Window>();
                             });
}

} // namespace tavik::widgets::standalone
