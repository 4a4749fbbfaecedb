// The host's reader of GOCAD ASCII exchange files: the vertex objects (VSet, TSurf, and PLine
// where a caller wants one) and the Voxet header with its property files.
//
// Rules of the whole reader: lines end in LF, CR LF or CR (mixed in one file too); blanks
// around words do not matter; a line that begins with '#' is a comment; keys the reader has no
// use for are skipped. Every error names the file and, where one is to blame, the line:
// "cannot read '<path>': line <n>: <what>".
#pragma once

#include "tavik/core/ndarray.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavik::importers::gocad
{

/// Which values of a vertex line go where: pairs of a 1-based word number of the line (1 is the
/// keyword, 2 the vertex number, 3 the first value) and a name. The names "X", "Y" and "Z"
/// are the coordinates; every other name makes a property of that column.
using ColumnMap = std::vector<std::pair<int, std::string>>;

/// The map every vertex file is read with unless told otherwise: 3,X;4,Y;5,Z.
ColumnMap default_column_map();

/// Reads a column-map text: pairs "column,name" separated by ';' ("3,X;4,Y;5,Z;6,Amp"). The
/// import forms' initial text "column number, name; default 3,X;4,Y;5,Z" and an empty text
/// give the default map. Throws ValueError naming the pair for a column that is no whole
/// number from 3 on, a pair without a name, a name given twice, or a map without X, Y and Z.
ColumnMap parse_column_map(const std::string& text);

/// One object of a vertex file, its vertexes in file order.
struct VertexObject
{
    /// The object type of its "GOCAD <type> <version>" line ("VSet", "TSurf", "PLine").
    std::string type;
    /// The HEADER's `name`, or empty.
    std::string name;
    /// 1-based line of its GOCAD line.
    std::int64_t first_line = 0;
    /// True when its coordinate system says ZPOSITIVE Depth (z values are depths, kept as
    /// written); false for Elevation or no coordinate system.
    bool zpositive_depth = false;
    /// The word of its ZPOSITIVE line ("Depth", "Elevation"), empty without one.
    std::string zpositive;
    /// Names of the value columns: "X", "Y", "Z", then the properties.
    std::vector<std::string> columns;
    /// float64, N × columns; a property value equal to its NO_DATA_VALUES entry is NaN.
    NdArray values;
    /// int64, M × 3: rows of `values` (TRGL lines; atoms stand for the vertex they name).
    NdArray triangles;
    /// int64, K × 2: rows of `values` (SEG lines).
    NdArray segments;
};

/// Reads every object of the GOCAD vertex file `path` (VRTX and PVRTX lines, ATOM and PATOM
/// aliases, TRGL and SEG lines naming vertex numbers, PROPERTIES with ESIZES and
/// NO_DATA_VALUES, HEADER and coordinate-system blocks); an ATOM line names an earlier vertex
/// and adds no row, a PATOM line of an object with properties adds a row at the named vertex's
/// place with its own property values. Values are kept as written (ZPOSITIVE is reported, not
/// applied). Vertex numbers may start anywhere and
/// have gaps; they restart in each object. With the default column map a PVRTX line's values
/// after x, y and z are the PROPERTIES (a property of ESIZES k gives k columns "name_1" …
/// "name_k"); with a map that names other columns, those columns are the properties. Throws
/// OSError when the file cannot be read and ValueError or IndexError naming file and line for
/// what it cannot read: a value that is no number, a vertex number given twice, a triangle or
/// segment naming a vertex not given, a mapped column the line lacks, or a file without any GOCAD
/// object with vertexes (objects without vertexes, such as groups, are left out).
std::vector<VertexObject> read_vertex_objects(const std::string& path,
                                              const ColumnMap& map = default_column_map());

/// One property of a voxet.
struct VoxetProperty
{
    int number = 0;
    std::string name;
    /// The property file, as the header names it, and its folder-resolved path.
    std::string file;
    std::string path;
    /// Bytes per value (PROP_ESIZE) and the storage (PROP_STORAGE_TYPE: "Float", "Octet",
    /// "Short", "RGBA", ...; empty when not given).
    int esize = 4;
    std::string storage;
    bool is_signed = true;
    /// PROP_ETYPE ("IEEE" unless given) and PROP_FORMAT ("RAW" unless given).
    std::string etype = "IEEE";
    std::string format = "RAW";
    std::int64_t offset = 0;
    bool has_no_data = false;
    double no_data = 0;
};

/// A voxet header: the grid and the properties.
struct Voxet
{
    std::string path;
    std::string name;
    /// Every entry of its HEADER block, in file order.
    std::vector<std::pair<std::string, std::string>> header;
    bool zpositive_depth = false;
    /// The word of its ZPOSITIVE line ("Depth", "Elevation"), empty without one.
    std::string zpositive;
    /// AXIS_O, AXIS_U, AXIS_V, AXIS_W, AXIS_MIN, AXIS_MAX, AXIS_N.
    std::array<double, 3> O{}, U{}, V{}, W{}, min{0, 0, 0}, max{1, 1, 1};
    std::array<std::int64_t, 3> N{};
    /// The words of every AXIS_NAME line (a coordinate-system block has one too), in file order.
    std::vector<std::vector<std::string>> axis_names;
    /// The line of AXIS_N, for messages.
    std::int64_t axis_n_line = 0;
    /// The ASCII data file of every property ("I J K value ..." rows), or empty.
    std::string ascii_data_path;
    std::vector<VoxetProperty> properties;
};

/// Reads the voxet header `path`. Throws OSError when it cannot be read, ValueError or
/// IndexError naming file and line for a bad value, and ValueError when it is no Voxet, its
/// AXIS_N is missing or not positive, or a property has no data file.
Voxet read_voxet(const std::string& path);

/// How the values of a voxet are laid out in the arrays read: `axes` are the voxet axes (0 u,
/// 1 v, 2 w) of the array's first, second and third axis, and `flip_last` reverses the third.
struct VoxetLayout
{
    std::array<int, 3> axes{0, 1, 2};
    bool flip_last = false;
};

/// The values of every property named in `names` (all when empty), in that order, each float32
/// laid out as `layout` says (by default shaped (N[0], N[1], N[2]), [u][v][w], from the file's
/// order in which u runs fastest). No-data values become NaN; a no-data value is compared with
/// the samples in the samples' own type. The memory the arrays take is checked before anything
/// is allocated, and a property file is decoded a block at a time. Throws KeyError for a name
/// the voxet does not have, OSError for a data file that cannot be read, and ValueError for
/// arrays larger than memory allows, a data file of the wrong size, a storage the reader cannot
/// turn into values (RGBA colours, a byte count other than 1, 2, 4 or 8), or a bad ASCII data
/// row (naming its line).
std::vector<NdArray> read_voxet_values(const Voxet& voxet, const std::vector<std::string>& names,
                                       const VoxetLayout& layout = {});

} // namespace tavik::importers::gocad
