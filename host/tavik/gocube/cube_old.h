// The cube's older interface, kept for callers written against it: it builds a cube from a
// volume index and values, or from a binary cube file pair. It reads files through the binary
// cube reader, which loads the cube module, so it lives in a module of its own above both.
#pragma once

#include "tavik/core/ndarray.h"
#include "tavik/core/records.h"
#include "tavik/gocube/cube.h"

#include <cstdint>
#include <string>

namespace tavik::gocube::cube_old
{

/// The keyword values of `instvolbuildD`, with their defaults: the parameters a cube carries
/// over to a cube made from it.
struct VolbuildParams
{
    std::int64_t dataPrecision = 4;
    std::string dataVelType = "AVGVEL";
    std::string depthOutput = "POSITIVE";
    std::string traceUnit = "METERS";
    std::string panelUnit = "METERS";
    std::string sampleUnit = "MSECS";
    std::string dataUnit = "METERSPERSEC";
};

/// Makes `cube` from a volume index, the survey geometry that places its line numbers on the
/// map, and its values (shaped IL_AMNT, XL_AMNT, DP_AMNT): sets `dict_vidx`, the corners, a
/// parameter record holding the grid and `params`, and the property named by
/// `params.dataVelType`, which becomes current. Throws ValueError when the shape differs from
/// the counts or the geometry spans no grid.
void instvolbuildD(cube::Cube& cube, const DictVidx& vidx, const DictSgmt& sgmt, NdArray values,
                   const VolbuildParams& params = {});

/// Loads `cube` from the binary cube parameter file `parmfn` (and its ".seis" data file), in
/// the line numbers of the survey geometry file `sgmtfn`. Prints the readers' lines; throws
/// what they throw.
void instfromParmF(cube::Cube& cube, const std::string& parmfn, const std::string& sgmtfn);

} // namespace tavik::gocube::cube_old
