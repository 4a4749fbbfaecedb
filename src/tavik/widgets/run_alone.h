// The program entry of a window module started by itself (`tavik-run <dotted.path>`): a Qt
// application with an empty argument list, the window without a parent (hence without an object
// tree), shown, and the event loop. Header only: each module instantiates it for its window.
#pragma once

#include <QApplication>

namespace tavik::widgets
{

/// Runs `Window` alone until its event loop ends; returns 0. The loop's exit status is not the
/// program's result.
template <class Window>
int run_alone()
{
    int argc = 0;
    char* argv[] = {nullptr};
    QApplication app(argc, argv);
    Window window;
    window.show();
    app.exec();
    return 0;
}

} // namespace tavik::widgets
