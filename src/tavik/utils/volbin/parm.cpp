// The parameter file of a binary cube.
#include "tavik/utils/volbin.h"

#include "tavik/core/numtext.h"
#include "tavik/core/replacefile.h"
#include "tavik/core/textfile.h"
#include "tavik/utils/print_overload.h"
#include "tavik/utils/volbin/volbin_p.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace tavik::utils::volbin
{
namespace
{

using print_overload::print_line;

using IntField = std::optional<std::int64_t> DictParm::*;
using RealField = std::optional<double> DictParm::*;
using TextField = std::optional<std::string> DictParm::*;

struct KeyLine
{
    const char* key;
    std::variant<IntField, RealField, TextField> field;
    bool written; ///< one of the sixteen single-value lines of a written file
    bool finite;  ///< a real that must be a finite number (origins and increments)
};

// The single-value keys in the order of a written file; DATA_MIN and DATA_MAX are only read.
const KeyLine k_keys[] = {
    {"NTRACE", &DictParm::NTRACE, true, false},
    {"NPANEL", &DictParm::NPANEL, true, false},
    {"NSAMPLE", &DictParm::NSAMPLE, true, false},
    {"TRACE_START", &DictParm::TRACE_START, true, true},
    {"PANEL_START", &DictParm::PANEL_START, true, true},
    {"SAMPLE_START", &DictParm::SAMPLE_START, true, true},
    {"TRACE_INC", &DictParm::TRACE_INC, true, true},
    {"PANEL_INC", &DictParm::PANEL_INC, true, true},
    {"SAMPLE_INC", &DictParm::SAMPLE_INC, true, true},
    {"DATA_PRECISION", &DictParm::DATA_PRECISION, true, false},
    {"DATA_VEL_TYPE", &DictParm::DATA_VEL_TYPE, true, false},
    {"DEPTH_OUTPUT", &DictParm::DEPTH_OUTPUT, true, false},
    {"TRACE_UNIT", &DictParm::TRACE_UNIT, true, false},
    {"PANEL_UNIT", &DictParm::PANEL_UNIT, true, false},
    {"SAMPLE_UNIT", &DictParm::SAMPLE_UNIT, true, false},
    {"DATA_UNIT", &DictParm::DATA_UNIT, true, false},
    {"DATA_MIN", &DictParm::DATA_MIN, false, false},
    {"DATA_MAX", &DictParm::DATA_MAX, false, false},
};

// The two-value lines: the file's DX is the trace step, its DY the panel step.
struct StepLine
{
    const char* key;
    RealField x;
    const char* x_key;
    RealField y;
    const char* y_key;
};

const StepLine k_steps[] = {
    {"DX", &DictParm::TRDX, "TRDX", &DictParm::TRDY, "TRDY"},
    {"DY", &DictParm::PNDX, "PNDX", &DictParm::PNDY, "PNDY"},
};

constexpr int k_decimals = 3;

// A text value must come back from the reader as it was written: one word, nothing that ends or
// splits a line.
void check_text(const std::string& parmfn, const char* key, const std::string& value)
{
    bool ok = !value.empty();
    for (const char c : value)
    {
        const auto u = static_cast<unsigned char>(c);
        ok = ok && u > 0x20 && u != 0x7F;
    }
    if (!ok)
    {
        throw ValueError("cannot write parameter file '" + parmfn + "': " + key + " '" + value +
                         "' is not one word without blanks or control characters");
    }
}

// Origins, increments and steps must be finite: the reader refuses anything else, so such a
// file could never be read back.
double written_real(const std::string& parmfn, const char* key, double value, bool finite)
{
    if (finite && !std::isfinite(value))
    {
        throw ValueError("cannot write parameter file '" + parmfn + "': " + key + " is " +
                         format_double(value) + ", not a finite number");
    }
    return value;
}

std::string parm_text(const std::string& parmfn, const DictParm& parm)
{
    std::string text;
    for (const KeyLine& k : k_keys)
    {
        if (!k.written)
        {
            continue;
        }
        text += k.key;
        text += ' ';
        if (const auto* f = std::get_if<IntField>(&k.field))
        {
            text += format_int(need(parm.*(*f), k.key));
        }
        else if (const auto* r = std::get_if<RealField>(&k.field))
        {
            text += format_fixed(written_real(parmfn, k.key, need(parm.*(*r), k.key), k.finite),
                                 k_decimals);
        }
        else
        {
            const std::string& value = need(parm.*std::get<TextField>(k.field), k.key);
            check_text(parmfn, k.key, value);
            text += value;
        }
        text += '\n';
    }
    for (const StepLine& s : k_steps)
    {
        const double x = written_real(parmfn, s.x_key, need(parm.*s.x, s.x_key), true);
        const double y = written_real(parmfn, s.y_key, need(parm.*s.y, s.y_key), true);
        text += std::string(s.key) + ' ' + format_fixed(x, k_decimals) + ' ' +
                format_fixed(y, k_decimals) + '\n';
    }
    return text;
}

// Reads the lines of a parameter file, handing each line's words to `take`. The first word of
// every line is its key; a line without one is an error.
template <class Take>
void read_lines(const std::string& parmfn, Take take)
{
    print_line("Reading " + parmfn);
    read_keyed_lines(parmfn, take);
}

// Origins, increments and steps place the cube: a NaN or an infinity there would only fail
// later, and under another name.
double finite_real(const LineContext& at, const char* key, std::string_view text)
{
    const double value = at.real(text);
    if (!std::isfinite(value))
    {
        throw ValueError(at.where() + ": " + key + " is " + std::string(text) +
                         ", not a finite number");
    }
    return value;
}

// Stores the value(s) of one line in `parm` when its key is one of the file's keys.
void take_line(const LineContext& at, const std::vector<std::string_view>& words, DictParm& parm)
{
    const std::string_view key = words[0];
    for (const KeyLine& k : k_keys)
    {
        if (key != k.key)
        {
            continue;
        }
        const std::string_view value = at.word(words, 1, k.key);
        if (const auto* f = std::get_if<IntField>(&k.field))
        {
            parm.*(*f) = at.integer(value);
        }
        else if (const auto* r = std::get_if<RealField>(&k.field))
        {
            parm.*(*r) = k.finite ? finite_real(at, k.key, value) : at.real(value);
        }
        else
        {
            parm.*std::get<TextField>(k.field) = std::string(value);
        }
        return;
    }
    for (const StepLine& s : k_steps)
    {
        if (key == s.key)
        {
            parm.*s.x = finite_real(at, s.key, at.word(words, 1, s.key));
            parm.*s.y = finite_real(at, s.key, at.word(words, 2, s.key));
            return;
        }
    }
}

} // namespace

std::string parm_file_text(const std::string& parmfn, const DictParm& dict_parm)
{
    return parm_text(parmfn, dict_parm);
}

void write_parm(const std::string& parmfn, const DictParm& dict_parm)
{
    print_line("Writing " + parmfn);
    const std::string text = parm_text(parmfn, dict_parm);
    ReplacingFile out(parmfn);
    out.write(text.data(), text.size());
    out.commit();
}

DictParm read_parm(const std::string& parmfn)
{
    DictParm parm;
    parm.DATA_PRECISION = 4;
    parm.DATA_VEL_TYPE = "AVGVEL";
    parm.DEPTH_OUTPUT = "POSITIVE";
    parm.TRACE_UNIT = "METERS";
    parm.PANEL_UNIT = "METERS";
    parm.SAMPLE_UNIT = "MSECS";
    parm.DATA_UNIT = "METERSPERSEC";
    read_lines(parmfn,
               [&parm](const LineContext& at, const std::vector<std::string_view>& words)
               {
                   take_line(at, words, parm);
               });

    // The increments follow the steps: a file may hold rounded or stale increments, while the
    // steps are what places the traces and panels on the map.
    const double trdx = need_in(parm.TRDX, "TRDX", parmfn);
    const double trace_len = std::sqrt(trdx * trdx + *parm.TRDY * *parm.TRDY);
    const double pndx = need_in(parm.PNDX, "PNDX", parmfn);
    const double panel_len = std::sqrt(pndx * pndx + *parm.PNDY * *parm.PNDY);
    if (need_in(parm.TRACE_INC, "TRACE_INC", parmfn) != trace_len)
    {
        parm.TRACE_INC = trace_len;
    }
    if (need_in(parm.PANEL_INC, "PANEL_INC", parmfn) != panel_len)
    {
        parm.PANEL_INC = panel_len;
    }
    print_line("WARNING: fixed increment when read file.");
    return parm;
}

ParmOld read_parm_old(const std::string& parmfn)
{
    DictParm parm;
    read_lines(parmfn,
               [&parm](const LineContext& at, const std::vector<std::string_view>& words)
               {
                   static const std::string_view k_old[] = {
                       "NTRACE",       "NPANEL",     "NSAMPLE", "TRACE_START", "PANEL_START",
                       "SAMPLE_START", "SAMPLE_INC", "DX",      "DY"};
                   if (std::find(std::begin(k_old), std::end(k_old), words[0]) != std::end(k_old))
                   {
                       take_line(at, words, parm);
                   }
               });
    return {need_in(parm.NTRACE, "NTRACE", parmfn),
            need_in(parm.NPANEL, "NPANEL", parmfn),
            need_in(parm.NSAMPLE, "NSAMPLE", parmfn),
            need_in(parm.TRACE_START, "TRACE_START", parmfn),
            need_in(parm.PANEL_START, "PANEL_START", parmfn),
            need_in(parm.SAMPLE_START, "SAMPLE_START", parmfn),
            need_in(parm.SAMPLE_INC, "SAMPLE_INC", parmfn),
            need_in(parm.TRDX, "TRDX", parmfn),
            need_in(parm.TRDY, "TRDY", parmfn),
            need_in(parm.PNDX, "PNDX", parmfn),
            need_in(parm.PNDY, "PNDY", parmfn)};
}

} // namespace tavik::utils::volbin
