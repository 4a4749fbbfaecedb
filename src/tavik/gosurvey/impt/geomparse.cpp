#include "tavik/gosurvey/impt/geomparse.h"

#include "tavik/core/error.h"
#include "tavik/core/keyed.h"
#include "tavik/core/textfile.h"
#include "tavik/utils/print_overload.h"

#include <cmath>
#include <span>
#include <utility>

namespace tavik::gosurvey::impt::geomparse
{
namespace
{

using utils::print_overload::myprint;
using IntField = std::optional<std::int64_t> SgmtEntries::*;
using RealField = std::optional<double> SgmtEntries::*;

/// One key of a format: an integer stored under up to two entries, or a real under one.
struct KeyRow
{
    const char* key;
    IntField ints[2];
    RealField real;
};

using S = SgmtEntries;

const KeyRow k_sgmt[] = {
    {"P1_ILNO", {&S::P1_ILNO, nullptr}, nullptr}, {"P1_XLNO", {&S::P1_XLNO, nullptr}, nullptr},
    {"P1_CRSX", {nullptr, nullptr}, &S::P1_CRSX}, {"P1_CRSY", {nullptr, nullptr}, &S::P1_CRSY},
    {"P2_ILNO", {&S::P2_ILNO, nullptr}, nullptr}, {"P2_XLNO", {&S::P2_XLNO, nullptr}, nullptr},
    {"P2_CRSX", {nullptr, nullptr}, &S::P2_CRSX}, {"P2_CRSY", {nullptr, nullptr}, &S::P2_CRSY},
    {"P3_ILNO", {&S::P3_ILNO, nullptr}, nullptr}, {"P3_XLNO", {&S::P3_XLNO, nullptr}, nullptr},
    {"P3_CRSX", {nullptr, nullptr}, &S::P3_CRSX}, {"P3_CRSY", {nullptr, nullptr}, &S::P3_CRSY},
};

const KeyRow k_veskdb[] = {
    {"X_ORIGIN", {nullptr, nullptr}, &S::P1_CRSX},
    {"Y_ORIGIN", {nullptr, nullptr}, &S::P1_CRSY},
    {"MINIMUM_INLINE_NUMBER", {&S::P1_ILNO, &S::P2_ILNO}, nullptr},
    {"MINIMUM_CROSSLINE_NUMBER", {&S::P1_XLNO, &S::P3_XLNO}, nullptr},
    {"X_FIRST_INLINE_END", {nullptr, nullptr}, &S::P2_CRSX},
    {"Y_FIRST_INLINE_END", {nullptr, nullptr}, &S::P2_CRSY},
    {"MAXIMUM_CROSSLINE_NUMBER", {&S::P2_XLNO, nullptr}, nullptr},
    {"X_FIRST_CROSSLINE_END", {nullptr, nullptr}, &S::P3_CRSX},
    {"Y_FIRST_CROSSLINE_END", {nullptr, nullptr}, &S::P3_CRSY},
    {"MAXIMUM_INLINE_NUMBER", {&S::P3_ILNO, nullptr}, nullptr},
};

// Stores the value of one keyed line under the entries its key names.
void take_row(const LineContext& at, const std::vector<std::string_view>& words, const KeyRow& row,
              SgmtEntries& out)
{
    const std::string_view value = at.word(words, 1, row.key);
    if (row.real != nullptr)
    {
        out.*row.real = at.real(value);
        return;
    }
    const std::int64_t number = at.integer(value);
    for (const IntField field : row.ints)
    {
        if (field != nullptr)
        {
            out.*field = number;
        }
    }
}

SgmtEntries read_rows(const std::string& fn, std::span<const KeyRow> rows)
{
    myprint("--Reading--", fn);
    SgmtEntries out;
    out.path = fn;
    read_keyed_lines(fn,
                     [&](const LineContext& at, const std::vector<std::string_view>& words)
                     {
                         for (const KeyRow& row : rows)
                         {
                             if (words[0] == row.key)
                             {
                                 take_row(at, words, row, out);
                                 return;
                             }
                         }
                     });
    return out;
}

// The value of an entry read from `path` (none: made otherwise); throws KeyError naming the key,
// and the file when there is one.
template <class T>
T need_from(const std::optional<T>& field, const char* key, const std::string& path)
{
    if (!field)
    {
        throw KeyError(path.empty() ? std::string(key)
                                    : "cannot read '" + path + "': " + key + " is missing");
    }
    return *field;
}

/// One corner's four keys in record order.
struct Corner
{
    const char* caption;
    const KeyRow* keys; ///< four rows of k_sgmt
};

const Corner k_corners[] = {
    {"P1_ILNO, P1_XLNO, P1_CRSX, P1_CRSY =", &k_sgmt[0]},
    {"P2_ILNO, P2_XLNO, P2_CRSX, P2_CRSY =", &k_sgmt[4]},
    {"P3_ILNO, P3_XLNO, P3_CRSX, P3_CRSY =", &k_sgmt[8]},
};

} // namespace

bool SgmtEntries::operator==(const SgmtEntries& o) const
{
    return P1_ILNO == o.P1_ILNO && P1_XLNO == o.P1_XLNO && P1_CRSX == o.P1_CRSX &&
           P1_CRSY == o.P1_CRSY && P2_ILNO == o.P2_ILNO && P2_XLNO == o.P2_XLNO &&
           P2_CRSX == o.P2_CRSX && P2_CRSY == o.P2_CRSY && P3_ILNO == o.P3_ILNO &&
           P3_XLNO == o.P3_XLNO && P3_CRSX == o.P3_CRSX && P3_CRSY == o.P3_CRSY;
}

DictSgmt SgmtEntries::complete() const
{
    const std::string where = path.empty() ? std::string() : "cannot read '" + path + "': ";
    const auto take = [&](const auto& field, const char* key)
    {
        return need_from(field, key, path);
    };
    DictSgmt d;
    d.P1_ILNO = take(P1_ILNO, "P1_ILNO");
    d.P1_XLNO = take(P1_XLNO, "P1_XLNO");
    d.P1_CRSX = take(P1_CRSX, "P1_CRSX");
    d.P1_CRSY = take(P1_CRSY, "P1_CRSY");
    d.P2_ILNO = take(P2_ILNO, "P2_ILNO");
    d.P2_XLNO = take(P2_XLNO, "P2_XLNO");
    d.P2_CRSX = take(P2_CRSX, "P2_CRSX");
    d.P2_CRSY = take(P2_CRSY, "P2_CRSY");
    d.P3_ILNO = take(P3_ILNO, "P3_ILNO");
    d.P3_XLNO = take(P3_XLNO, "P3_XLNO");
    d.P3_CRSX = take(P3_CRSX, "P3_CRSX");
    d.P3_CRSY = take(P3_CRSY, "P3_CRSY");
    // A corner that is no number, or an infinite one, makes no grid: said here with the corner,
    // before the steps between the corners lose which value it was.
    for (const auto& [value, key] :
         {std::pair{d.P1_CRSX, "P1_CRSX"}, std::pair{d.P1_CRSY, "P1_CRSY"},
          std::pair{d.P2_CRSX, "P2_CRSX"}, std::pair{d.P2_CRSY, "P2_CRSY"},
          std::pair{d.P3_CRSX, "P3_CRSX"}, std::pair{d.P3_CRSY, "P3_CRSY"}})
    {
        if (!std::isfinite(value))
        {
            throw ValueError(
                where + key +
                (std::isnan(value) ? " is not a number (" : " is not a finite number (") +
                format_double(value) + ")");
        }
    }
    // Corners whose inline and crossline offsets on the map are parallel make no grid; the
    // survey refuses them with this message, said here with the file's name. Corners on one
    // line-number line are left to the survey, which says so in its own words.
    const double il_dx = d.P3_CRSX - d.P1_CRSX, il_dy = d.P3_CRSY - d.P1_CRSY;
    const double xl_dx = d.P2_CRSX - d.P1_CRSX, xl_dy = d.P2_CRSY - d.P1_CRSY;
    const double lines = (static_cast<double>(d.P2_ILNO) - static_cast<double>(d.P1_ILNO)) *
                             (static_cast<double>(d.P3_XLNO) - static_cast<double>(d.P1_XLNO)) -
                         (static_cast<double>(d.P3_ILNO) - static_cast<double>(d.P1_ILNO)) *
                             (static_cast<double>(d.P2_XLNO) - static_cast<double>(d.P1_XLNO));
    if (lines != 0 && xl_dx * il_dy - xl_dy * il_dx == 0)
    {
        throw ValueError(where + "IL is parallel to XL.");
    }
    return d;
}

SgmtEntries read_sgmt(const std::string& fn)
{
    return read_rows(fn, k_sgmt);
}

SgmtEntries read_veskdb(const std::string& fn)
{
    return read_rows(fn, k_veskdb);
}

DictSgmt read_sgmt_old(const std::string& fn)
{
    const SgmtEntries e = read_rows(fn, k_sgmt);
    for (const Corner& c : k_corners)
    {
        const KeyRow* k = c.keys;
        const auto take = [&](const auto& field, const char* key)
        {
            return need_from(field, key, fn);
        };
        const std::int64_t ilno = take(e.*k[0].ints[0], k[0].key);
        const std::int64_t xlno = take(e.*k[1].ints[0], k[1].key);
        const double x = take(e.*k[2].real, k[2].key);
        const double y = take(e.*k[3].real, k[3].key);
        myprint(c.caption, ilno, xlno, x, y);
    }
    return e.complete();
}

} // namespace tavik::gosurvey::impt::geomparse
