/*
 * Supplies the tables that tie menu entries to operations of `Dava`. Each row carries a menu key,
 * an entry name, the text to show and a pointer to a member function, so nothing runs here: a
 * caller needs a `Dava` object to invoke the pointer. The main menus share one fixed table, while
 * the context menu's rows are put together on each call from the object's geometry type.
 */
#include "tavik/app/hubmenus.h"

#include "tavik/utils/sprigs.h"

namespace tavik::app::hubmenus
{

using utils::sprigs::Dava;

// Hands out a reference to a single shared table, so callers neither copy nor own it.
const std::vector<HubEntry>& main_entries()
{
    // Built on the first call and reused afterwards; the language makes that first initialisation
    // thread-safe. The compiler checks the member pointers but not the strings, so a mistyped menu
    // key or entry name still compiles. Entry names are unique within the table, whereas visible
    // texts are not: "New from coordinates..." stands under both points and lines. The entry name
    // usually equals the method's name, but "survey_view" calls `view_survey`, so neither can be
    // derived from the other.
    static const std::vector<HubEntry> entries = {
        {"menu_survey", "survey_view", "View survey geometry...", &Dava::view_survey},

        {"menu_point", "point_new_from_coord", "New from coordinates...",
         &Dava::point_new_from_coord},
        {"menu_point", "point_new_from_random_numbers", "New from random numbers...",
         &Dava::point_new_from_random_numbers},
        {"menu_point", "point_new_from_surf", "New from a surface...", &Dava::point_new_from_surf},
        {"menu_point", "point_new_ptsderive", "New from three properties...",
         &Dava::point_new_ptsderive},
        {"menu_point", "point_ptsunion", "Merge point sets...", &Dava::point_ptsunion},
        {"menu_point", "point_fenceclip", "Select inside a polygon...", &Dava::point_fenceclip},
        {"menu_point", "point_subset_from_prop_range", "Subset by property range...",
         &Dava::point_subset_from_prop_range},
        {"menu_point", "point_clip_by_prop_range", "Clip by property range...",
         &Dava::point_clip_by_prop_range},
        {"menu_point", "point_separate_vertexes_near_fault", "Separate near faults...",
         &Dava::point_separate_vertexes_near_fault},
        {"menu_point", "calc_line_numbers", "Line numbers...", &Dava::calc_line_numbers},
        {"menu_point", "point_cross_plot", "Cross plot...", &Dava::point_cross_plot},
        {"menu_point", "point_export_ascii", "Export ASCII...", &Dava::point_export_ascii},

        {"menu_line", "line_new_from_coord", "New from coordinates...", &Dava::line_new_from_coord},
        {"menu_line", "line_new_from_point", "New from points...", &Dava::line_new_from_point},
        {"menu_line", "line_new_by_picking", "Pick by hand...", &Dava::line_new_by_picking},
        {"menu_line", "select_target_lines", "Target lines...", &Dava::select_target_lines},

        {"menu_surface", "tsurf_new_from_point", "Tsurf from points...",
         &Dava::tsurf_new_from_point},
        {"menu_surface", "gsurf_new_from_point", "Gsurf from points...",
         &Dava::gsurf_new_from_point},
        {"menu_surface", "gsurf_new_trigrid", "Gsurf from tsurf...", &Dava::gsurf_new_trigrid},
        {"menu_surface", "tsurf_gridslope", "Tsurf vertex normals...", &Dava::tsurf_gridslope},
        {"menu_surface", "gsurf_gridslope", "Gsurf normals...", &Dava::gsurf_gridslope},
        {"menu_surface", "open_face_change", "Turn faces over...", &Dava::open_face_change},

        {"menu_cube", "cube_new_volbuild", "New from volume index...", &Dava::cube_new_volbuild},
        {"menu_cube", "cube_extract_subcube", "Sub-cube...", &Dava::cube_extract_subcube},
        {"menu_cube", "cube_create_layerfill", "Property from gsurfs...",
         &Dava::cube_create_layerfill},
        {"menu_cube", "cube_create_layerclip", "Mask by gsurf...", &Dava::cube_create_layerclip},
        {"menu_cube", "cube_cut_aline_section", "Arbitrary-line section...",
         &Dava::cube_cut_aline_section},
        {"menu_cube_export", "cube_export_segy", "SEG-Y...", &Dava::cube_export_segy},
        {"menu_cube_export", "cube_export_javaseis", "JavaSeis...", &Dava::cube_export_javaseis},
        {"menu_cube_export", "cube_export_voxet", "Voxet...", &Dava::cube_export_voxet},
        {"menu_cube_export", "cube_export_parms", "Binary cube...", &Dava::cube_export_parms},

        {"menu_object", "open_rename_object", "Rename object...", &Dava::open_rename_object},
        {"menu_object", "open_copy_object", "Copy object...", &Dava::open_copy_object},
        {"menu_object", "open_remove_object", "Remove objects...", &Dava::open_remove_object},
        {"menu_object", "object_translate_xyz", "Translate...", &Dava::object_translate_xyz},
        {"menu_object", "object_flip_depth", "Flip depth...", &Dava::object_flip_depth},
        {"menu_object", "open_create_property", "New property...", &Dava::open_create_property},
        {"menu_object", "open_rename_property", "Rename property...", &Dava::open_rename_property},
        {"menu_object", "open_copy_property", "Copy property...", &Dava::open_copy_property},
        {"menu_object", "open_remove_property", "Remove properties...",
         &Dava::open_remove_property},
        {"menu_object", "open_property_operator", "Property calculator...",
         &Dava::open_property_operator},
        {"menu_object", "open_colorbar_editor", "Colour bar...", &Dava::open_colorbar_editor},

        {"menu_view", "open_camera_operator", "Camera...", &Dava::open_camera_operator},
    };
    return entries;
}

// Returns a fresh list that the caller owns, in the order of the calls below. A cube gets seven
// entries and any other type six.
std::vector<HubEntry> context_entries(const std::string& geometry_type)
{
    std::vector<HubEntry> out;
    // The comparison is exact and case-sensitive. An unknown or empty type is no error; it simply
    // yields the common entries.
    if (geometry_type == "Cube")
    {
        // Added before the common entries, so the section player heads a cube's list.
        out.push_back(
            {"context", "rc_section_player", "Section player...", &Dava::open_slabreel_rc});
    }
    // From here on the entries do not depend on the type. They point to the `_rc` methods,
    // separate from those in the main table: "Colour bar..." there calls `open_colorbar_editor`,
    // here `open_colorbar_editor_rc`. The "rc_" prefix likewise keeps the entry names distinct
    // from the main table's.
    out.push_back({"context", "rc_style", "Style...", &Dava::open_style_editor_rc});
    out.push_back({"context", "rc_colorbar", "Colour bar...", &Dava::open_colorbar_editor_rc});
    out.push_back({"context", "rc_rename", "Rename...", &Dava::rename_object_rc});
    out.push_back({"context", "rc_copy", "Copy...", &Dava::copy_object_rc});
    out.push_back({"context", "rc_remove", "Remove...", &Dava::remove_object_rc});
    out.push_back({"context", "rc_property", "New property...", &Dava::create_property_rc});
    return out;
}

} // namespace tavik::app::hubmenus
