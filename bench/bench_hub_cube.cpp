// The hub's layer-fill and mask steps on a 400 x 400 x 1000 cube (a 640 MiB float32 result),
// each against the same fill or mask alone on the same surfaces: what the step adds (looking the
// objects up, building the layer stack, the new property's colour scale, the tree entry) may cost
// at most half the fill. The fill alone reports to the same progress bar as the step. Goals: step
// <= 1.5x the fill or mask alone, both on every core (the pool path, 16 threads). Rounds alternate;
// every result is freed before the next timed run. Usage: bench_hub_cube [inlines crosslines
// samples]
#include "app_cube.h"
#include "bench_support.h"
#include "layer_surfaces.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/gui/mainwindow.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs.h"

#include <QApplication>
#include <QProgressBar>

#include <tbb/info.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

using namespace tavik;
using namespace tavik::bench;

struct Dims
{
    std::int64_t nil = 400;
    std::int64_t nxl = 400;
    std::int64_t ndp = 1000;
};

// Five rolling surfaces between depth 100 and 900 that cross nowhere, each with a property "V"
// that varies along it.
std::vector<std::shared_ptr<gogsurf::surface::Gsurface>> make_surfaces(const Dims& d)
{
    std::vector<std::shared_ptr<gogsurf::surface::Gsurface>> out;
    for (int s = 0; s < 5; ++s)
    {
        auto [z, v] = rolling_surface(s, d.nil, d.nxl);
        auto surf = std::make_shared<gogsurf::surface::Gsurface>("S" + std::to_string(s));
        surf->set_dict_sidx({100, 100 + d.nil - 1, 1, d.nil, 200, 200 + d.nxl - 1, 1, d.nxl});
        surf->set_gridz(z);
        surf->add_property("V", v);
        out.push_back(surf);
    }
    return out;
}

// The cube the steps fill, built as the application builds one: on a survey, with corners and a
// property of its own.
std::shared_ptr<gocube::cube::Cube> make_cube(const Dims& d)
{
    const auto survey = bench_survey(100, 200, d.nil, d.nxl);
    auto cube = placed_cube("cube", "amplitude", *survey, 1,
                            NdArray::zeros(DType::float32, {d.nil, d.nxl, d.ndp}));
    cube->set_survey(survey);
    return cube;
}

// The layer stack the hub builds from the surfaces: the five layers between a guard above the
// first and one below the last.
utils::sprigs::LayerStack
stack_of(const std::vector<std::shared_ptr<gogsurf::surface::Gsurface>>& s)
{
    utils::sprigs::LayerStack stack;
    NdArray top = s.front()->gridz.array.array.copy();
    for (double& x : top.values<double>())
    {
        x -= utils::sprigs::surfShiftZ;
    }
    NdArray bottom = s.back()->gridz.array.array.copy();
    for (double& x : bottom.values<double>())
    {
        x += utils::sprigs::surfShiftZ;
    }
    stack.depth_arrays.push_back(top);
    stack.prop_arrays.push_back(s.front()->prop.at("V").array("array2d"));
    for (const auto& surf : s)
    {
        stack.depth_arrays.push_back(surf->gridz.array.array);
        stack.prop_arrays.push_back(surf->prop.at("V").array("array2d"));
    }
    stack.depth_arrays.push_back(bottom);
    stack.prop_arrays.push_back(s.back()->prop.at("V").array("array2d"));
    return stack;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication app(argc, argv);
    utils::logger::logger.set_console(false);
    Dims d;
    if (argc == 4)
    {
        d = {std::atoll(argv[1]), std::atoll(argv[2]), std::atoll(argv[3])};
    }
    const int threads = tbb::info::default_concurrency();
    const std::string on = std::to_string(threads) + " threads";
    std::printf("cube %lld x %lld x %lld, five surfaces, %s\n", static_cast<long long>(d.nil),
                static_cast<long long>(d.nxl), static_cast<long long>(d.ndp), on.c_str());

    gui::mainwindow::MainWindow window;
    gui::objtree::ObjectTree* tree = window.treebase;
    utils::sprigs::Dava hub(tree);
    const auto cube = make_cube(d);
    tree->add_object(cube);
    const auto surfaces = make_surfaces(d);
    for (const auto& s : surfaces)
    {
        tree->add_object(s);
    }
    const utils::sprigs::LayerStack stack = stack_of(surfaces);
    const std::vector<double> DP =
        utils::sprigs::depth_axis(0, static_cast<double>(d.ndp - 1), d.ndp);

    // The main window's progress bar, as the hub reports to it.
    QProgressBar* progress = window.progress_bar;
    const utils::sprigs::Progress bar{[progress](int low, int high)
                                      {
                                          progress->setRange(low, high);
                                      },
                                      [progress](int value)
                                      {
                                          progress->setValue(value);
                                      }};
    NdArray alone;
    bool same = true;
    // Each side starts with every earlier result freed; the values are compared by a sum of
    // their bits, taken after the timing.
    const auto sum_of = [](const NdArray& a)
    {
        std::uint64_t sum = 0;
        const auto* p = reinterpret_cast<const std::uint32_t*>(a.data());
        for (std::int64_t i = 0; i < a.nbytes() / 4; ++i)
        {
            sum = sum * 31 + p[i];
        }
        return sum;
    };
    std::uint64_t fill_sum = 0;
    std::uint64_t mask_sum = 0;
    const auto free_results = [&]
    {
        alone = NdArray();
        cube->prop.erase("V");
        cube->prop.erase("M");
    };
    Series fill_step{"hub layer-fill step, " + on, {}};
    Series fill{"layerfill_volume alone, " + on, {}};
    Series mask_step{"hub mask step, " + on, {}};
    Series mask{"layerclip_volume alone, " + on, {}};
    interleave(k_swing_rounds,
               {{&fill_step,
                 [&]
                 {
                     free_results();
                     const auto t0 = Clock::now();
                     hub.cube_layerfill_worker("cube", "S0,S1,S2,S3,S4", "V", threads);
                     const double s = seconds_since(t0);
                     fill_sum = sum_of(cube->prop.at("V").array("array3d"));
                     return s;
                 }},
                {&fill,
                 [&]
                 {
                     free_results();
                     const auto t0 = Clock::now();
                     alone = utils::sprigs::layerfill_volume(stack, DP, d.nil, d.nxl, bar, threads);
                     const double s = seconds_since(t0);
                     same = same && sum_of(alone) == fill_sum;
                     return s;
                 }},
                {&mask_step,
                 [&]
                 {
                     free_results();
                     const auto t0 = Clock::now();
                     hub.cube_layerclip_worker("cube", "S0", "M", threads);
                     const double s = seconds_since(t0);
                     mask_sum = sum_of(cube->prop.at("M").array("array3d"));
                     return s;
                 }},
                {&mask, [&]
                 {
                     free_results();
                     const auto t0 = Clock::now();
                     alone = utils::sprigs::layerclip_volume(surfaces[0]->gridz.array.array, DP,
                                                             d.nil, d.nxl, threads);
                     const double s = seconds_since(t0);
                     same = same && sum_of(alone) == mask_sum;
                     return s;
                 }}});
    bool met = cost_verdict("hub layer-fill step against the fill alone", fill_step, fill, 1.5,
                            "both on every core, 640 MiB float32 result");
    met &= cost_verdict("hub mask step against the mask alone", mask_step, mask, 1.5,
                        "both on every core, 640 MiB float32 result");
    std::printf("the steps' values equal the kernels': %s\n", same ? "yes" : "NO");
    return met && same ? 0 : 1;
}
