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
// The operations are grouped in sources by kind: sprigs/sprigs.cpp (state, the common worker
// machinery), sprigs/cube.cpp, sprigs/surface.cpp, sprigs/open.cpp (the openers of cubes and
// surfaces), and the sources of the point, line and object operations.
#pragma once

#include "tavik/api/dataobject.h"
#include "tavik/core/ndarray.h"
#include "tavik/core/records.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/gui/objtree.h"

#include <QSize>
#include <QString>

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
class QObject;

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
/// With `range`, also the finite range of the volume's values, taken inline by inline as each
/// is written.
NdArray layerfill_volume(const LayerStack& stack, const std::vector<double>& DP, std::int64_t NIL,
                         std::int64_t NXL, const Progress& progress, std::int64_t nthread,
                         std::int64_t pool_threads = 0,
                         api::dataobject::FiniteRange* range = nullptr);

/// The cube mask of an absolute depth grid over NIL inlines: with `nthread` 1 serially, float64;
/// with more in one run of a task arena of `pool_threads` threads (`nthread` when 0), float32.
/// Reports the range 0 to NIL once, then the inlines done. With `range`, also the finite range
/// of the mask's values, as `layerfill_volume` takes it.
NdArray layerclip_volume(const NdArray& depth_array, const std::vector<double>& DP,
                         std::int64_t NIL, std::int64_t NXL, std::int64_t nthread,
                         std::int64_t pool_threads = 0, const Progress& progress = {},
                         api::dataobject::FiniteRange* range = nullptr);

/// The payload of the coordinate forms of points and lines: the new object's name and its
/// coordinates, (N, 3) map x, y, z or inline, crossline, z.
struct CoordinatePayload
{
    std::string object_name;
    NdArray coords;
    bool line_numbers = false;
};

/// The payload of the random-points form: name, count, the box and the generator's seed.
struct RandomPayload
{
    std::string object_name;
    std::int64_t count = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
    std::uint64_t seed = 0;
};

/// The payload of the text-export form, in the export worker's order.
struct AsciiPayload
{
    std::string fn;
    std::string object_name;
    std::vector<std::string> props;
    std::vector<int> formats;
    std::string delimiter = " ";
    bool headers = true;
};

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
    /// The data object of the latest property calculation; none until one runs. Held weakly:
    /// the hub never keeps an object alive that the tree has let go.
    std::weak_ptr<DataObject> dob;
    /// The worker threads the managers started, in start order; never shrinks.
    std::vector<std::unique_ptr<worker_thread::WorkerThread>> workerThreads;
    /// The style dialog's page made current last, and the size it reported last.
    std::optional<int> prefs_index;
    std::optional<QSize> prefs_dialog_size;

    // ---- Cubes and surfaces: openers (sprigs/open.cpp) --------------------------------------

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

    // ---- Cubes: workers and managers (sprigs/cube.cpp) --------------------------------------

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

    // ---- Surfaces: workers and helpers (sprigs/surface.cpp) ---------------------------------

    void tsurf_gridslope_worker(const std::string& tsurf_names);
    void calc_one_tsurf(const std::string& surf_name);
    void gsurf_gridslope_worker(const std::string& gsurf_names);
    void calc_one_gsurf(const std::string& surf_name);
    /// A new gsurf gridded from the tsurf or point set `tsurf_name` with the tree's survey.
    void gsurf_new_trigrid_worker(const std::string& tsurf_name, const std::string& gsurf_name,
                                  const DictSidx& dict_sidx, const std::string& method);
    void tsurf_new_from_point_worker(const std::string& point_name, const std::string& tsurf_name);

    // ---- Points, lines and objects (sprigs/point.cpp, sprigs/line.cpp, sprigs/object.cpp) ---

    // Openers of the point, line and object commands. Each builds a new form with the tree as
    // parent, prepares it where named (`_rc`: the right-clicked object first), connects its
    // request to the receiver and shows it without waiting. A receiver's error is logged.

    void point_cross_plot();
    void point_export_ascii();
    void point_new_from_random_numbers();
    void point_new_from_coord();
    void point_subset_from_prop_range();
    void point_clip_by_prop_range();
    void point_new_from_surf();
    void point_separate_vertexes_near_fault();
    void line_new_from_coord();
    void line_new_from_point();
    /// The target-lines form: shown first, then its `sigApply` connected to
    /// `update_target_lines`.
    void select_target_lines();
    /// The survey-geometry form, shown; nothing connected.
    void view_survey();
    void open_colorbar_editor();
    /// The colour-bar editor with the right-clicked object and its current property.
    void open_colorbar_editor_rc();
    void open_property_operator();
    /// The camera form, filled from the current viewer.
    void open_camera_operator();
    void open_rename_object();
    void open_copy_object();
    /// The remove form: every object named is checked, then the user is asked through the
    /// dialog provider, naming what goes; only "Remove" removes. The properties' form likewise.
    void open_remove_object();
    /// The remove form filled with the object of the tree's right-clicked item. Throws
    /// ValueError, with nothing shown, when no item was right-clicked.
    void remove_object_rc();
    void open_rename_property();
    void open_copy_property();
    void open_remove_property();
    void open_create_property();
    void create_property_rc();
    void rename_object_rc();
    void copy_object_rc();
    void object_translate_xyz();
    void object_flip_depth();
    void point_ptsunion();
    void point_fenceclip();
    void point_new_ptsderive();
    void calc_line_numbers();
    /// The hand-picking form, tied to the main window's current viewer of now (see
    /// wire_hand_picking in sprigs_pick.h); each new line it makes goes to the tree, checked.
    void line_new_by_picking();

    // Points (sprigs/point.cpp). Workers look their objects up by name (KeyError for a name the
    // tree does not hold) and hand new point sets to the tree by `sigDataObjectLoaded`.

    /// The "xyz" rows of the objects named in `fault_names` (a names text), one object after
    /// the other in the order of the names.
    NdArray get_fault_vertexes(const std::string& fault_names);
    /// A new point set `object_name` of the vertexes of `point_name` that lie strictly closer
    /// than `distance` to a vertex of the faults ("keep") or of the others ("remove"), with
    /// their values of every property. `nthread` 1 runs serially, more in batches of that many
    /// vertexes on as many threads; progress on the main window's bar. Throws ValueError
    /// "Invalid number of threads." before any work, "Unknown value" for another method after
    /// the separation.
    void point_separate_near_fault_worker(const std::string& point_name,
                                          const std::string& fault_names,
                                          const std::string& object_name, const std::string& method,
                                          double distance, std::int64_t nthread);
    /// A new point set `object_name` of the vertexes of the point sets named in `inputNames`,
    /// in order; coordinates only.
    void point_ptsunion_worker(const std::string& inputNames, const std::string& object_name);
    /// A new point set `object_name` of the vertexes and properties of the surface (any object
    /// with vertexes and per-vertex properties) `surf_name`.
    void point_new_from_surf_worker(const std::string& surf_name, const std::string& object_name);
    /// Keeps only the vertexes of `point_name` whose `prop_name` lies in [vmin, vmax]; in place.
    void point_clip_by_prop_range_worker(const std::string& point_name,
                                         const std::string& prop_name, double vmin, double vmax);
    /// Keeps only the vertexes of `point_name` inside the map outline of the line `line_name`;
    /// in place.
    void point_fenceclip_worker(const std::string& point_name, const std::string& line_name);
    /// A new point set `object_name` of the vertexes of `point_name` whose `prop_name` lies in
    /// [vmin, vmax].
    void point_subset_from_prop_range_worker(const std::string& point_name,
                                             const std::string& object_name,
                                             const std::string& prop_name, double vmin,
                                             double vmax);
    /// A new point set `object_name` whose x, y, z are the properties `px_name`, `py_name`,
    /// `pz_name` of `point_name`.
    void point_new_xyz_worker(const std::string& point_name, const std::string& px_name,
                              const std::string& py_name, const std::string& pz_name,
                              const std::string& object_name);
    /// A new point set from typed coordinates, with the tree's survey.
    void point_new_from_coord_worker(const CoordinatePayload& payload);
    /// A new point set of random points.
    void point_new_from_random_worker(const RandomPayload& payload);
    /// Shows the properties `px_name` against `py_name` in the point set's 2-D plot.
    void point_cross_plot_worker(const std::string& point_name, const std::string& px_name,
                                 const std::string& py_name);
    /// Starts `point_export_ascii_worker` with `payload` on a worker thread and returns at once.
    void point_export_ascii_manager(const AsciiPayload& payload);
    /// Writes the point set `object_name` to the text file `fn` (Point::write_ascii).
    void point_export_ascii_worker(const std::string& fn, const std::string& object_name,
                                   const std::vector<std::string>& props,
                                   const std::vector<int>& formats, const std::string& delimiter,
                                   bool headers);

    // Lines (sprigs/line.cpp).

    /// A new line `line_name` through the vertexes of the point set `point_name`.
    void line_new_from_point_worker(const std::string& point_name, const std::string& line_name,
                                    bool is_closed);
    /// A new line from typed coordinates, with the tree's survey.
    void line_new_from_coord_worker(const CoordinatePayload& payload);
    /// Draws the target points ((N, 2) inline, crossline) as the line "TARGET_LINES" at depth 0:
    /// a new line added to the tree, checked, the first time; the same line updated in place
    /// afterwards. Throws ValueError without a survey, or when "TARGET_LINES" is no line.
    void update_target_lines(const NdArray& points);

    // Style editor and ray casting (sprigs/style.cpp; the editor's steps: run_style_editor in
    // sprigs_style.h).

    /// Shows the style dialog of `object` (which the tree must hold under its name) with the style
    /// pages of its kind, resized to the remembered size and on the remembered page, and runs it
    /// modally; returns when it is closed. Every size the dialog reports and every page the user
    /// makes current are remembered for the next opening. For a kind without pages, logs the
    /// warning "No style page is available for this geometry." and shows nothing. Throws, with
    /// nothing shown, when a page cannot be made for the object.
    void open_style_editor(const DataObject& object);
    /// The style editor on the object of the tree's right-clicked item. Throws KeyError when the
    /// tree holds no object of that item's name, ValueError when no item was right-clicked.
    void open_style_editor_rc();
    /// The ray-casting form on the canvas of the main window's current viewer, showing that
    /// canvas's radii; not modal, nothing connected. Throws the form's ValueError, with nothing
    /// shown, when there is no current viewer.
    void open_beampick();

    /// Remembers the size a style dialog reported.
    void set_prefs_size(const QSize& size);
    /// Remembers the page a style dialog made current.
    void preference_page_changed(int index);
    /// The hub has no colour-bar behaviour: both throw NotImplementedError.
    void turn_on_color_bar(const std::shared_ptr<DataObject>& dob);
    void turn_off_color_bar(const std::shared_ptr<DataObject>& dob);

    // Objects and properties (sprigs/object.cpp).

    /// Turns the depths of the object over: points, tsurfs and cubes by `flip_depth`, gsurfs
    /// by `flip_gridz`; NotImplementedError for any other kind.
    void object_flip_depth_worker(const std::string& object_name);
    /// Moves the object by (x, y, z) through its `translate_xyz`; NotImplementedError for a kind
    /// that cannot move.
    void object_translate_xyz_worker(const std::string& object_name, double x = 0, double y = 0,
                                     double z = 0);
    /// The inline and crossline numbers of the object's vertexes (grid nodes for a gsurf) as
    /// the new properties `pi_name` and `pj_name`, through the tree; an object without a survey
    /// first gets the tree's.
    void calc_line_numbers_worker(const std::string& object_name, const std::string& pi_name,
                                  const std::string& pj_name);
    /// Copies the property `from_prop` of `from_object` to `to_object` as `to_prop` and shows it
    /// in the tree (objedit::copy_property).
    void copy_property(const std::string& from_object, const std::string& from_prop,
                       const std::string& to_object, const std::string& to_prop);
    /// Runs the calculator `script` over the properties of `object_name` (propcalc::run), on
    /// every core; `dob` becomes that object first.
    void property_operation(const std::string& object_name, const std::string& script);

    /// The progress reporter of the main window's progress bar (none without a main window).
    /// From a worker thread the values reach the bar through the GUI thread's event queue. On
    /// the GUI thread, whose event loop waits while a command works, each report lets the bar
    /// paint (pending events are handled every few hundredths of a second, user input excepted,
    /// so no command can be started meanwhile).
    Progress progress_bar() const;
    /// Shows on the main window's bar that a command without steps of its own is working: the
    /// bar's busy state, painted before the work starts (pending events are handled, user input
    /// excepted). Nothing without a main window.
    void show_busy() const;
    /// The main window's progress bar made empty again (nothing without a main window): how
    /// every command that reported progress ends, whether it finished or failed.
    void reset_progress_bar() const;

protected:
    /// Builds the host form of `module` (see tavik.dialogs.hostforms) with the tree as parent,
    /// runs `prepare` on it (when given), connects its request signal to `receive` and shows it.
    /// `receive` runs inside the form's emit, guarded: an error is logged at error level as
    /// "<what>: <error>". Returns the form, which the tree owns.
    dialogs::hostforms::HostForm*
    open_host_form(const char* module, const char* what,
                   std::function<void(const dialogs::hostforms::Payload&)> receive,
                   const std::function<void(dialogs::hostforms::HostForm&)>& prepare = {});
    /// The receiver context of every connection the openers make: destroyed with the hub, so
    /// that a form outliving the hub calls nothing.
    QObject* slot_context() const noexcept
    {
        return context_.get();
    }
    /// The registry as a worker thread may read it: the same objects, but each cube detached
    /// (its own property map and records, sharing the arrays), taken on the GUI thread.
    ObjectData registry_snapshot() const;
    /// Runs `work` on a new worker thread named `what` and appends the thread to
    /// `workerThreads`. The work gets the registry snapshot taken now, on the GUI thread. While
    /// any worker runs, the main window's bar shows that work is going on; it is empty again once
    /// the last one ends. A failure is logged by the thread and shown to the user on the GUI
    /// thread (formkit::show_failure), in words about the input.
    void start_worker(const std::string& what, std::function<void(const ObjectData&)> work);

private:
    void worker_ended(const std::optional<QString>& failure);
    std::unique_ptr<QObject> context_;
    /// Lives as long as the hub takes worker reports; checked on the GUI thread only.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    int running_workers_ = 0;
};

} // namespace tavik::utils::sprigs
