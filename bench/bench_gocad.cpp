// The Voxet property file both ways and a table of a million columns, against numpy and Python's
// csv module doing the same work:
// - voxet read: read_voxet_values of a 256 MiB float32 property file into (inline, crossline,
//   depth) order, against numpy reading the file as big-endian float32 and transposing it into
//   a C-ordered float32 array. Goal >= 2x.
// - voxet write: Cube::write_voxet of the same cube (header and property file, synced and
//   renamed into place), against numpy transposing the cube into the file's order, writing it as
//   big-endian float32 and syncing the file. Goal >= 1x.
// - wide CSV: import_csv of a header of 1 M names and one row, against Python's csv module
//   reading the names, checking them for repeats and converting the row. Ours also makes the
//   point set with a property per column. Goal >= 0.25x (linear in the columns; the quadratic
//   check took over a minute).
// Rounds alternate (ours, reference, ...); ours is timed in-process around the call, using every
// core; the Python reference runs in one process kept between rounds, one thread, timed around
// its work alone. Usage: bench_gocad [folder]; the folder defaults to the program's own.
#include "bench_support.h"
#include "tavik/gocube/cube.h"
#include "tavik/gopoint/point.h"
#include "tavik/importers/gocad.h"
#include "tavik/importers/loaders.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using namespace tavik;
using namespace tavik::bench;

const char* k_reference = R"(
import sys, time, csv, os
import numpy as np
cube = None
for line in sys.stdin:
    w = line.split()
    try:
        if w[0] == 'voxet_read':
            fn, nu, nv, nw = w[1], int(w[2]), int(w[3]), int(w[4])
            t = time.perf_counter()
            a = np.fromfile(fn, '>f4').reshape(nw, nv, nu).transpose(2, 1, 0)
            a = np.ascontiguousarray(a, dtype='float32')
            t = time.perf_counter() - t
            del a
        elif w[0] == 'voxet_write':
            fn, nu, nv, nw = w[1], int(w[2]), int(w[3]), int(w[4])
            if cube is None:
                cube = (np.arange(nu * nv * nw, dtype='int64') % 1000).astype('float32')
                cube = cube.reshape(nu, nv, nw)
            t = time.perf_counter()
            with open(fn, 'wb') as f:
                np.ascontiguousarray(cube.transpose(2, 1, 0)).astype('>f4').tofile(f)
                f.flush()
                os.fsync(f.fileno())
            t = time.perf_counter() - t
        elif w[0] == 'csv':
            t = time.perf_counter()
            with open(w[1], newline='') as f:
                r = csv.reader(f)
                names = next(r)
                if len(set(names)) != len(names):
                    raise ValueError('repeated name')
                values = [float(x) for row in r for x in row]
            t = time.perf_counter() - t
        print(t, flush=True)
    except Exception as e:
        print('error', e, flush=True)
)";

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = bench_folder(argc, argv);
    // Started before anything starts TBB's threads.
    PythonReference python({"-c", k_reference});
    const int rounds = k_min_rounds;
    bool all_met = true;

    const std::int64_t nil = 256, nxl = 256, ndp = 1024;
    auto cube = std::make_shared<gocube::cube::Cube>("bench");
    cube->dict_vidx = DictVidx{1, static_cast<double>(nil),           1, static_cast<double>(nil),
                               1, static_cast<double>(nxl),           1, static_cast<double>(nxl),
                               0, 4.0 * static_cast<double>(ndp - 1), 4, static_cast<double>(ndp)};
    cube->dict_vxyz = {
        0, 0, 0, 0, 12.5 * static_cast<double>(nil - 1), 0, 25.0 * static_cast<double>(nxl - 1),
        0, 0, 0, 0, 4.0 * static_cast<double>(ndp - 1)};
    {
        NdArray a = NdArray::uninitialized(DType::float32, {nil, nxl, ndp});
        auto v = a.values<float>();
        for (std::size_t i = 0; i < v.size(); ++i)
        {
            v[i] = static_cast<float>(i % 1000);
        }
        cube->add_property("amp", std::move(a));
    }
    const std::string header = (folder / "bench_gocad.vo").string();
    const std::string data = (folder / "bench_gocad_amp@@").string();
    const std::string numpy_file = (folder / "bench_gocad_numpy@@").string();
    const std::string dims =
        " " + std::to_string(nil) + " " + std::to_string(nxl) + " " + std::to_string(ndp);
    std::printf("voxet: %lld x %lld x %lld float32 = %.0f MiB, files in %s\n",
                static_cast<long long>(nil), static_cast<long long>(nxl),
                static_cast<long long>(ndp), static_cast<double>(nil * nxl * ndp) * 4 / (1 << 20),
                folder.c_str());

    Series write_ours{"Cube::write_voxet", {}};
    Series write_numpy{"numpy transpose, tofile, fsync", {}};
    interleave(
        rounds, write_ours,
        [&]
        {
            const auto t0 = Clock::now();
            cube->write_voxet(header, {"amp"});
            return seconds_since(t0);
        },
        write_numpy,
        [&]
        {
            return python.run("voxet_write " + numpy_file + dims);
        });
    all_met &= verdict("voxet write 256 MiB", write_ours, write_numpy, 1.0,
                       "ours every core, numpy one thread; both synced");

    const importers::gocad::Voxet voxet = importers::gocad::read_voxet(header);
    Series read_ours{"read_voxet_values", {}};
    Series read_numpy{"numpy fromfile('>f4'), transpose", {}};
    bool same = true;
    interleave(
        rounds, read_ours,
        [&]
        {
            const auto t0 = Clock::now();
            const auto arrays = importers::gocad::read_voxet_values(voxet, {"amp"});
            const double s = seconds_since(t0);
            same &= arrays.at(0) == cube->prop.at("amp").array(cube->prop_array_key);
            return s;
        },
        read_numpy,
        [&]
        {
            return python.run("voxet_read " + data + dims);
        });
    all_met &= verdict("voxet read 256 MiB", read_ours, read_numpy, 2.0,
                       "ours every core, numpy one thread; page cache warm");
    std::filesystem::remove(header);
    std::filesystem::remove(data);
    std::filesystem::remove(numpy_file);
    cube.reset();

    const std::string csv = (folder / "bench_gocad_wide.csv").string();
    constexpr int k_columns = 1'000'000;
    {
        std::ofstream out(csv);
        for (int i = 0; i < k_columns; ++i)
        {
            out << (i ? "," : "") << "c" << i;
        }
        out << "\n";
        for (int i = 0; i < k_columns; ++i)
        {
            out << (i ? "," : "") << i;
        }
        out << "\n";
    }
    Series csv_ours{"import_csv (point set made)", {}};
    Series csv_python{"python csv, names checked", {}};
    interleave(
        rounds, csv_ours,
        [&]
        {
            const auto t0 = Clock::now();
            const auto p = importers::loaders::import_csv(csv, "wide");
            const double s = seconds_since(t0);
            same &= p->prop.size() == k_columns;
            return s;
        },
        csv_python,
        [&]
        {
            return python.run("csv " + csv);
        });
    all_met &= verdict("CSV of 1 M columns", csv_ours, csv_python, 0.25,
                       "ours also makes a property per column; one thread each");
    std::filesystem::remove(csv);
    std::printf("values read back agree: %s\n", same ? "yes" : "NO");
    return same && all_met ? 0 : 1;
}
