// The host's importers: the receivers of the import forms' payloads. Each reads its file and
// makes one new data object named as the form says (the file's name without folder and
// extension when the name is empty); the caller hands it to the tree. Nothing is registered or
// saved here.
#pragma once

#include <memory>
#include <string>

namespace tavik::gopoint::point
{
class Point;
}
namespace tavik::gotsurf::surface
{
class Tsurface;
}
namespace tavik::gocube::cube
{
class Cube;
}
namespace tavik::goline::line
{
class Line;
}

namespace tavik::importers::loaders
{

/// `object_name` stripped, or the stem of `fn` when that is empty; ValueError for a name that
/// holds a comma, which no object may take.
std::string name_or_stem(const std::string& object_name, const std::string& fn);

/// A point set from the GOCAD VSet file `fn` read with the column map text `columns`; every
/// VSet object of the file joins the one point set, each value column a property ("X", "Y",
/// "Z" among them). The z values of an object that says ZPOSITIVE Elevation are negated (the
/// project keeps depths), which the log says once. Throws what the GOCAD reader throws, and
/// ValueError naming file and line for an object of another type.
std::shared_ptr<gopoint::point::Point>
import_vset(const std::string& fn, const std::string& columns, const std::string& object_name);

/// A triangulated surface from the GOCAD TSurf file `fn`, every TSurf object of the file joined
/// into one surface, z as import_vset takes it. Throws as import_vset does, and ValueError when
/// the file has no triangle.
std::shared_ptr<gotsurf::surface::Tsurface>
import_tsurf(const std::string& fn, const std::string& columns, const std::string& object_name);

/// A cube from the GOCAD Voxet header `fn` and its property files: the properties named in
/// `prop_names` ("a, b"; "DEFAULT" or empty: all of them). The voxet's vertical axis, in any
/// position, is the depth axis; the other two in their order (or as an AXIS_NAME line names
/// them IL and XL) are the inline and crossline axes,
/// numbered from 1 (or as the header's tavik_inlines and tavik_crosslines entries say). Depth
/// numbers are the z values along the vertical axis, increasing (negated first for ZPOSITIVE
/// Elevation; an axis pointing up is turned over). Throws what the reader throws, ValueError
/// when the voxet has no property, an axis is tilted or none is vertical, KeyError for a
/// property it does not have.
std::shared_ptr<gocube::cube::Cube>
import_voxet(const std::string& fn, const std::string& prop_names, const std::string& object_name);

/// A line from the PLine file `fn` through the system's PLine reader: X, Y and Z from the
/// columns the map names (3 is the first value after the vertex number), every value column a
/// property (the file's class names, or the default names when they are too few or repeat).
/// The file's segments are kept as the line stores them, connection flags, so that they survive
/// a save and reopen: a closed part repeats its first vertex after its last, and a segment that
/// joins no neighbours becomes a part of its own two vertexes. The z column of an object in
/// ZPOSITIVE Elevation is negated, as import_vset does. Throws what the PLine reader throws,
/// and ValueError for a map column the file does not have.
std::shared_ptr<goline::line::Line> import_pline(const std::string& fn, const std::string& columns,
                                                 const std::string& object_name);

/// A point set from a delimited text table (see table::read_delimited): the coordinates are the
/// columns named X, Y and Z (in any letter case), or the first three columns when the names
/// lack one of them; every column becomes a property. Throws what the reader throws and
/// ValueError for fewer than three columns.
std::shared_ptr<gopoint::point::Point>
import_delimited(const std::string& fn, const std::string& comment, const std::string& delimiter,
                 const std::string& column_names, const std::string& object_name);

/// A point set from a CSV file (see table::read_csv), its coordinates chosen as by
/// import_delimited; every column becomes a property.
std::shared_ptr<gopoint::point::Point> import_csv(const std::string& fn,
                                                  const std::string& object_name);

} // namespace tavik::importers::loaders
