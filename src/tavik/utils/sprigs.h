// The operations hub of the object tree, `Dava`: one opener per menu command that shows its form,
// and the workers that carry the commands out on the objects of the tree (cube properties from
// gridded surfaces, cube masks, sub-cubes and new cubes, cube exports, arbitrary-line sections,
// surfaces from points and tsurfs, vertex normals; points, lines and objects).
//
// Openers, workers connected to a form and helpers run on the GUI thread, inside the form's
// emit. Managers start their worker on a `WorkerThread` with a snapshot of the registry taken on
// the GUI thread, so that no object is freed under a running worker; a worker's error there is
// logged at error level. Nothing else catches: a failure leaves the operation as an exception.
//
// The operations are grouped in sources by kind: sprigs.cpp (state, the common worker
// machinery), sprigs_cube.cpp, sprigs_surface.cpp, sprigs_open.cpp (the openers of cubes and
// surfaces), and the sources of the point, line and object operations.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/core/records.h"
#include "tavik/gui/objtree.h"

#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavik::gui::mainwindow
{
class MainWindow;
}
namespace tavik::utils::worker_thread
{
class WorkerThread;
}

namespace tavik::utils::sprigs
{

using api::dataobject::DataObject;
using gui::objtree::ObjectData;
using gui::objtree::ObjectTree;

/// The depth added above the shallowest and below the deepest surface of a layer stack, in
/// depth units: the guard layers that keep the property constant outside the surfaces.
inline constexpr double surfShiftZ = 4000000.0;

/// A names text of a form ("a, b") as a list: split at every ",", each piece stripped of
/// leading and trailing white space; empty pieces and the order stay.
std::vector<std::string> split_names_text(const std::string& text);

/// `amount` depth numbers evenly spaced from `first` to `last`, both included (`first` alone for
/// an amount of 1). Throws ValueError for an amount below 1.
std::vector<double> depth_axis(double first, double last, std::int64_t amount);

/// A count of a volume index (`what` names the key) as an integer: throws ValueError for a
/// count that is not a whole number, is below 1 or does not fit.
std::int64_t checked_count(double value, const char* what);

/// Throws ValueError "Invalid number of threads." for a thread count below 1.
void check_threads(std::int64_t nthread);

/// What a long computation reports: the range once, then values as it goes. Either may be
/// empty. Called on the thread that runs the worker.
struct Progress
{
    std::function<void(int, int)> set_range;
    std::function<void(int)> set_value;
};

/// The layer stack of a cube property: N + 2 absolute depth grids and N + 2 property grids, each
/// float64 (NIL, NXL) or larger, sorted from shallow to deep, with a guard layer above and below.
struct LayerStack
{
    std::vector<NdArray> depth_arrays;
    std::vector<NdArray> prop_arrays;
};

/// One inline of a cube property: float64 (NXL, NDP). Every sample at depth `DP[k]` takes the
/// property interpolated linearly in depth between the layer's top and bottom surface at the
/// trace; the layer is the first one whose bottom lies at or below the sample (layers 1 depth
/// unit thick or less give their top value). The grids are float64 with at least i + 1 rows and
/// NXL columns. Throws IndexError "Bottom layer depth is too small." for a sample below the
/// bottom guard layer, IndexError for grids too small, ValueError for other shapes. Logs
/// "Done IL = {}". Reads only its arguments; safe on any thread.
NdArray cube_prop_line(std::int64_t i, std::int64_t NXL, std::int64_t NDP,
                       const std::vector<double>& DP, const std::vector<NdArray>& depth_arrays,
                       const std::vector<NdArray>& prop_arrays);

/// One inline of a cube mask: float64 (NXL, NDP), 1 where the sample's depth number is greater
/// than the surface depth at the trace (node (i, j) of `depth_array`, float64, absolute), else
/// 0; a trace under a surface node that is not a number is 0. Logs "Done IL = {}". Throws
/// IndexError when the grid has no node (i, NXL - 1). Safe on any thread.
NdArray mask_line(std::int64_t i, std::int64_t NXL, std::int64_t NDP, const std::vector<double>& DP,
                  const NdArray& depth_array);

/// The cube property of a layer stack over NIL inlines: with `nthread` 1 serially, float64,
/// reporting each inline before it starts; with more, in batches of `nthread` inlines, each one
/// run of a task arena of `pool_threads` threads (`nthread` when 0), float32, reporting after
/// each batch. Throws "Invalid number of threads." for `nthread` below 1 before any work.
NdArray layerfill_volume(const LayerStack& stack, const std::vector<double>& DP, std::int64_t NIL,
                         std::int64_t NXL, const Progress& progress, std::int64_t nthread,
                         std::int64_t pool_threads = 0);

/// The cube mask of an absolute depth grid over NIL inlines: with `nthread` 1 serially, float64;
/// with more in one run of a task arena of `pool_threads` threads (`nthread` when 0), float32.
NdArray layerclip_volume(const NdArray& depth_array, const std::vector<double>& DP,
                         std::int64_t NIL, std::int64_t NXL, std::int64_t nthread,
                         std::int64_t pool_threads = 0);

/// The operations hub of one object tree. GUI thread only, but for the workers its managers run.
/// The host makes one per tree and destroys it before the tree: destruction waits for every
/// worker thread the hub started.
class Dava
{
public:
    /// Keeps `treebase` as `base` and the tree's main window (none for a tree shown alone) as
    /// `main`. Throws ValueError when no tree is given.
    explicit Dava(ObjectTree* treebase);
    /// Waits for every thread in `workerThreads`.
    ~Dava();
    Dava(const Dava&) = delete;
    Dava& operator=(const Dava&) = delete;

    /// The object tree; not owned.
    ObjectTree* const base;
    /// The tree's main window as it was when the hub was made; not owned; may be none.
    gui::mainwindow::MainWindow* const main;
    /// The data object of the latest property calculation; none until one runs.
    std::shared_ptr<DataObject> dob;
    /// The worker threads the managers started, in start order; never shrinks.
    std::vector<std::unique_ptr<worker_thread::WorkerThread>> workerThreads;
    /// The style dialog's page made current last, and the size it reported last.
    std::optional<int> prefs_index;
    std::optional<QSize> prefs_dialog_size;

    // ---- Cubes and surfaces: openers (sprigs_open.cpp) --------------------------------------

    void open_slabreel();
    void open_face_change();
    /// The section player with the cube the tree hands over; shown only when a cube was loaded.
    void open_slabreel_rc();
    void tsurf_gridslope();
    void gsurf_gridslope();
    void gsurf_new_trigrid();
    void gsurf_new_from_point();
    void tsurf_new_from_point();
    void cube_new_volbuild();
    void cube_extract_subcube();
    void cube_create_layerfill();
    void cube_create_layerclip();
    void cube_export_parms();
    void cube_export_voxet();
    void cube_export_segy();
    void cube_export_javaseis();
    void cube_cut_aline_section();

    // ---- Cubes: workers and managers (sprigs_cube.cpp) --------------------------------------

    /// One new property of the cube per name in `prop_names`, interpolated between the gridded
    /// surfaces `gsurf_names` (names texts); float64 with `nthread` 1, float32 with more.
    void cube_layerfill_worker(const std::string& cube_name, const std::string& gsurf_names,
                               const std::string& prop_names, std::int64_t nthread);
    /// The new property `prop_name` of the cube: 1 below the gridded surface, 0 elsewhere.
    void cube_layerclip_worker(const std::string& cube_name, const std::string& gsurf_name,
                               const std::string& prop_name, std::int64_t nthread);
    /// A new cube `new_name` cut out of `cube_name` over `dict_vidx`, emitted to the tree.
    void cube_extract_subcube_worker(const std::string& cube_name, const std::string& new_name,
                                     const DictVidx& dict_vidx);
    /// Starts `cube_new_volbuild_worker` on a worker thread with the tree's survey of now.
    void cube_new_volbuild_manager(const DictVidx& dict_vidx, const std::string& cube_name,
                                   const std::string& prop_name, const std::string& prop_method);
    /// A new cube from the host factory, emitted to the tree (from any thread).
    void cube_new_volbuild_worker(const DictVidx& dict_vidx, const std::string& cube_name,
                                  const std::string& prop_name, const std::string& prop_method);
    void cube_export_parms_manager(const std::string& cube_name, const std::string& prop_name,
                                   const std::string& file_name);
    void cube_export_parms_worker(const std::string& cube_name, const std::string& prop_name,
                                  const std::string& file_name);
    void cube_export_voxet_manager(const std::string& cube_name, const std::string& prop_names,
                                   const std::string& file_name);
    void cube_export_voxet_worker(const std::string& cube_name, const std::string& prop_names,
                                  const std::string& file_name);
    void cube_export_segy_manager(const std::string& cube_name, const std::string& prop_name,
                                  const std::string& file_name);
    void cube_export_segy_worker(const std::string& cube_name, const std::string& prop_name,
                                 const std::string& file_name);
    void cube_export_javaseis_manager(const std::string& cube_name, const std::string& prop_name,
                                      const std::string& file_name);
    void cube_export_javaseis_worker(const std::string& cube_name, const std::string& prop_name,
                                     const std::string& file_name);
    /// The arbitrary-line section "aline_<section_name>" of the cube along the line's vertexes,
    /// handed to the cube and to the tree.
    void cube_cut_aline_section_worker(const std::string& cube_name, const std::string& line_name,
                                       const std::string& section_name);

    // ---- Surfaces: workers and helpers (sprigs_surface.cpp) ---------------------------------

    void tsurf_gridslope_worker(const std::string& tsurf_names);
    void calc_one_tsurf(const std::string& surf_name);
    void gsurf_gridslope_worker(const std::string& gsurf_names);
    void calc_one_gsurf(const std::string& surf_name);
    /// A new gsurf gridded from the tsurf or point set `tsurf_name` with the tree's survey.
    void gsurf_new_trigrid_worker(const std::string& tsurf_name, const std::string& gsurf_name,
                                  const DictSidx& dict_sidx, const std::string& method);
    void tsurf_new_from_point_worker(const std::string& point_name, const std::string& tsurf_name);

    // ---- Points, lines and objects (sprigs_point.cpp, sprigs_line.cpp, sprigs_object.cpp) ---

protected:
    /// Runs `work` on a new worker thread named `what` and appends the thread to
    /// `workerThreads`. The work gets the registry snapshot taken now, on the GUI thread.
    void start_worker(const std::string& what, std::function<void(const ObjectData&)> work);
    /// The progress reporter of the main window's progress bar (none without a main window).
    Progress progress_bar() const;
};

} // namespace tavik::utils::sprigs
