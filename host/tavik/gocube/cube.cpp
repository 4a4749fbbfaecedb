#include "tavik/gocube/cube.h"

#include "tavik/utils/logger.h"
#include "tavik/utils/projvault.h"

#include <algorithm>
#include <tuple>
#include <cmath>

namespace tavik::gocube::cube
{

using utils::logger::logger;

Cube::Cube(std::string name_)
    : DataObject(std::move(name_))
{
    prop_array_key = "array3d";
}

NdArray Cube::array3d() const
{
    if (prop.empty())
    {
        throw ValueError("cube '" + name + "' has no value array");
    }
    const auto it = current_property ? prop.find(*current_property) : prop.end();
    return (it != prop.end() ? it : prop.begin())->second.array(prop_array_key);
}

void Cube::create_sqlite_tables()
{
    ProjVault& v = vault();
    v.ct_geometry_type();
    v.ct_current_property();
    v.ct_cube_vidx();
    v.ct_cube_vxyz();
    v.ct_cube_secno();
    v.ct_property_arrays();
    v.ct_properties();
    v.ct_color_gradient_ticks();
}

void Cube::save_to_sqlite(std::shared_ptr<ProjVault> projvault, bool to_project, bool to_object)
{
    logger.info("Start save object: {}", name);
    ProjVault& v = vault_or(projvault);
    v.save_geom(name, geometry_type());
    v.save_cprop(name, current_property);
    v.save_vidx(name, dict_vidx);
    v.save_vxyz(name, dict_vxyz);
    v.save_secno(name, section_number);
    v.save_props(name, prop, prop_array_key, to_project, to_object);
    logger.info("Done save object: {}", name);
}

void Cube::load_from_sqlite(std::shared_ptr<ProjVault> projvault, bool save)
{
    logger.info("Start load {}", name);
    if (projvault != nullptr)
    {
        set_database(std::move(projvault));
    }
    ProjVault& v = vault();
    dict_vidx = v.load_vidx(name);
    dict_vxyz = v.load_vxyz(name);
    section_number = v.load_secno(name);
    load_from_sqlite_props(save);
    load_from_sqlite_cprop();
    logger.info("Complete load {}", name);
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

void Cube::translate_xyz(double x, double y, double z)
{
    DictVxyz& c = dict_vxyz;
    for (auto [px, py, pz] : {std::tie(c.AXIS_ORX, c.AXIS_ORY, c.AXIS_ORZ),
                              std::tie(c.AXIS_ILX, c.AXIS_ILY, c.AXIS_ILZ),
                              std::tie(c.AXIS_XLX, c.AXIS_XLY, c.AXIS_XLZ),
                              std::tie(c.AXIS_DPX, c.AXIS_DPY, c.AXIS_DPZ)})
    {
        px += x;
        py += y;
        pz += z;
    }
    init_xyz_range();
}

void Cube::flip_depth()
{
    DictVxyz& c = dict_vxyz;
    for (double* z : {&c.AXIS_ORZ, &c.AXIS_ILZ, &c.AXIS_XLZ, &c.AXIS_DPZ})
    {
        *z = -*z;
    }
    init_xyz_range();
}

} // namespace tavik::gocube::cube
