// The `tavik` program: the application a person runs. It opens the project given on the command
// line (or the sample project of a first run) in the main window.
#include "tavik/app/project.h"
#include "tavik/app/sample.h"
#include "tavik/app/window.h"
#include "tavik/core/error.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/slotguard.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sqlite_array.h"

#include <QApplication>
#include <QSurfaceFormat>
#include <QTimer>
#include <QVTKOpenGLNativeWidget.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace
{

const char* const k_usage =
    "Usage: tavik [--sample PATH] [--quit-after MS] [PROJECT]\n"
    "\n"
    "Views, builds and edits 3-D seismic interpretation data kept in an SQLite project.\n"
    "\n"
    "  PROJECT          an existing project file to open\n"
    "  --sample PATH    open the sample project PATH, writing it there first when missing\n"
    "  --quit-after MS  quit by itself MS milliseconds after start-up (for checks)\n"
    "  --help           show this text and exit\n";

struct Options
{
    std::optional<std::string> project;
    std::optional<std::string> sample;
    std::optional<int> quit_after_ms;
    bool help = false;
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        auto value = [&]() -> std::string
        {
            if (i + 1 >= argc)
            {
                throw tavik::ValueError(a + " needs a value");
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h")
        {
            o.help = true;
        }
        else if (a == "--sample")
        {
            o.sample = value();
        }
        else if (a == "--quit-after")
        {
            const std::string v = value();
            char* end = nullptr;
            const long ms = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end != '\0' || ms < 0 || ms > 86400000)
            {
                throw tavik::ValueError("--quit-after needs milliseconds, not '" + v + "'");
            }
            o.quit_after_ms = static_cast<int>(ms);
        }
        else if (!a.empty() && a[0] == '-')
        {
            throw tavik::ValueError("unknown option " + a);
        }
        else if (o.project)
        {
            throw tavik::ValueError("more than one project given");
        }
        else
        {
            o.project = a;
        }
    }
    if (o.project && o.sample)
    {
        throw tavik::ValueError("give a project or --sample, not both");
    }
    return o;
}

// The application whose event delivery never lets an error through the event loop.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        bool result = false;
        tavik::gui::slotguard::slot_guard("event",
                                          [&]
                                          {
                                              result = QApplication::notify(receiver, event);
                                          });
        return result;
    }
};

// Whether the application in use shows its windows to a person: not on an off-screen platform.
bool shows_windows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

// Says why the program stops, on standard error and, when a window can be shown, in a message
// box as well: a person who started it from a desktop sees no terminal. Without an application
// yet, one is made for the box, falling back to no box when no display answers. The box goes by
// itself after --quit-after. Returns the exit status, 1.
int stop_with(const std::string& message, const Options& options, int& argc, char** argv)
{
    std::cerr << "tavik: " << message << "\n";
    std::unique_ptr<QApplication> own;
    if (QCoreApplication::instance() == nullptr)
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        {
            return 1;
        }
        // The platform chosen, then the off-screen one: a display that does not answer ends in
        // no box rather than in an abort.
        const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", (chosen.isEmpty() ? QByteArray("xcb") : chosen) + ";offscreen");
        own = std::make_unique<QApplication>(argc, argv);
    }
    if (!shows_windows())
    {
        return 1;
    }
    if (options.quit_after_ms)
    {
        QTimer::singleShot(*options.quit_after_ms, QCoreApplication::instance(),
                           &QCoreApplication::quit);
    }
    tavik::gui::dialogs::provider().critical(nullptr, QStringLiteral("tavik"),
                                             QString::fromStdString(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    try
    {
        options = parse(argc, argv);
    }
    catch (const tavik::Error& e)
    {
        std::cerr << "tavik: " << e.what() << "\n\n" << k_usage;
        return 2;
    }
    if (options.help)
    {
        std::cout << k_usage;
        return 0;
    }
    // A project that is not there is refused before any window or file is made.
    std::error_code ec;
    if (options.project && !std::filesystem::is_regular_file(*options.project, ec))
    {
        return stop_with("cannot open project '" + *options.project + "': " +
                             (std::filesystem::exists(*options.project, ec)
                                  ? "Is a directory"
                                  : "No such file or directory"),
                         options, argc, argv);
    }
    tavik::utils::sqlite_array::register_codec();
    namespace project = tavik::app::project;
    QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat());
    GuardedApplication app(argc, argv);
    // A project given on the command line is read while the window and its 3-D view are made:
    // most of opening a large project is reading its arrays, most of starting is making the
    // window. A project another program holds is left to the window, which asks what to do.
    // The reading starts once the application stands: a label's text style is a font, which
    // needs it.
    std::shared_ptr<project::ProjVault> early_store;
    std::future<project::LoadedProject> early;
    try
    {
        if (options.project)
        {
            early_store = project::open_store(*options.project);
            early = std::async(std::launch::async,
                               [store = early_store]
                               {
                                   return project::load_objects(store);
                               });
        }
    }
    catch (const tavik::utils::projvault::ProjectBusy&)
    {
    }
    catch (const std::exception& e)
    {
        return stop_with(e.what(), options, argc, argv);
    }
    tavik::app::window::AppWindow window;
    try
    {
        if (early.valid())
        {
            // The window shows while the project is still being read, so that its 3-D view
            // starts (the graphics driver loaded, the first frame drawn) meanwhile. Until the
            // project is in, the window repaints but leaves input for later.
            window.show();
            while (early.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            {
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            window.adopt_project(*options.project, early_store, early.get());
            early_store.reset();
        }
        else if (options.sample)
        {
            if (tavik::app::sample::write_sample_project(*options.sample))
            {
                tavik::utils::logger::logger.info("Wrote the sample project: {}", *options.sample);
            }
            window.open_project(*options.sample);
        }
        else if (options.project)
        {
            window.open_project(*options.project);
        }
    }
    catch (const std::exception& e)
    {
        return stop_with(e.what(), options, argc, argv);
    }
    window.show();
    if (options.quit_after_ms)
    {
        QTimer::singleShot(*options.quit_after_ms, &app, &QApplication::quit);
    }
    return app.exec();
}
