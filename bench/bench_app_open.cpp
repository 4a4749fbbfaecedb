// Opening a project with a large cube in the application, next to the project store loading the
// same blocks by itself (no tree, no window, no visuals), on the same file in one run.
//
// Goal: the application (the `tavik` program, started with the project and quitting as soon as
// its window is up: `--quit-after 0`) takes at most 1.3 times a process that only loads the
// same project through the store, both timed as whole processes from start to exit; medians of
// at least ten rounds, since the time to make fresh memory present swings from round to round.
// The same open inside this process (AppWindow::open_project against the store's load, no
// start-up) is shown for information. Rounds alternate so that the page cache favours neither.
// The application needs a display (run under Xvfb); without one it runs offscreen.
//
// The cube is built as the application builds one: corners from the survey, colour scale set.
// Then, in the application's window with the cube shown in its viewer, a step of the section
// player (one inline, or one crossline: from the slider's new value to the frame rendered and
// finished) against one render of the same scene without a step. Before the rounds the cube
// must be on the screen: at least a twentieth of the exported frame differs from the background
// and from the frame with the cube hidden. Goal: what the step adds (cutting the section, making
// its colours, handing it to VTK) costs no more than that render, i.e. the step takes at most
// twice the render.
//
// Usage: bench_app_open [MiB] [rounds] 2>/dev/null   (default 1024 MiB, 10 rounds; the project
// is written to $TMPDIR or /tmp and removed afterwards)
//        bench_app_open --store-load PROJECT         (the store's load alone, as a process)
#include "app_cube.h"
#include "bench_support.h"
#include "tavik/app/project.h"
#include "tavik/app/window.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/slabreel.h"
#include "tavik/plotting/figure.h"
#include "tavik/plotting/scene_viewer.h"
#include "tavik/plotting/scene_visual.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sqlite_array.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QTreeWidgetItem>

#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkProp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace tavik;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A survey and one cube of about `mib` MiB of float32 values (inline and crossline counts 256),
// built as the application builds a cube: corners from the survey, colour scale set.
void write_project(const std::string& path, std::int64_t mib)
{
    gui::objtree::ObjectTree tree;
    tree.survey = bench::bench_survey(100, 200, 256, 256);
    const std::int64_t depth = std::max<std::int64_t>(1, mib * 1024 * 1024 / (256 * 256 * 4));
    NdArray values = NdArray::uninitialized(DType::float32, {256, 256, depth});
    auto out = values.values<float>();
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        out[i] = static_cast<float>(i % 9973);
    }
    auto cube = bench::placed_cube("big_cube", "amplitude", *tree.survey, 4, std::move(values));
    cube->set_survey(tree.survey);
    tree.add_object(cube);
    app::project::save_tree(tree, app::project::create_store(path));
}

// Every block of every object straight from the store.
double store_load(const std::string& path)
{
    const auto t0 = Clock::now();
    utils::projvault::ProjVault store(path);
    for (const auto& [name, kind] : store.load_geom_all())
    {
        if (kind == "Survey")
        {
            store.load_sgmt(name);
            continue;
        }
        store.load_vidx(name);
        store.load_vxyz(name);
        store.load_secno(name);
        store.load_cprop(name);
        const auto props = store.load_props(name);
        if (props.empty())
        {
            std::fprintf(stderr, "no property loaded\n");
            std::exit(1);
        }
    }
    return seconds_since(t0);
}

double app_open(const std::string& path)
{
    const auto t0 = Clock::now();
    app::window::AppWindow w;
    w.open_project(path);
    QApplication::processEvents();
    const double s = seconds_since(t0);
    if (w.treebase->object_data.size() != 1)
    {
        std::fprintf(stderr, "the project did not open whole\n");
        std::exit(1);
    }
    return s;
}

// Shows the project's cube in the window's viewer, as ticking it in the tree does.
bool show_cube(app::window::AppWindow& w)
{
    for (int i = 0; i < w.treebase->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* branch = w.treebase->topLevelItem(i);
        for (int j = 0; j < branch->childCount(); ++j)
        {
            branch->child(j)->setCheckState(0, Qt::Checked);
        }
    }
    QApplication::processEvents();
    w.sync_viewer();
    QApplication::processEvents();
    return w.viewer_canvas() != nullptr;
}

// The share of the frame's pixels that belong to the cube: they differ from the background and
// from the same frame with the cube hidden. A frame exported as the application exports one.
double cube_share(app::window::AppWindow& w)
{
    const auto& visual = dynamic_cast<const plotting::figure::SceneVisual&>(
        *w.treebase->object_data.at("big_cube")->vs3d.at("viewer"));
    plotting::figure::Figure& canvas = *w.viewer_canvas()->canvas;
    const QImage with = canvas.render();
    visual.node()->VisibilityOff();
    const QImage without = canvas.render();
    visual.node()->VisibilityOn();
    if (with.isNull() || with.size() != without.size())
    {
        return 0;
    }
    const QRgb background = w.viewer_canvas()->bgcolor().rgb();
    std::int64_t cube = 0;
    for (int y = 0; y < with.height(); ++y)
    {
        for (int x = 0; x < with.width(); ++x)
        {
            const QRgb p = with.pixel(x, y);
            cube += qRgb(qRed(p), qGreen(p), qBlue(p)) != background && p != without.pixel(x, y);
        }
    }
    return static_cast<double>(cube) / (static_cast<double>(with.width()) * with.height());
}

// Steps of the section player on `axis` against renders of the scene alone, rounds alternating.
bool section_steps(const std::string& path, gocube::slabreel::AxisId axis, const std::string& what)
{
    app::window::AppWindow w;
    w.resize(1200, 900);
    w.show();
    w.open_project(path);
    if (!show_cube(w))
    {
        std::printf("%s: NOT RUN (no viewer)\n", what.c_str());
        return false;
    }
    // What the rounds time must be on the screen: at least a twentieth of the frame is cube.
    const double share = cube_share(w);
    std::printf("%s: the cube covers %.0f%% of the frame\n", what.c_str(), 100 * share);
    if (share < 0.05)
    {
        std::printf("%s: NOT RUN (the cube is not on the screen)\n", what.c_str());
        bench::report_row("section player step, " + what + ", 1 GiB cube in the application",
                          "not run: the cube is not on the screen", "-", "-", "<= 2x", false);
        return false;
    }
    vtkGenericOpenGLRenderWindow* window = w.viewer_canvas()->canvas->render_window();
    const auto frame = [&]
    {
        window->Render();
        window->WaitForCompletion();
    };
    frame();
    gocube::slabreel::SlabReel player(w.treebase);
    player.le_cube->setText("big_cube");
    player.load_cube();
    QSlider* slider = player.axis(axis).slider;
    int position = slider->value();
    bench::Series step{"a step, new section to finished frame", {}};
    bench::Series render{"a render of the same scene", {}};
    bench::interleave(
        3 * bench::k_min_rounds, step,
        [&]
        {
            position = position + 1 > slider->maximum() ? 0 : position + 1;
            const auto t0 = Clock::now();
            slider->setValue(position);
            frame();
            return seconds_since(t0);
        },
        render,
        [&]
        {
            const auto t0 = Clock::now();
            frame();
            return seconds_since(t0);
        });
    return bench::cost_verdict("section player step, " + what + ", 1 GiB cube in the application",
                               step, render, 2.0, "under Xvfb; what the step adds <= one render");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--store-load")
    {
        utils::sqlite_array::register_codec();
        store_load(argv[2]);
        return 0;
    }
    const std::int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : bench::k_swing_rounds;
    if (mib < 1 || rounds < 1)
    {
        std::fprintf(stderr, "usage: bench_app_open [MiB] [rounds]\n");
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string app = (self.parent_path() / "tavik").string();
    const char* tmp = std::getenv("TMPDIR");
    const std::string path =
        (std::filesystem::path(tmp ? tmp : "/tmp") / "bench_app_open.db").string();
    QApplication qapp(argc, argv);
    utils::sqlite_array::register_codec();
    const auto t0 = Clock::now();
    write_project(path, mib);
    std::printf("project of %lld MiB written in %.2f s\n", static_cast<long long>(mib),
                seconds_since(t0));
    // The whole processes first, this process not yet holding the project.
    bench::Series store{"store load (whole process)", {}};
    bench::Series opened{"tavik --quit-after 0 (whole process)", {}};
    bench::Series empty{"tavik --quit-after 0, no project (whole process)", {}};
    bench::interleave(rounds,
                      {{&store,
                        [&]
                        {
                            return bench::run_program({self.string(), "--store-load", path});
                        }},
                       {&opened,
                        [&]
                        {
                            return bench::run_program({app, "--quit-after", "0", path});
                        }},
                       {&empty, [&]
                        {
                            return bench::run_program({app, "--quit-after", "0"});
                        }}});
    bench::Series store_in{"store load (in this process)", {}};
    bench::Series opened_in{"AppWindow::open_project (in this process)", {}};
    bench::interleave(
        rounds, store_in,
        [&]
        {
            return store_load(path);
        },
        opened_in,
        [&]
        {
            return app_open(path);
        });
    bool steps_met = true;
    if (std::getenv("DISPLAY") != nullptr)
    {
        steps_met &= section_steps(path, gocube::slabreel::AxisId::il, "one inline");
        steps_met &= section_steps(path, gocube::slabreel::AxisId::xl, "one crossline");
    }
    else
    {
        std::printf("section player steps: NOT RUN (no display; run under Xvfb)\n");
    }
    std::filesystem::remove(path);
    const std::string size = std::to_string(mib) + " MiB";
    const bool met = bench::cost_verdict(
        "opening a project with a " + size + " cube in the application against the store's load",
        opened, store, 1.3, "whole processes, start to window shown and exit");
    bench::info_row("the application's start-up and exit without a project", empty, store,
                    "against the store's load of the project, whole processes");
    bench::info_row("opening a project with a " + size + " cube, in one process", opened_in,
                    store_in, "the open alone against the store's load alone");
    return met && steps_met ? 0 : 1;
}
