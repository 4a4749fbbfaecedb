// The form template's demonstration: a template form in test mode, shown as a program of its own,
// and the demonstration run that every form module's program entry shares.
#include "tavik/core/module_main.h"
#include "tavik/widgets/formkit.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string_view>

namespace tavik::widgets::formkit
{

int run_demonstration(int argc, char** argv,
                      const std::function<std::unique_ptr<QWidget>()>& make_form)
{
    const bool quit_when_shown = argc > 1 && std::string_view(argv[1]) == "--quit-when-shown";
    int qt_argc = 0;
    char* qt_argv[] = {nullptr};
    QApplication app(qt_argc, qt_argv);
    const std::unique_ptr<QWidget> form = make_form();
    form->show();
    if (quit_when_shown)
    {
        QTimer::singleShot(0, &app,
                           [&app, &form]
                           {
                               const QByteArray title = form->windowTitle().toUtf8();
                               std::printf("shown: %s\n",
                                           form->isVisible() ? title.constData() : "(hidden)");
                               std::fflush(stdout);
                               app.quit();
                           });
    }
    // The exit status of the event loop is not the demonstration's result.
    app.exec();
    return 0;
}

} // namespace tavik::widgets::formkit

extern "C" int tavik_module_main(int argc, char** argv)
{
    using tavik::widgets::formkit::HandyDialog;
    return tavik::widgets::formkit::run_demonstration(
        argc, argv,
        []
        {
            return std::make_unique<HandyDialog>(nullptr,
                                                 tavik::widgets::formkit::FormFlags{.test = true});
        });
}
