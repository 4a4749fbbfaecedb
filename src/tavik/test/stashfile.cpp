/*
 * Keeps a point in an SQLite file as typed rows, builds it again from them, and prints points for
 * inspection. On the way in, fields_of flattens a point into named texts and arrays and put writes
 * one row for each; on the way out, get reads the rows in order and take_field sets the matching
 * member. The two sides are tied by the field names and the order of the packed numbers, so a
 * change to one needs the same change in the other. The constructor checks the file's layout
 * before any entry is read or written.
 */
#include "tavik/test/stashfile.h"

#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/utils/dbapi.h"
#include "tavik/utils/sqlite_array.h"

#include <iostream>
#include <sstream>

namespace tavik::test::stashfile
{

using gopoint::point::Point;
using utils::dbapi::Blob;
using utils::dbapi::Connection;
using utils::dbapi::Params;
using utils::dbapi::Row;
using utils::dbapi::Value;

namespace
{

// 'TSDB' marks the file as a keyed store; the version moves with every change of the layout.
constexpr std::int64_t k_application_id = 0x54534442;
constexpr std::int64_t k_version = 1;

constexpr const char* k_create_objects =
    "CREATE TABLE IF NOT EXISTS stash_object (key TEXT PRIMARY KEY, class TEXT NOT NULL)";
// The primary key uses ord, not the field name, because a point with several properties has
// several rows called 'prop'. A column the field does not use stays NULL.
constexpr const char* k_create_fields =
    "CREATE TABLE IF NOT EXISTS stash_field (key TEXT NOT NULL, ord INTEGER NOT NULL, "
    "field TEXT NOT NULL, text TEXT, array BLOB, PRIMARY KEY (key, ord))";

std::int64_t pragma_value(Connection& db, const char* sql)
{
    const std::optional<Row> row = db.execute(sql)->fetchone();
    if (!row || row->empty() || !std::holds_alternative<std::int64_t>((*row)[0]))
    {
        throw DatabaseError(std::string("cannot read ") + sql);
    }
    return std::get<std::int64_t>((*row)[0]);
}

/// One stored field: a text or an array, in the entry's order.
struct Field
{
    std::string name;
    // An empty optional becomes NULL in the row. A property fills both members: the text holds its
    // name, the array its data.
    std::optional<std::string> text;
    std::optional<NdArray> array;
};

NdArray doubles(const std::vector<double>& values)
{
    return NdArray::from_values(values, {static_cast<std::int64_t>(values.size())});
}

std::vector<double> doubles_of(const NdArray& array)
{
    // The span looks into this converted copy, which has to live until the returned vector has
    // taken the elements.
    const NdArray values = array.astype(DType::float64);
    const auto span = values.values<const double>();
    return {span.begin(), span.end()};
}

// The list order becomes the ord column. Six fixed fields come first, then two for each property,
// so a point with two properties gives 6 + 2 * 2 = 10 rows, ord 0 to 9.
std::vector<Field> fields_of(const Point& point)
{
    std::vector<Field> fields{
        {"name", point.name, std::nullopt},
        {"current_property", point.current_property, std::nullopt},
        {"atom_style.symbol", point.atom_style.symbol, std::nullopt},
        {"atom_style.numbers", std::nullopt,
         doubles({point.atom_style.size, point.atom_style.edge_width, point.atom_style.coloring,
                  point.atom_style.opacity})},
        {"atom_style.face_color", std::nullopt, doubles(point.atom_style.face_color)},
        {"xyz", std::nullopt, point.vertexes.xyz.array},
    };
    for (const auto& [prop_name, entry] : point.prop)
    {
        fields.push_back({"prop", prop_name, entry.array("array1d")});
        fields.push_back(
            {"prop.colorClip", prop_name, doubles({entry.colorClip[0], entry.colorClip[1]})});
    }
    return fields;
}

std::string text_of(const Value& value, const std::string& field)
{
    if (!std::holds_alternative<std::string>(value))
    {
        throw ValueError("stored field '" + field + "' has no text");
    }
    return std::get<std::string>(value);
}

NdArray array_of(const Value& value, const std::string& field)
{
    if (!std::holds_alternative<Blob>(value))
    {
        throw ValueError("stored field '" + field + "' has no array");
    }
    const Blob& blob = std::get<Blob>(value);
    return utils::sqlite_array::convert_array(blob);
}

// Undoes one row of fields_of. An unknown field name throws instead of being skipped, so a file
// with unexpected content is not read as a partial point.
void take_field(Point& point, const std::string& field, const Value& text, const Value& array)
{
    if (field == "name")
    {
        point.name = text_of(text, field);
    }
    else if (field == "current_property")
    {
        // Only this text may be NULL, which stands for no current property; a NULL name or symbol
        // makes text_of throw.
        point.current_property = std::holds_alternative<std::monostate>(text)
                                     ? std::nullopt
                                     : std::optional(text_of(text, field));
    }
    else if (field == "atom_style.symbol")
    {
        point.atom_style.symbol = text_of(text, field);
    }
    else if (field == "atom_style.numbers")
    {
        // The positions follow fields_of: size, edge width, coloring, opacity. The count is
        // checked first because the indexing below has no bounds check.
        const std::vector<double> v = doubles_of(array_of(array, field));
        if (v.size() != 4)
        {
            throw ValueError("stored marker numbers must be four");
        }
        point.atom_style.size = v[0];
        point.atom_style.edge_width = v[1];
        point.atom_style.coloring = v[2];
        point.atom_style.opacity = v[3];
    }
    else if (field == "atom_style.face_color")
    {
        point.atom_style.face_color = doubles_of(array_of(array, field));
    }
    else if (field == "xyz")
    {
        point.set_vertexes(array_of(array, field));
    }
    else if (field == "prop")
    {
        // Both rows of a property find their entry by the name in the text column, so neither
        // needs the other to come first.
        point.prop[text_of(text, field)].set_array("array1d", array_of(array, field));
    }
    else if (field == "prop.colorClip")
    {
        const std::vector<double> v = doubles_of(array_of(array, field));
        if (v.size() != 2)
        {
            throw ValueError("a stored colour clip must be two numbers");
        }
        point.prop[text_of(text, field)].colorClip = {v[0], v[1]};
    }
    else
    {
        throw ValueError("unknown stored field '" + field + "'");
    }
}

// Lists the elements flat, whatever the shape; an empty array gives "[]".
std::string numbers_text(const NdArray& array)
{
    std::ostringstream out;
    out << "[";
    const std::vector<double> v = doubles_of(array);
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        out << (i == 0 ? "" : ", ") << format_real(v[i]);
    }
    out << "]";
    return out.str();
}

} // namespace

KeyedStore::KeyedStore(const std::filesystem::path& path)
    : connection_(Connection::open(path, Connection::Options{false, 5000}))
{
    Connection& db = *connection_;
    const std::int64_t app = pragma_value(db, "PRAGMA application_id");
    const std::int64_t version = pragma_value(db, "PRAGMA user_version");
    const std::int64_t tables = pragma_value(db, "SELECT count(*) FROM sqlite_master");
    if (app == 0 && version == 0 && tables == 0)
    {
        db.execute(k_create_objects);
        db.execute(k_create_fields);
        // The SQL text repeats the constants: 1414743106 is 0x54534442 in decimal, and the next
        // line repeats k_version. If they drift apart, a store made here is refused the next time
        // it is opened.
        db.execute("PRAGMA application_id = 1414743106");
        db.execute("PRAGMA user_version = 1");
        return;
    }
    if (app != k_application_id || version != k_version)
    {
        throw ValueError("'" + path.string() + "' is not a keyed object store of version " +
                         std::to_string(k_version));
    }
}

KeyedStore::~KeyedStore()
{
    // Every store commits itself; what is still open here belongs to a store that failed, and
    // closing rolls it back.
    try
    {
        if (connection_->is_open())
        {
            connection_->close();
        }
    }
    catch (...)
    {
        // Nothing is left to save: a failure to close is not worth ending the program for.
    }
}

void KeyedStore::put(const std::string& key, const Point& point)
{
    // The rows are made before the entry the key holds is touched, and the replacement is one
    // transaction: a point that cannot be stored leaves the old entry as it was.
    std::vector<Params> rows;
    std::int64_t ord = 0;
    for (const Field& field : fields_of(point))
    {
        // The five values follow the column order of stash_field; text and array start as NULL and
        // are filled below.
        Params row{key, ord++, field.name, std::monostate{}, std::monostate{}};
        if (field.text)
        {
            row[3] = *field.text;
        }
        if (field.array)
        {
            row[4] = utils::sqlite_array::adapt_array(*field.array);
        }
        rows.push_back(std::move(row));
    }
    Connection& db = *connection_;
    try
    {
        // The old rows go first because the new ones number ord from 0 again and would clash with
        // them on the primary key. Leftovers of a longer old entry would also be read back as part
        // of the new point.
        db.execute("DELETE FROM stash_field WHERE key = ?", {key});
        db.execute("DELETE FROM stash_object WHERE key = ?", {key});
        db.execute("INSERT INTO stash_object VALUES (?, ?)", {key, point.geometry_type()});
        for (const Params& row : rows)
        {
            db.execute("INSERT INTO stash_field VALUES (?, ?, ?, ?, ?)", row);
        }
        db.commit();
    }
    catch (...)
    {
        db.rollback();
        throw;
    }
}

std::unique_ptr<Point> KeyedStore::get(const std::string& key) const
{
    Connection& db = *connection_;
    const std::optional<Row> entry =
        db.execute("SELECT class FROM stash_object WHERE key = ?", {key})->fetchone();
    if (!entry)
    {
        throw KeyError(key);
    }
    const std::string kind = text_of((*entry)[0], "class");
    // put stores whatever geometry_type returns, but only a "Point" can be rebuilt here.
    if (kind != "Point")
    {
        throw TypeError("stored entry '" + key + "' is a " + kind + ", not a Point");
    }
    auto point = std::make_unique<Point>();
    // Drops any property a new Point starts with, so that the result has the stored ones alone.
    // Other members without a row keep their initial values.
    point->prop.clear();
    for (const Row& row : db.execute("SELECT field, text, array FROM stash_field WHERE key = ? "
                                     "ORDER BY ord",
                                     {key})
                              ->fetchall())
    {
        take_field(*point, text_of(row[0], "field"), row[1], row[2]);
    }
    return point;
}

// stash_object has one row per entry, so no key is listed twice, however many fields the entry
// has.
std::vector<std::string> KeyedStore::keys() const
{
    std::vector<std::string> names;
    for (const Row& row :
         connection_->execute("SELECT key FROM stash_object ORDER BY rowid")->fetchall())
    {
        names.push_back(text_of(row[0], "key"));
    }
    return names;
}

void KeyedStore::close()
{
    // The commit comes first because closing rolls back what is still open. The destructor then
    // finds the connection closed and leaves it alone.
    connection_->commit();
    connection_->close();
}

std::string attribute_map(const Point& point)
{
    std::ostringstream out;
    out << "name: " << point.name << "\n";
    out << "geometry_type: " << point.geometry_type() << "\n";
    out << "n_vertexes: " << point.n_vertexes() << "\n";
    out << "xyz: " << numbers_text(point.vertexes.xyz.array) << "\n";
    out << "current_property: " << point.current_property.value_or("None") << "\n";
    out << "atom_style: " << point.atom_style.symbol << ", size "
        << format_real(point.atom_style.size) << ", opacity "
        << format_real(point.atom_style.opacity) << "\n";
    for (const auto& [prop_name, entry] : point.prop)
    {
        out << "prop " << prop_name << ": " << numbers_text(entry.array("array1d"))
            << ", colorClip " << numbers_text(doubles({entry.colorClip[0], entry.colorClip[1]}))
            << "\n";
    }
    return out.str();
}

std::string text_form(const Point& point)
{
    return "<Point '" + point.name + "', " + std::to_string(point.n_vertexes()) + " vertexes>";
}

std::string key_of(const std::string& fufn)
{
    const std::size_t slash = fufn.rfind('/');
    const std::string file = slash == std::string::npos ? fufn : fufn.substr(slash + 1);
    const std::size_t start = file.find_first_not_of('.');
    const std::size_t dot = file.rfind('.');
    // "dir/points.sdb" gives "points" and "a.b.c" gives "a.b". In ".profile" the only dot is at 0,
    // before the first other character at 1, so the whole name is the key. A name of dots alone,
    // or an empty one after a final slash, also comes back unchanged.
    if (start == std::string::npos || dot == std::string::npos || dot <= start)
    {
        return file;
    }
    return file.substr(0, dot);
}

void write(const std::string& fn, const std::string& objname)
{
    const std::vector<std::string> names{"X", "Y", "Z"};
    const NdArray data =
        NdArray::from_values<std::int64_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {4, 3});
    Point point(objname);
    point.set_atom_style();
    point.init_property(names, data);
    // The vertexes are the X, Y and Z properties, in that order.
    point.set_vertexes(data.astype(DType::float64));
    std::cout << attribute_map(point);
    // The attributes are out before the store is opened, so they are seen even when storing fails.
    std::cout.flush();
    KeyedStore store(fn);
    store.put(objname, point);
    store.close();
}

void read(const std::string& fn, const std::string& objname)
{
    KeyedStore store(fn);
    const std::unique_ptr<Point> point = store.get(objname);
    std::cout << text_form(*point) << "\n" << attribute_map(*point);
    store.close();
}

void read2(const std::string& fufn)
{
    // Needs an object named after its file: "points.sdb" is asked for "points". When the store
    // lacks that key, get throws KeyError.
    const std::string key = key_of(fufn);
    KeyedStore store(fufn);
    const std::unique_ptr<Point> point = store.get(key);
    std::cout << "<class 'Point'>\n" << text_form(*point) << "\n";
    store.close();
}

const std::vector<std::string>& fns()
{
    static const std::vector<std::string> names{"points.sdb"};
    return names;
}

} // namespace tavik::test::stashfile
