// The binary cube file pair: a short text parameter file that describes the cube's grid, and a
// ".seis" data file of headerless big-endian 32-bit floats (panel = inline, trace = crossline,
// sample = depth; samples run fastest). Reading, writing, and loading the pair into a cube.
//
// Every function prints its progress lines to the standard output. Numbers in the parameter
// file are written and read the same way whatever the locale.
#pragma once

#include "tavik/core/dict_parm.h"
#include "tavik/core/ndarray.h"
#include "tavik/core/replacefile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tavik::gocube::cube
{
class Cube;
}
namespace tavik::gosurvey::survey
{
class Survey;
}

namespace tavik::utils::volbin
{

/// From this many values on, `write_seis` encodes and writes the data in parts of at most this
/// many values each, the device writing one part while the next is encoded. Tests may lower it.
extern std::atomic<std::int64_t> SEIS_PART_LIMIT;

/// Writes `dict_parm` as the eighteen-line parameter file `parmfn` (created, or replaced when it
/// exists, through a temporary file of its own renamed over it once complete): NTRACE, NPANEL,
/// NSAMPLE, DATA_PRECISION as integers, the starts and increments with three decimals, the six
/// texts as they are, and the lines "DX TRDX TRDY" and "DY PNDX PNDY". Prints "Writing <parmfn>".
/// Everything is checked before the file is opened: a missing key throws KeyError naming it; a text
/// that is empty or holds white space or a control character, and a start, increment or step that
/// is not a finite number, throw ValueError (the reader could not read them back). Throws OSError
/// when the file cannot be written.
void write_parm(const std::string& parmfn, const DictParm& dict_parm);

/// The text `write_parm` writes, checked as it checks it (errors name `parmfn`).
std::string parm_file_text(const std::string& parmfn, const DictParm& dict_parm);

/// Reads the parameter file `parmfn`: one key and its value(s) per line, in any order, words
/// separated by blanks or tabs; unknown keys are skipped and a later line of a key wins. Keys
/// missing from the file take their defaults (DATA_PRECISION 4, DATA_VEL_TYPE "AVGVEL",
/// DEPTH_OUTPUT "POSITIVE", TRACE_UNIT and PANEL_UNIT "METERS", SAMPLE_UNIT "MSECS", DATA_UNIT
/// "METERSPERSEC"). TRACE_INC and PANEL_INC are made equal to the lengths of the steps of the
/// DX and DY lines. Prints "Reading <parmfn>" and, on success,
/// "WARNING: fixed increment when read file.".
/// Throws OSError when the file cannot be opened, IndexError for an empty line or a missing
/// value, ValueError for a value that is not of its key's type (each naming the line), and
/// KeyError naming TRDX, PNDX, TRACE_INC or PANEL_INC (in this order) when the file lacks it.
DictParm read_parm(const std::string& parmfn);

/// The eleven values of the older parameter reader, in its order.
struct ParmOld
{
    std::int64_t NTRACE = 0;
    std::int64_t NPANEL = 0;
    std::int64_t NSAMPLE = 0;
    double TRACE_START = 0;
    double PANEL_START = 0;
    double SAMPLE_START = 0;
    double SAMPLE_INC = 0;
    double TRDX = 0;
    double TRDY = 0;
    double PNDX = 0;
    double PNDY = 0;
    bool operator==(const ParmOld&) const = default;
};

/// The older reader of the parameter file: the same line rules as `read_parm`, but no defaults,
/// no increment check and no warning line (prints only "Reading <parmfn>"). Throws as
/// `read_parm` does, and KeyError naming the first value (in the order of ParmOld) that the file
/// does not give.
ParmOld read_parm_old(const std::string& parmfn);

/// Reads the data file `seisfn` into a new float32 array shaped (npanel, ntrace, nsample).
/// Prints "Reading <seisfn>" and then "Return array3d data type: float32". The counts must be
/// positive and the file must hold exactly 4 × npanel × ntrace × nsample bytes: otherwise
/// ValueError, raised before anything is allocated. Throws OSError when the file cannot be
/// opened or read.
NdArray read_seis(const std::string& seisfn, std::int64_t npanel, std::int64_t ntrace,
                  std::int64_t nsample);

/// Writes the values of `array3d` (any numeric type and shape, row-major order, rounded to
/// float32) as big-endian float32 to `seisfn`. The data go to a temporary file in the same folder
/// that replaces `seisfn` only once everything is written and synced, so a failure leaves an
/// existing file as it was. From SEIS_PART_LIMIT values on the data are written in parts, with
/// a console line per part. Throws TypeError for a text array and OSError when writing fails.
void write_seis(const std::string& seisfn, const NdArray& array3d);

/// As `write_seis`, into `file`, which the caller commits (with the files that belong with it,
/// through ReplacingFile::commit_all). Prints no "Writing" line.
void write_seis_to(ReplacingFile& file, const NdArray& array3d);

/// Fills `cube` from the parameter file `parmfn` and its data file (`parmfn` with its extension
/// replaced by ".seis": vel.parm -> vel.seis, vel -> vel.seis, .parm -> .parm.seis). The samples
/// become the property named by DATA_VEL_TYPE; then `dict_parm`, `dict_vidx` (the volume index
/// in the line numbers of `survey`'s geometry or, without a survey, numbered from 1 at the
/// cube's own corners), `dict_vxyz` and `survey` are set, in this order and only once everything
/// was read. Prints the readers' lines and the volume index. Throws what the readers throw, and
/// KeyError when `survey` has no geometry (the cube is then unchanged).
void read_parms(gocube::cube::Cube& cube, const std::string& parmfn,
                std::shared_ptr<gosurvey::survey::Survey> survey = nullptr);

/// A new cube named `object_name` (by default the stem of `fufn`: /data/vel.parm -> vel; an
/// empty name is a name) filled by `read_parms` from the parameter file `fufn` and prepared for
/// display: percentile colour clips, extent, middle sections, colour map, current property.
/// Throws as `read_parms`.
std::shared_ptr<gocube::cube::Cube>
load_cube(const std::string& fufn, std::shared_ptr<gosurvey::survey::Survey> survey,
          std::optional<std::string> object_name = std::nullopt);

} // namespace tavik::utils::volbin
