// The log-handler experiment as a program: a text box above a "Click" button that logs two
// lines five seconds apart.
#include "tavik/test/consolefeed.h"

#include "tavik/gui/slotguard.h"
#include "tavik/widgets/standalone.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

extern "C" int tavik_module_main(int argc, char** argv)
{
    namespace feed = tavik::test::consolefeed;
    return tavik::widgets::standalone::run_demonstration(
        argc, argv,
        []
        {
            auto window = std::make_unique<QWidget>();
            auto* textBox = new QTextBrowser;
            auto* button = new QPushButton("Click");
            QObject::connect(button, &QPushButton::clicked, window.get(),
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
            window->setLayout(column);
            // The box goes with the window; the handler stays attached but drops what comes
            // after.
            feed::module_logger().sinks().push_back(
                std::make_shared<feed::ConsoleWindowLogHandler>(textBox));
            return window;
        });
}
