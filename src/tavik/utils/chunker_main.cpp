// The chunk storage demonstration: one array through the chunker, a scratch table and back.
#include "tavik/utils/chunker.h"

#include "tavik/core/module_main.h"
#include "tavik/core/numtext.h"
#include "tavik/utils/dbapi.h"
#include "tavik/utils/print_overload.h"
#include "tavik/utils/sqlite_array.h"

#include <numeric>

namespace
{

using namespace tavik;
using utils::print_overload::myprint;

std::string values_text(const NdArray& array)
{
    std::string out = "[";
    for (std::int64_t i = 0; i < array.size(); ++i)
    {
        if (i > 0)
        {
            out += ' ';
        }
        out += format_double(array.value_at(i));
    }
    return out + "]";
}

void demonstrate()
{
    namespace dbapi = utils::dbapi;
    utils::sqlite_array::register_codec();

    const std::int64_t SQLITE_LIMIT_LENGTH = 30;
    myprint("array byte limit =", SQLITE_LIMIT_LENGTH);

    std::vector<float> values(12);
    std::iota(values.begin(), values.end(), 0.0F);
    const NdArray array = NdArray::from_values(values);

    const std::vector<NdArray> pieces = utils::chunker::chunker(array, SQLITE_LIMIT_LENGTH);
    std::vector<dbapi::Params> rows;
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        rows.push_back({std::string("mypoint"), std::string("vint"),
                        static_cast<std::int64_t>(i + 1), pieces[i]});
    }

    auto connection = dbapi::Connection::open("test.db");
    auto cursor = connection->cursor();
    cursor->execute("CREATE TABLE test (object_name TEXT, prop_name TEXT,         chunkID INTEGER, "
                    "arr ARRAY, PRIMARY KEY (object_name, prop_name, chunkID))");
    cursor->executemany("INSERT INTO test VALUES (?,?,?,?)", rows);
    cursor->execute("SELECT chunkID, arr FROM test                 WHERE object_name = ? AND "
                    "prop_name = ?",
                    {std::string("mypoint"), std::string("vint")});
    const std::vector<dbapi::Row> fetched = cursor->fetchall();
    myprint("fetch data type =", "list of rows");
    myprint("fetch data length =", fetched.size());

    for (std::size_t i = 0; i < fetched.size(); ++i)
    {
        if (dbapi::as_int(fetched[i][0], "chunkID") != static_cast<std::int64_t>(i + 1))
        {
            throw AssertionError("Chunk order is wrong");
        }
    }
    std::vector<NdArray> parts;
    for (const auto& row : fetched)
    {
        parts.push_back(dbapi::as_array(row[1], "arr"));
    }
    const NdArray joined = concatenate(parts);
    myprint("retrieved array shape =", shape_text(joined.shape()));
    myprint("retrieved array dtype =", joined.dtype_name());
    myprint("retrieved array =", values_text(joined));
    // No commit: the rows go with the connection, the empty table stays.
}

} // namespace

// Stores a small array as chunk rows in "test.db" in the working directory, reads it back and
// prints what came back. Started with `tavik-run tavik.utils.chunker`.
extern "C" int tavik_module_main(int /*argc*/, char** /*argv*/)
{
    demonstrate();
    return 0;
}
