// Damaged project rows through the data objects' loads: one column of one table of a good
// project is replaced by a value of the fuzzer's choosing (a stored array of any header and
// payload, a real, an integer, NULL). Every input either loads or fails with one of the
// system's errors; a load never crashes and never asks for memory the file cannot back.
#include "tavik/api/dataobject.h"
#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/golabel/label.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sqlite_array.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace
{

using namespace tavik;
namespace dbapi = utils::dbapi;
using utils::projvault::ProjVault;

NdArray ones(Shape shape)
{
    NdArray a = NdArray::zeros(DType::float64, std::move(shape));
    for (double& v : a.values<double>())
    {
        v = 1;
    }
    return a;
}

// One kind: a good object, the statement that damages one of its columns, and a fresh object
// to load into.
struct Target
{
    std::function<std::shared_ptr<api::dataobject::DataObject>()> make;
    const char* damage_sql;
};

std::shared_ptr<api::dataobject::DataObject> point()
{
    auto p = std::make_shared<gopoint::point::Point>("o");
    p->set_vertexes(ones({3, 3}));
    p->add_property("Z", ones({3}));
    return p;
}

std::shared_ptr<api::dataobject::DataObject> line()
{
    auto l = std::make_shared<goline::line::Line>("o");
    l->set_vertexes(ones({3, 3}));
    l->set_connect(l->make_connect());
    return l;
}

std::shared_ptr<api::dataobject::DataObject> label()
{
    auto l = std::make_shared<golabel::label::Label>("o");
    l->set_vertexes(ones({2, 3}));
    l->set_labels(NdArray::from_texts({"a", "b"}));
    return l;
}

std::shared_ptr<api::dataobject::DataObject> gsurf()
{
    auto g = std::make_shared<gogsurf::surface::Gsurface>("o");
    g->set_dict_sidx({1, 2, 1, 2, 1, 3, 1, 3});
    g->set_gridz(ones({2, 3}));
    return g;
}

std::shared_ptr<api::dataobject::DataObject> cube()
{
    auto c = std::make_shared<gocube::cube::Cube>("o");
    c->dict_vidx = {1, 2, 1, 2, 1, 2, 1, 2, 0, 4, 4, 2};
    c->add_property("amp", ones({2, 2, 2}));
    return c;
}

const Target k_targets[] = {
    {point, "UPDATE point_vertexes SET arr = ?"}, {point, "UPDATE property_arrays SET arr = ?"},
    {line, "UPDATE line_connection SET arr = ?"}, {label, "UPDATE text_labels SET arr = ?"},
    {gsurf, "UPDATE gsurf_gridz SET arr = ?"},    {gsurf, "UPDATE gsurf_index SET ilamnt = ?"},
    {cube, "UPDATE property_arrays SET arr = ?"}, {cube, "UPDATE cube_vidx SET ilamnt = ?"},
    {cube, "UPDATE cube_vidx SET dpamnt = ?"},
};

// A stored array whose header says what the fuzzer chose, over the bytes that follow.
dbapi::Value stored_value(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return dbapi::Value{};
    }
    const std::uint8_t mode = data[0];
    if (mode % 4 == 1 && size >= 9)
    {
        double d = 0;
        std::memcpy(&d, data + 1, sizeof d);
        return d;
    }
    if (mode % 4 == 2 && size >= 9)
    {
        std::int64_t n = 0;
        std::memcpy(&n, data + 1, sizeof n);
        return n;
    }
    if (mode % 4 == 3 && size >= 4)
    {
        Shape shape;
        for (std::size_t i = 1; i < 4; ++i)
        {
            shape.push_back(data[i] % 5);
        }
        const NdArray a = NdArray::zeros(DType::float64, shape);
        dbapi::Blob blob = utils::sqlite_array::adapt_array(a);
        blob.resize(blob.size() - static_cast<std::size_t>(a.nbytes()));
        blob.insert(blob.end(), reinterpret_cast<const std::byte*>(data + 4),
                    reinterpret_cast<const std::byte*>(data + size));
        return blob;
    }
    return dbapi::Blob(reinterpret_cast<const std::byte*>(data + 1),
                       reinterpret_cast<const std::byte*>(data + size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    tavik::utils::logger::logger.set_console(false);
    tavik::utils::sqlite_array::register_codec();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const Target& target = k_targets[data[0] % std::size(k_targets)];
    auto vault = std::make_shared<ProjVault>(":memory:");
    vault->create_tables();
    target.make()->save_to_sqlite(vault, false, true);
    try
    {
        vault->cursor->execute(target.damage_sql, {stored_value(data + 1, size - 1)});
        target.make()->load_from_sqlite(vault);
    }
    catch (const Error&)
    {
    }
    return 0;
}
