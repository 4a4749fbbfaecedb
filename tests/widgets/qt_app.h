// The one Qt application of a widget test program, made on first use (never at test discovery,
// which may run without a display).
#pragma once

#include <QApplication>

#include <cstdlib>

namespace tavik::test
{

inline QApplication& qt_app()
{
    static int argc = 1;
    static char name[] = "tavik-test";
    static char* argv[] = {name, nullptr};
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
    {
        // Run outside Xvfb: draw off-screen rather than abort.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    // Lives until the process ends: widgets of static fixtures may outlive every test.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace tavik::test
