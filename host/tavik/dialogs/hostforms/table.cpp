// The table of the host's operation forms and style pages.
#include "tavik/dialogs/hostforms.h"

#include "tavik/core/error.h"

#include <QThread>

#include <algorithm>
#include <string>

namespace tavik::dialogs::hostforms
{

namespace
{

using K = RowKind;

/// The number of logical processors as text (1 when the system cannot tell): the first value of
/// a thread-count row.
const char* processor_count()
{
    // The string is static because only its character pointer is handed out, which has to stay
    // valid after the return. max() keeps the count at 1 or more: 8 gives "8" and -1 gives "1".
    static const std::string text = std::to_string(std::max(1, QThread::idealThreadCount()));
    return text.c_str();
}

// The fourth slot lists the choices here, where a grab row names the kind of object it takes, such
// as Point. Both forms that work from typed coordinates share this row. make_forms() copies it, so
// form_specs() must not be called from a static initialiser elsewhere, which could run before this
// constant is built.
const RowSpec k_coordinate_type{K::choice, "Coordinate type", "", {"X Y Z", "IL XL Z"}};
// Only the gsurf form takes this row. The form that separates vertexes near a fault also has a row
// labelled Method, but with the choices remove and keep, so this one cannot stand in for it.
const RowSpec k_method{K::choice, "Method", "", {"linear", "nearest", "cubic"}};

// A text row that names the new object a command makes: checked free before the work starts.
RowSpec new_name(const char* label)
{
    // Meant for names of objects alone. The new name in the form that renames a property goes
    // through filled() instead, because it does not name an object.
    return {K::text, label, "", {}, Need::free_name};
}

// A text row the command cannot do without.
RowSpec filled(const char* label)
{
    // Leaves the hint slot empty, so rows that need both a text and a hint, such as the
    // coordinates with "x y z; x y z", are written out in full in make_forms().
    return {K::text, label, "", {}, Need::filled};
}

// Each entry gives the module it is looked up by, a class name, a title, its rows and, where the
// default does not suit, the signal kind. Trailing slots may be left out, but not one in the
// middle: a row with a hint has to spell out the first value, the choices and the need before it,
// even when they are empty.
std::vector<FormSpec> make_forms()
{
    // First values are text whatever the kind of row, so numbers appear as "0" or "100" and the
    // Headers flag as "1". Minimum and maximum are separate rows, and nothing in the table ties
    // one to the other.
    return {
        // Cubes and surfaces.
        {"tavik.gocube.face_change",
         "FaceChange",
         "Change face of tsurface",
         {{K::text, "Tsurfaces", "", {}, Need::filled, "tsurfaces seperated by comma"}}},
        {"tavik.gotsurf.tool.gridslope",
         "TsurfNormalDialog",
         "Tsurface calculate normal",
         {{K::text, "Tsurfaces", "", {}, Need::filled, "tsurfaces seperated by comma"}}},
        {"tavik.gogsurf.new.from_point",
         "GsurfFromPointDialog",
         "Create Gsurf from Point",
         {{K::grab, "Input Point", "", {"Point"}},
          new_name("Output Gsurface"),
          {K::sidx, "Gsurface index"},
          k_method}},
        {"tavik.gotsurf.new.dialog",
         "TsurfFromPointDialog",
         "Create Tsurf from Point",
         {{K::grab, "Input Point", "", {"Point"}}, new_name("Output Tsurface")}},
        {"tavik.gocube.new.extract_subcube",
         "ExtractCubeDialog",
         "Extract sub-cube",
         {{K::grab, "Input cube", "", {"Cube"}}, new_name("New cube"), {K::vidx, "Cube index"}}},
        {"tavik.gocube.expt.voxet",
         "CubeExportVoxetDialog",
         "Export cube to Voxet",
         {{K::grab, "Output cube", "", {"Cube"}},
          {K::text, "Properties", "", {}, Need::filled, "properties seperated by comma"},
          {K::save_file, "Voxet name", "", {}, Need::filled}}},
        {"tavik.gocube.expt.parms",
         "CubeParmsDialog",
         "Export cube to parameter file",
         {{K::grab, "Output cube", "", {"Cube"}},
          filled("Property"),
          {K::save_file, "Parameter file", "", {}, Need::filled}}},
        {"tavik.gocube.cut_dialog",
         "CubeArbLineDialog",
         "Cut cube along line",
         {{K::grab, "Input cube", "", {"Cube"}},
          {K::grab, "Input line", "", {"Line"}},
          {K::text, "Section name"}}},
        // Viewer and property tools.
        {"tavik.dialogs.colorbar_editor",
         "ColorbarEditor",
         "Color bar editor",
         {{K::grab, "Object"}, {K::text, "Property"}},
         SignalKind::none},
        {"tavik.dialogs.property_operator",
         "PropertyOperatorDialog",
         "Property calculator",
         {{K::grab, "Object"}, {K::text, "Script"}}},
        {"tavik.dialogs.camera_operator",
         "CameraOperatorDialog",
         "Camera operator",
         {{K::real, "Azimuth", "0"}, {K::real, "Elevation", "0"}},
         SignalKind::none},
        // Object and property management.
        {"tavik.dialogs.rename_object",
         "RenameObjectDialog",
         "Rename object",
         {{K::grab, "Object"}, new_name("New name")}},
        {"tavik.dialogs.copy_object",
         "CopyObjectDialog",
         "Copy object",
         {{K::grab, "Object"}, new_name("New name")}},
        {"tavik.dialogs.remove_object",
         "RemoveObjectDialog",
         "Remove object",
         {{K::text, "Objects", "", {}, Need::filled, "objects seperated by comma"}}},
        {"tavik.dialogs.create_property",
         "CreatePropertyDialog",
         "Create property",
         {{K::grab, "Object"}, filled("Property"), {K::real, "Value", "0"}}},
        {"tavik.dialogs.rename_property",
         "RenamePropertyDialog",
         "Rename property",
         {{K::grab, "Object"}, filled("Property"), filled("New name")}},
        {"tavik.dialogs.copy_property",
         "CopyPropertyDialog",
         "Copy property",
         {{K::grab, "From object"},
          filled("From property"),
          {K::grab, "To object"},
          {K::text, "To property"}}},
        {"tavik.dialogs.remove_property",
         "RemovePropertyDialog",
         "Remove property",
         {{K::grab, "Object"},
          {K::text, "Properties", "", {}, Need::filled, "properties seperated by comma"}}},
        // Object edits.
        {"tavik.dialogs.translate_xyz",
         "TranslateXyzDialog",
         "Translate object",
         {{K::grab, "Object"}, {K::real, "X", "0"}, {K::real, "Y", "0"}, {K::real, "Z", "0"}}},
        {"tavik.dialogs.flip_depth", "FlipDepthDialog", "Flip depth", {{K::grab, "Object"}}},
        // Points and lines.
        {"tavik.gopoint.new.subset_from_prop_range",
         "PropRangeDialog",
         "New point from property range",
         {{K::grab, "Input Point", "", {"Point"}},
          new_name("Output Point"),
          filled("Property"),
          {K::real, "Minimum", "0"},
          {K::real, "Maximum", "1"}}},
        {"tavik.gopoint.new.from_random_numbers",
         "PointRandomDialog",
         "New point from random numbers",
         {new_name("Output Point"),
          {K::integer, "Number of points", "100"},
          {K::real, "X minimum", "0"},
          {K::real, "X maximum", "1000"},
          {K::real, "Y minimum", "0"},
          {K::real, "Y maximum", "1000"},
          {K::real, "Z minimum", "0"},
          {K::real, "Z maximum", "1000"},
          {K::integer, "Seed", "0"}}},
        {"tavik.gopoint.new.from_coordinate",
         "PointCoordDialog",
         "New point from coordinates",
         {new_name("Output Point"),
          {K::text, "Coordinates", "", {}, Need::filled, "x y z; x y z"},
          k_coordinate_type}},
        {"tavik.gopoint.new.from_surface",
         "PointFromSurfaceDialog",
         "New point from surface",
         {{K::grab, "Input surface", "", {"Tsurface"}}, new_name("Output Point")}},
        {"tavik.gopoint.edit.clip_by_prop_range",
         "ClipPropDialog",
         "Clip point by property range",
         {{K::grab, "Input Point", "", {"Point"}},
          filled("Property"),
          {K::real, "Minimum", "0"},
          {K::real, "Maximum", "1"}}},
        {"tavik.gopoint.expt.dialog_ascii",
         "PointAsciiDialog",
         "Export point to ASCII",
         {{K::save_file, "File name", "", {}, Need::filled},
          {K::grab, "Input Point", "", {"Point"}},
          {K::text, "Properties", "", {}, Need::any, "properties seperated by comma"},
          {K::text, "Decimals", "3"},
          {K::text, "Delimiter", ","},
          {K::flag, "Headers", "1"}}},
        {"tavik.gopoint.tool.cross_plot",
         "CrossPlotDialog",
         "Cross plot",
         {{K::grab, "Input Point", "", {"Point"}}, filled("Property X"), filled("Property Y")}},
        {"tavik.gopoint.edit.separate_vertexes_near_fault",
         "FaultSeparateDialog",
         "Separate vertexes near fault",
         {{K::grab, "Input Point", "", {"Point"}},
          {K::text, "Faults", "", {}, Need::filled, "faults seperated by comma"},
          new_name("Output Point"),
          {K::choice, "Method", "", {"remove", "keep"}},
          {K::real, "Distance", "100"},
          {K::integer, "Number of threads", processor_count()}}},
        {"tavik.goline.new.from_coordinate",
         "LineCoordDialog",
         "New line from coordinates",
         {new_name("Output Line"),
          {K::text, "Coordinates", "", {}, Need::filled, "x y z; x y z"},
          k_coordinate_type}},
        {"tavik.goline.new.from_point",
         "LinePointDialog",
         "New line from point",
         {{K::grab, "Input Point", "", {"Point"}}, new_name("Output Line"), {K::flag, "Closed"}}},
        // Survey.
        {"tavik.dialogs.select_target_lines",
         "SelectTargetLines",
         "Select target lines",
         {{K::ln_table, "Target points"}},
         SignalKind::sigApply},
        {"tavik.dialogs.survey_geometry",
         "SurveyGeometry",
         "Survey geometry",
         {{K::survey, "Survey"}},
         SignalKind::none},
    };
}

} // namespace

const std::vector<FormSpec>& form_specs()
{
    // The table is made on the first call and kept for the rest of the run, so references into it
    // stay valid. The thread count in it is likewise the one found at that time. C++ runs the
    // initialiser once even when several threads arrive together.
    static const std::vector<FormSpec> k_forms = make_forms();
    return k_forms;
}

// Finds a form by its module, not by its class name, and returns a reference into the static
// table, so the caller owns nothing.
const FormSpec& form_spec(std::string_view module)
{
    for (const FormSpec& spec : form_specs())
    {
        // The whole name has to match, case included: tavik.dialogs.flip_depth finds the form
        // titled Flip depth, flip_depth alone finds none. The first match wins, so a new entry
        // needs a module of its own or it is never reached.
        if (module == spec.module)
        {
            return spec;
        }
    }
    // A module that is not in the table is an error, not an empty form, and the error is given the
    // name that was asked for.
    throw KeyError(std::string(module));
}

} // namespace tavik::dialogs::hostforms
