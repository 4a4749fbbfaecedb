// The common base of the host's data objects (points, lines, tsurfs, gsurfs, cubes, labels):
// name, properties, visuals per viewer, the project handle, the persistence hooks, and the host's
// save path that writes an object into a project file or a single-object file.
#pragma once

#include "tavik/core/blocks.h"

#include <tsl/ordered_map.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

namespace tavik::utils::projvault
{
class ProjVault;
}
namespace tavik::gosurvey::survey
{
class Survey;
}

namespace tavik::api::dataobject
{

using utils::projvault::ProjVault;

class DataObject;

/// The lowest and highest finite values of a run of numbers as a scan in index order takes them
/// (among equal values the first met, which tells 0 from -0); +inf and -inf when the run holds
/// none. The colour scale of a new property spans them.
struct FiniteRange
{
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();

    /// Takes in the range of a run that follows this one.
    void merge(const FiniteRange& later) noexcept
    {
        lo = std::min(lo, later.lo);
        hi = std::max(hi, later.hi);
    }
};

/// The finite range of `values`, on the calling thread: what a maker of a large property takes
/// of each piece while the piece is still in the processor's cache, merging the pieces in index
/// order, so that `add_property` need not read the values again.
FiniteRange finite_range(std::span<const float> values) noexcept;
FiniteRange finite_range(std::span<const double> values) noexcept;

/// The gradient mode of a colour scale that the values made; the user's scales have it too.
inline constexpr const char* k_gradient_mode = "rgb";
/// The gradient mode of a colour scale made from values that were all equal (or none finite),
/// which tells it apart, also in a project file, from a scale made from spread values or set by
/// the user: such a scale follows the values once they change (`DataObject::follow_values`).
inline constexpr const char* k_gradient_mode_until_spread = "rgb until spread";

/// Makes the colour scale of `entry` the one its values' finite `range` gives (none: 0 to 0):
/// the clip spans the range, the gradient runs from blue at the minimum to red at the maximum,
/// and values that were all equal give one blue tick in the mode that follows the values.
void default_color_scale(PropEntry& entry, const FiniteRange& range);

/// True when `gradient` was made from values that were all equal and nobody has set it since.
bool follows_values(const ColorGradient& gradient);

/// Sets the colour clip of `entry` as the user chooses it, to `low` and `high`: the gradient's
/// ticks move onto the clip in the proportions they had (a gradient of one tick value or none
/// becomes blue at `low` to red at `high`), so that the clip recolours whatever shows the
/// property; the scale is the user's from then on.
void set_user_clip(PropEntry& entry, double low, double high);

/// Style values handed to a visual's `handy_update`; each one absent unless given. Colours are
/// fractions 0 to 1, (r, g, b[, a]).
struct VisualUpdate
{
    std::optional<std::vector<double>> color;
    std::optional<double> width;
    std::optional<std::string> symbol;
    std::optional<double> marker_size;
    std::optional<double> edge_width;
    std::optional<std::vector<double>> face_color;

    bool empty() const noexcept
    {
        return !color && !width && !symbol && !marker_size && !edge_width && !face_color;
    }
};

/// What a viewer shows of a data object. Data objects see only this interface; how a visual is
/// drawn belongs to the visuals layer (tavik.plotting.figure's SceneVisual). Used on the GUI thread
/// only.
class Visual
{
public:
    virtual ~Visual() = default;
    /// Shows the object's current state, restyled by the given values (none given: only the
    /// object's geometry is read again).
    virtual void handy_update(const VisualUpdate& values = {}) = 0;

    /// True for a visual of a 3-D viewer, which picking may query.
    bool queryable_in_3d = false;
    /// The object shown; the object owns its visuals, never the reverse.
    DataObject* host_dob = nullptr;
    /// The name that picking reports.
    std::string name;
    /// What a picking report reads of the visual, in the visual's own frame, as the viewer that
    /// draws it sets them (the arrays share storage with the object's): the vertexes, of which
    /// only `xyz` is read, and the per-vertex properties, of which only `array1d` is read.
    /// Absent for a visual that gives none.
    std::optional<Vertexes> vertexes;
    std::optional<PropMap> prop;
};

/// Visuals of one object by viewer key ("viewer" by default), in insertion order.
using VisualMap = tsl::ordered_map<std::string, std::shared_ptr<Visual>>;

/// How one kind of data object is stored: the tables it uses, and the steps of its save and
/// of its load, each in order. Every kind runs the same save, load and table skeleton
/// (DataObject) over its own table of steps.
struct StoredKind
{
    /// Creates one table on a store when it is missing.
    using Creator = void (ProjVault::*)();
    /// Writes one part of the object: a record on every call, an array block by the rule of
    /// `to_project` and `to_object` (see DataObject::save_to_sqlite).
    using SaveStep = std::function<void(DataObject&, ProjVault&, bool to_project, bool to_object)>;
    /// Reads one part of the object; `save` as in DataObject::load_from_sqlite.
    using LoadStep = std::function<void(DataObject&, ProjVault&, bool save)>;

    std::vector<Creator> tables;
    std::vector<SaveStep> save;
    std::vector<LoadStep> load;

    /// The same kind with more tables and steps after these (a line is a point set with a
    /// line style and connection flags).
    StoredKind extended(const StoredKind& more) const;
};

/// Base of the host's data objects. Its persistence hooks write to and read from a project
/// store; they never commit (the host commits the store's connection).
class DataObject
{
public:
    explicit DataObject(std::string name);
    virtual ~DataObject();
    DataObject(const DataObject&) = delete;
    DataObject& operator=(const DataObject&) = delete;

    /// The kind: "Point", "Line", "Tsurface", "Gsurface", "Cube" or "Label".
    virtual std::string geometry_type() const = 0;

    /// Unique in the tree; the object name of every stored row.
    std::string name;
    /// Properties by name; each entry holds its array under `prop_array_key`.
    PropMap prop;
    /// "array1d" for per-vertex properties, "array2d" for gridded surfaces, "array3d" for cubes.
    std::string prop_array_key = "array1d";
    /// The property the object is coloured by; absent when none.
    std::optional<std::string> current_property;
    /// The survey the object lives in; may be none.
    std::shared_ptr<gosurvey::survey::Survey> survey;
    /// Sets the survey the object lives in (none clears it).
    void set_survey(std::shared_ptr<gosurvey::survey::Survey> new_survey)
    {
        survey = std::move(new_survey);
    }
    /// Visuals of 2-D and 3-D viewers.
    VisualMap vs2d;
    VisualMap vs3d;

    /// The store the object is saved to and loaded from by default; none until set.
    const std::shared_ptr<ProjVault>& projvault() const noexcept
    {
        return projvault_;
    }
    /// Sets the object's store (none clears it).
    void set_database(std::shared_ptr<ProjVault> projvault);

    /// Adds or replaces the property `prop_name` with `array` under `prop_array_key`, its
    /// colour clip the array's finite minimum and maximum and a two-tick gradient; the array
    /// counts as changed when `save` is true, as saved when false.
    void add_property(const std::string& prop_name, NdArray array, bool save = true);
    /// The same with the finite range of the array's values already taken (`finite_range` of its
    /// pieces, merged in index order): the same property without another pass over the values.
    void add_property(const std::string& prop_name, NdArray array, const FiniteRange& range,
                      bool save = true);
    /// The same with a given colour clip (minimum, maximum) and colour gradient.
    void add_property(const std::string& prop_name, NdArray array,
                      const std::array<double, 2>& clip, const ColorGradient& gradient,
                      bool save = true);

    /// Makes the colour scale of the property `prop_name` follow its values when the scale was
    /// made from values that were all equal (see `follows_values`): it becomes the scale that
    /// `add_property` would make of the values now. A scale made from spread values, a copied
    /// one and the user's stay. True when the scale changed; false for an unknown name.
    bool follow_values(const std::string& prop_name);

    /// The tables and the save and load steps of the object's kind.
    virtual const StoredKind& stored_kind() const = 0;

    /// Creates the tables of the object's kind on its store, when missing.
    void create_sqlite_tables();
    /// Logs "Start save object: {}", writes the object to `projvault` (or its own store when
    /// none) by its kind's save steps, logs "Done save object: {}". With `to_project` its
    /// chunked arrays are written only where changed since their last project save; with
    /// `to_object` always, stamps untouched. Single-row records are written on every call.
    void save_to_sqlite(std::shared_ptr<ProjVault> projvault = nullptr, bool to_project = true,
                        bool to_object = false);
    /// Logs "Start load {}", restores the object from `projvault` (which becomes its store) or
    /// from its own store by its kind's load steps, logs "Complete load {}". With `save` true
    /// the loaded arrays count as changed, so that the next project save writes them; with
    /// false they count as saved. Stored data that does not fit the object is refused with a
    /// ValueError naming file, table and object.
    void load_from_sqlite(std::shared_ptr<ProjVault> projvault = nullptr, bool save = true);

    /// Restores the properties from the store, each array counting as changed when `save` is
    /// true. Replaces the whole `prop` map.
    void load_from_sqlite_props(bool save = true);
    /// Restores the current property from the store.
    void load_from_sqlite_cprop();

    /// Calls `visit` with every stored array block of the object other than its properties
    /// (vertexes, triangles, depth grid, ...), in the order the object saves them. None by
    /// default.
    virtual void for_each_block(const std::function<void(Block&)>& visit);

    /// Marks every stored array of the object (blocks and properties) as changed, so that the
    /// next project save writes it whatever its stamps said.
    void mark_changed();

    /// The database whose saves the change stamps describe: set by the host's save path after a
    /// project save and a load; empty when unknown.
    const std::string& stamps_file() const noexcept
    {
        return stamps_file_;
    }
    void set_stamps_file(std::string file)
    {
        stamps_file_ = std::move(file);
    }

    /// The shape every stored property of the object must have once its geometry is loaded
    /// (one value per vertex, one per cube sample, ...); none where any shape is taken.
    virtual std::optional<Shape> stored_property_shape() const
    {
        return std::nullopt;
    }

protected:
    /// Throws ValueError "cannot load <table> of '<name>' in '<file>': <reason>": stored data
    /// that does not fit the object is refused where it is read, naming where it lies.
    [[noreturn]] void refuse_load(const std::string& table, const std::string& reason) const;
    /// The object's vertexes as `projvault` stores them (point_vertexes); anything but numbers
    /// of shape (N, 3) is refused as `refuse_load` does.
    NdArray load_stored_vertexes(ProjVault& projvault) const;

    /// The object's store; throws ValueError naming the object when none is set.
    ProjVault& vault() const;
    /// `projvault` when given, else the object's store (ValueError when neither).
    ProjVault& vault_or(const std::shared_ptr<ProjVault>& projvault) const;

private:
    std::shared_ptr<ProjVault> projvault_;
    std::string stamps_file_;
};

/// Steps that every kind shares, and the adapters that write a kind's own steps on its own
/// type.
namespace steps
{

/// A save step written for kind `T` (which must be the object's kind).
template <class T, class F>
StoredKind::SaveStep save(F f)
{
    return [f](DataObject& dob, ProjVault& v, bool to_project, bool to_object)
    {
        f(static_cast<T&>(dob), v, to_project, to_object);
    };
}

/// A load step written for kind `T`.
template <class T, class F>
StoredKind::LoadStep load(F f)
{
    return [f](DataObject& dob, ProjVault& v, bool save)
    {
        f(static_cast<T&>(dob), v, save);
    };
}

/// The kind's row ("Point", "Line", ...).
void save_geom(DataObject& dob, ProjVault& v, bool to_project, bool to_object);
/// The current property.
void save_cprop(DataObject& dob, ProjVault& v, bool to_project, bool to_object);
void load_cprop(DataObject& dob, ProjVault& v, bool save);
/// The properties with their arrays, clips and gradients.
void save_props(DataObject& dob, ProjVault& v, bool to_project, bool to_object);
void load_props(DataObject& dob, ProjVault& v, bool save);

/// The three tables of properties.
const std::vector<StoredKind::Creator>& property_tables();

} // namespace steps

/// Throws ValueError "<where>: a name cannot hold a comma (...)" when `name` holds one: forms
/// pass several object names as one text split at commas ("a, b"), where such a name could not
/// be told apart. Every new name of an object is checked; an older project that holds such a
/// name still loads.
void check_new_object_name(const std::string& name, const std::string& where);

/// Throws ValueError unless `xyz` is a numeric (N, 3) array; `what` names it in the message.
void check_xyz(const NdArray& xyz, const std::string& what);

/// The (N, 3) positions `xyz` moved by (x, y, z), or with their depths turned over when `flip`,
/// as a new float64 array; `xyz` itself is never changed (other objects may share it).
NdArray moved_xyz(const NdArray& xyz, double x, double y, double z, bool flip = false);

/// A name that tells databases apart: the canonical path of the store's file, or, for an
/// in-memory or unnamed database, one that only this connection carries.
std::string database_identity(const ProjVault& projvault);

/// The host's project save of one object. Change stamps describe saves into one file; when
/// `projvault` is another file than the one the object's stamps refer to (a "save as", or a
/// project save after a load from a single-object file), every array is marked changed first,
/// so that the new file receives all of it. Afterwards the stamps refer to `projvault`'s file;
/// after a failed save they refer to no file, and the next project save writes everything.
void save_to_project(DataObject& dob, const std::shared_ptr<ProjVault>& projvault);

/// The last-saved stamps of every stored array of an object, and the file they describe, as
/// they were when taken: a project save whose transaction does not reach the disk puts them
/// back, so that the arrays it wrote count as unsaved again. The object must keep its blocks
/// and properties while the snapshot lives.
class SavedStamps
{
public:
    explicit SavedStamps(DataObject& dob);
    /// Puts every stamp and the stamps' file back as they were taken.
    void restore() const;

private:
    DataObject* dob_;
    std::vector<std::pair<Stamp*, Stamp>> saved_;
    std::string file_;
};

/// The host's save of one object into a single-object file: creates the object's tables there
/// and writes every record and array. The object's own store and stamps stay as they were.
void save_to_object_file(DataObject& dob, const std::shared_ptr<ProjVault>& projvault);

/// The host's load of one object from `projvault` (which becomes its store). With `save` false
/// the arrays count as saved into that file.
void load_from_file(DataObject& dob, const std::shared_ptr<ProjVault>& projvault, bool save = true);

} // namespace tavik::api::dataobject
