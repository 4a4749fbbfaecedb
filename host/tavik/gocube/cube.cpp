/*
 * Keeps a cube's stored form and the display values worked out from its grid, corners and
 * properties. Saves and loads run through the step lists that stored_kind hands out, and a load
 * tests the grid counts before the property arrays are loaded. The display methods each recompute
 * one result from fields already in place and do not call one another. So order matters: clips
 * must be set before the gradients that read them, and corners and grid before the extent and the
 * section numbers.
 */
#include "tavik/gocube/cube.h"

#include "tavik/core/numtext.h"
#include "tavik/utils/projvault.h"

#include <algorithm>
#include <cmath>

namespace tavik::gocube::cube
{

Cube::Cube(std::string name_)
    : DataObject(std::move(name_))
{
    prop_array_key = "array3d";
}

// A current property name that is not in the map ends in the same fallback as no name at all,
// because find then also gives end().
NdArray Cube::array3d() const
{
    if (prop.empty())
    {
        throw ValueError("cube '" + name + "' has no value array");
    }
    const auto it = current_property ? prop.find(*current_property) : prop.end();
    return (it != prop.end() ? it : prop.begin())->second.array(prop_array_key);
}

const api::dataobject::StoredKind& Cube::stored_kind() const
{
    namespace steps = api::dataobject::steps;
    static const api::dataobject::StoredKind kind = []
    {
        api::dataobject::StoredKind k;
        k.tables = {&ProjVault::ct_geometry_type, &ProjVault::ct_current_property,
                    &ProjVault::ct_cube_vidx, &ProjVault::ct_cube_vxyz, &ProjVault::ct_cube_secno};
        const auto& props = steps::property_tables();
        k.tables.insert(k.tables.end(), props.begin(), props.end());
        k.save = {steps::save_geom, steps::save_cprop,
                  steps::save<Cube>(
                      [](Cube& c, ProjVault& v, bool, bool)
                      {
                          v.save_vidx(c.name, c.dict_vidx);
                          v.save_vxyz(c.name, c.dict_vxyz);
                          v.save_secno(c.name, c.section_number);
                      }),
                  steps::save_props};
        k.load = {steps::load<Cube>(
                      [](Cube& c, ProjVault& v, bool)
                      {
                          c.dict_vidx = v.load_vidx(c.name);
                          // Tested as soon as the index is read, since the properties loaded in
                          // the next step must match the shape made from these counts.
                          c.check_counts();
                          c.dict_vxyz = v.load_vxyz(c.name);
                          c.section_number = v.load_secno(c.name);
                      }),
                  steps::load_props, steps::load_cprop};
        return k;
    }();
    return kind;
}

namespace
{

bool is_count(double amount)
{
    // The bound 9.0e18 lies under 2^63 (about 9.22e18), so a count that passes can be cast to
    // std::int64_t without overflow. 0 passes; 2.5, -1 and nan do not.
    return std::isfinite(amount) && amount >= 0 && std::trunc(amount) == amount && amount < 9.0e18;
}

} // namespace

void Cube::check_counts() const
{
    const std::pair<const char*, double> counts[] = {{"ilamnt", dict_vidx.IL_AMNT},
                                                     {"xlamnt", dict_vidx.XL_AMNT},
                                                     {"dpamnt", dict_vidx.DP_AMNT}};
    for (const auto& [column, amount] : counts)
    {
        // SQLite keeps a NaN as NULL: a count stored as NULL reads back as nan.
        if (!is_count(amount))
        {
            refuse_load("cube_vidx", std::string(column) + " is " + format_double(amount) +
                                         ", not a whole count of at least 0");
        }
    }
}

std::optional<Shape> Cube::stored_property_shape() const
{
    const DictVidx& v = dict_vidx;
    if (!is_count(v.IL_AMNT) || !is_count(v.XL_AMNT) || !is_count(v.DP_AMNT))
    {
        return std::nullopt;
    }
    return Shape{static_cast<std::int64_t>(v.IL_AMNT), static_cast<std::int64_t>(v.XL_AMNT),
                 static_cast<std::int64_t>(v.DP_AMNT)};
}

void Cube::calc_prop_percentile()
{
    constexpr std::int64_t k_sample = 1'000'000;
    for (auto it = prop.begin(); it != prop.end(); ++it)
    {
        const NdArray& a = it->second.array(prop_array_key);
        if (a.dtype() == DType::text || a.size() == 0)
        {
            continue;
        }
        // An array of 250,000,000 values is read at every 250th. Below a million the quotient is
        // 0, and the max lifts it to 1 so that the loop advances.
        const std::int64_t stride = std::max<std::int64_t>(1, a.size() / k_sample);
        std::vector<double> v;
        for (std::int64_t i = 0; i < a.size(); i += stride)
        {
            const double x = a.value_at(i);
            if (std::isfinite(x))
            {
                v.push_back(x);
            }
        }
        if (v.empty())
        {
            continue;
        }
        const auto at = [&v](double q)
        {
            // The rank is cut down to a whole one: with 250 values, 0.01 gives 2.49 and so rank 2,
            // 0.99 gives 246.51 and so rank 246. nth_element only reorders v, so the second call
            // still sees the same values.
            const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1));
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
            return v[k];
        };
        const double lo = at(0.01);
        const double hi = at(0.99);
        it.value().colorClip = {lo, hi};
    }
}

void Cube::init_xyz_range()
{
    const DictVxyz& c = dict_vxyz;
    // The fourth map corner is IL + XL - OR.
    const double xs[] = {c.AXIS_ORX, c.AXIS_ILX, c.AXIS_XLX, c.AXIS_ILX + c.AXIS_XLX - c.AXIS_ORX};
    const double ys[] = {c.AXIS_ORY, c.AXIS_ILY, c.AXIS_XLY, c.AXIS_ILY + c.AXIS_XLY - c.AXIS_ORY};
    const auto [xmin, xmax] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [ymin, ymax] = std::minmax_element(std::begin(ys), std::end(ys));
    // With the origin at (0, 0), the inline end at (3, 4) and the crossline end at (-4, 3), the
    // fourth corner is (-1, 7): x runs from -4 to 3 and y from 0 to 7.
    xyz_range = {*xmin,
                 *xmax,
                 *ymin,
                 *ymax,
                 std::min(c.AXIS_ORZ, c.AXIS_DPZ),
                 std::max(c.AXIS_ORZ, c.AXIS_DPZ)};
}

void Cube::set_section_number()
{
    const DictVidx& v = dict_vidx;
    const auto middle = [](double first, double increment, double amount)
    {
        // For an even count the lower of the two middle lines is taken: first 100, increment 2 and
        // 4 lines give 100 + 2 * floor(1.5) = 102.
        return first + increment * std::floor((amount - 1) / 2);
    };
    section_number = {middle(v.IL_FRST, v.IL_NCRT, v.IL_AMNT),
                      middle(v.XL_FRST, v.XL_NCRT, v.XL_AMNT),
                      middle(v.DP_FRST, v.DP_NCRT, v.DP_AMNT)};
}

void Cube::init_colormap()
{
    for (auto it = prop.begin(); it != prop.end(); ++it)
    {
        PropEntry& e = it.value();
        const auto [lo, hi] = e.colorClip;
        e.colorGradient.mode = "rgb";
        e.colorGradient.ticks = {{lo, {0, 0, 255, 255}}};
        if (hi > lo)
        {
            e.colorGradient.ticks.push_back({hi, {255, 0, 0, 255}});
        }
    }
}

void Cube::set_current_property()
{
    if (!prop.empty() && (!current_property || !prop.contains(*current_property)))
    {
        current_property = prop.begin()->first;
    }
}

} // namespace tavik::gocube::cube
