// The common base of the host's data objects (points, lines, tsurfs, gsurfs, cubes, labels):
// name, properties, visuals per viewer, the project handle, the persistence hooks, and the host's
// save path that writes an object into a project file or a single-object file.
#pragma once

#include "tavik/core/blocks.h"

#include <tsl/ordered_map.h>

#include <memory>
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
class vtkProp;

namespace tavik::api::dataobject
{

using utils::projvault::ProjVault;

class DataObject;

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

/// What a viewer shows of a data object. Used on the GUI thread only.
class Visual
{
public:
    virtual ~Visual() = default;
    /// Shows the object's current state, restyled by the given values (none given: only the
    /// object's geometry is read again).
    virtual void handy_update(const VisualUpdate& values = {}) = 0;

    /// The scene node that draws the visual in a figure; none for a visual that draws nothing.
    virtual vtkProp* node() const
    {
        return nullptr;
    }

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
    /// The same with a given colour clip (minimum, maximum) and colour gradient.
    void add_property(const std::string& prop_name, NdArray array,
                      const std::array<double, 2>& clip, const ColorGradient& gradient,
                      bool save = true);

    /// Creates the tables of the object's kind on its store, when missing.
    virtual void create_sqlite_tables() = 0;
    /// Writes the object to `projvault` (or its own store when none): with `to_project`, its
    /// chunked arrays only where changed since their last project save; with `to_object`,
    /// always, stamps untouched. Single-row records are written on every call.
    virtual void save_to_sqlite(std::shared_ptr<ProjVault> projvault = nullptr,
                                bool to_project = true, bool to_object = false) = 0;
    /// Restores the object from `projvault` (which becomes its store) or from its own store.
    /// With `save` true the loaded arrays count as changed, so that the next project save
    /// writes them; with false they count as saved.
    virtual void load_from_sqlite(std::shared_ptr<ProjVault> projvault = nullptr,
                                  bool save = true) = 0;

    /// Restores the properties from the store, each array counting as changed when `save` is
    /// true. Replaces the whole `prop` map.
    void load_from_sqlite_props(bool save = true);
    /// Restores the current property from the store.
    void load_from_sqlite_cprop();

    /// Marks every stored array of the object as changed, so that the next project save writes
    /// it whatever its stamps said.
    virtual void mark_changed();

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

protected:
    /// The object's store; throws ValueError naming the object when none is set.
    ProjVault& vault() const;
    /// `projvault` when given, else the object's store (ValueError when neither).
    ProjVault& vault_or(const std::shared_ptr<ProjVault>& projvault) const;

private:
    std::shared_ptr<ProjVault> projvault_;
    std::string stamps_file_;
};

/// Throws ValueError unless `xyz` is a numeric (N, 3) array; `what` names it in the message.
void check_xyz(const NdArray& xyz, const std::string& what);

/// A name that tells databases apart: the canonical path of the store's file, or, for an
/// in-memory or unnamed database, one that only this connection carries.
std::string database_identity(const ProjVault& projvault);

/// The host's project save of one object. Change stamps describe saves into one file; when
/// `projvault` is another file than the one the object's stamps refer to (a "save as", or a
/// project save after a load from a single-object file), every array is marked changed first,
/// so that the new file receives all of it. Afterwards the stamps refer to `projvault`'s file;
/// after a failed save they refer to no file, and the next project save writes everything.
void save_to_project(DataObject& dob, const std::shared_ptr<ProjVault>& projvault);

/// The host's save of one object into a single-object file: creates the object's tables there
/// and writes every record and array. The object's own store and stamps stay as they were.
void save_to_object_file(DataObject& dob, const std::shared_ptr<ProjVault>& projvault);

/// The host's load of one object from `projvault` (which becomes its store). With `save` false
/// the arrays count as saved into that file.
void load_from_file(DataObject& dob, const std::shared_ptr<ProjVault>& projvault, bool save = true);

} // namespace tavik::api::dataobject
