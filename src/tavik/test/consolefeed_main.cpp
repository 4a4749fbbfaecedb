// The log-handler experiment as a program: a text box above a "Click" button that logs two
// lines five seconds apart.
#include "tavik/test/consolefeed.h"

#include "tavik/gui/slotguard.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

extern "C" int tavik_module_main(int argc, char** argv)
{
    namespace feed = tavik::test::consolefeed;
    QApplication app(argc, argv);
    QWidget window;
    auto* textBox = new QTextBrowser;
    auto* button = new QPushButton("Click");
    QObject::connect(button, &QPushButton::clicked, &window,
                     []
                     {
                         tavik::gui::slotguard::slot_guard("consolefeed: Click",
                                                           []
                                                           {
                                                               feed::someProcess();
                                                           });
                     });
    auto* column = new QVBoxLayout;
    column->addWidget(textBox);
    column->addWidget(button);
    window.setLayout(column);
    window.show();
    auto handler = std::make_shared<feed::ConsoleWindowLogHandler>(textBox);
    feed::module_logger().sinks().push_back(handler);
    const int status = app.exec();
    // The box goes with the window; the handler stays attached but drops what comes after.
    return status;
}
