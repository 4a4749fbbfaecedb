// The stand-alone entry of a form module: the form alone in an application of its own, its
// signals connected to nothing, so that it can be looked at and tried.
#pragma once

#include <QApplication>

namespace tavik::widgets::standalone
{

/// Creates the application with an empty argument list, shows a `Form` built without a parent
/// and runs the event loop until it ends. Returns 0.
template <class Form>
int run_form_alone()
{
    int argc = 0;
    char* argv[] = {nullptr};
    QApplication app(argc, argv);
    Form form;
    form.show();
    // The exit status of the event loop is not the entry's result.
    QApplication::exec();
    return 0;
}

} // namespace tavik::widgets::standalone
