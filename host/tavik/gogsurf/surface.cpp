/*
 * Keeps a depth grid together with the index that numbers its inlines and crosslines. Edits to the
 * depths work on a float64 copy that goes back through `set_gridz`, so its check and its change
 * stamp apply to them too. Corners and range are derived values that no edit here refreshes:
 * recompute the corners after an index change, and the range after a change to corners or depths.
 * Storage is described by lists of steps, in which a load takes index and grid before the
 * properties that must match them.
 */
#include "tavik/gogsurf/surface.h"

#include "tavik/core/error.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/projvault.h"

#include <algorithm>
#include <cmath>

namespace tavik::gogsurf::surface
{

Gsurface::Gsurface(std::string name_)
    : DataObject(std::move(name_))
{
    prop_array_key = "array2d";
    gridz.array.array = NdArray::zeros(DType::float64, {0, 0});
    corners = NdArray::zeros(DType::float64, {0, 2});
    xyz_range.fill(std::numeric_limits<double>::quiet_NaN());
    set_surf_style();
}

void Gsurface::set_gridz(NdArray array, bool save)
{
    // The check comes before the block is touched, so a refused array leaves the old grid in
    // place.
    if (array.dtype() == DType::text || array.ndim() != 2)
    {
        throw ValueError("depth grid of " + name + " must be numbers on two axes, not " +
                         array.dtype_name() + " " + shape_text(array.shape()));
    }
    gridz.array.set(std::move(array), save);
}

void Gsurface::set_dict_sidx(const DictSidx& sidx)
{
    dict_sidx = sidx;
}

void Gsurface::set_current_property()
{
    // A missing name and a name whose property has since gone are treated alike: both fall through
    // to a new choice.
    if (current_property && prop.contains(*current_property))
    {
        return;
    }
    const std::string& depth = utils::envars::COORDINATE_PROPERTY_NAMES[2];
    if (prop.contains(depth))
    {
        current_property = depth;
    }
    else if (!prop.empty())
    {
        current_property = prop.begin()->first;
    }
    else
    {
        current_property.reset();
    }
}

NdArray Gsurface::corner_line_numbers() const
{
    const auto il0 = static_cast<double>(dict_sidx.IL_FRST);
    const auto il1 = static_cast<double>(dict_sidx.IL_LAST);
    const auto xl0 = static_cast<double>(dict_sidx.XL_FRST);
    const auto xl1 = static_cast<double>(dict_sidx.XL_LAST);
    // The rows walk round the outline, so neighbouring rows share a side. Inlines 100 to 200 and
    // crosslines 10 to 50 give (100, 10), (200, 10), (200, 50), (100, 50).
    return NdArray::from_values<double>({il0, xl0, il1, xl0, il1, xl1, il0, xl1}, {4, 2});
}

void Gsurface::set_xyz_range()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    xyz_range.fill(nan);
    // Widens one axis to take in a value; axis 2 uses slots 4 and 5. Infinite and NaN values are
    // skipped, so one blank node cannot spoil the range.
    auto widen = [this](int axis, double value)
    {
        if (!std::isfinite(value))
        {
            return;
        }
        double& lo = xyz_range[2 * axis];
        double& hi = xyz_range[2 * axis + 1];
        // The NaN test is needed because std::min(NaN, value) returns its first argument, which
        // would leave the bound NaN for good. The first finite value thus sets both ends.
        lo = std::isnan(lo) ? value : std::min(lo, value);
        hi = std::isnan(hi) ? value : std::max(hi, value);
    };
    // With empty corners the x and y bounds stay NaN, while z is still found from the grid.
    if (corners.rows() > 0)
    {
        const NdArray xy = corners.astype(DType::float64);
        const auto v = xy.values<double>();
        for (std::int64_t r = 0; r < xy.rows(); ++r)
        {
            widen(0, v[2 * r]);
            widen(1, v[2 * r + 1]);
        }
    }
    const NdArray z = gridz.array.array.astype_copy(DType::float64);
    for (double value : z.values<double>())
    {
        widen(2, value);
    }
}

void Gsurface::set_surf_style(std::optional<utils::plotting::SurfStyle> style)
{
    surf_style = style ? *style : utils::plotting::SURF_STYLE;
}

const api::dataobject::StoredKind& Gsurface::stored_kind() const
{
    namespace steps = api::dataobject::steps;
    // Built once, on the first call, and shared by all surfaces. The steps therefore capture
    // nothing and receive the surface they work on as an argument.
    static const api::dataobject::StoredKind kind = []
    {
        api::dataobject::StoredKind k;
        k.tables = {&ProjVault::ct_geometry_type, &ProjVault::ct_surf_style,
                    &ProjVault::ct_current_property, &ProjVault::ct_gsurf_index,
                    &ProjVault::ct_gsurf_gridz};
        const auto& props = steps::property_tables();
        k.tables.insert(k.tables.end(), props.begin(), props.end());
        k.save = {steps::save_geom,
                  steps::save_cprop,
                  steps::save<Gsurface>(
                      [](Gsurface& g, ProjVault& v, bool, bool)
                      {
                          v.save_sidx(g.name, g.dict_sidx);
                      }),
                  steps::save<Gsurface>(
                      [](Gsurface& g, ProjVault& v, bool to_project, bool to_object)
                      {
                          v.save_gridz(g.name, g.gridz, to_project, to_object);
                      }),
                  steps::save<Gsurface>(
                      [](Gsurface& g, ProjVault& v, bool, bool)
                      {
                          v.save_ssty(g.name, g.surf_style);
                      }),
                  steps::save_props};
        // The order matters: the index gives the shape the properties have to match, and the
        // current property comes after the properties it refers to.
        k.load = {steps::load<Gsurface>(
                      [](Gsurface& g, ProjVault& v, bool save)
                      {
                          g.load_grid(v, save);
                      }),
                  steps::load_props,
                  steps::load<Gsurface>(
                      [](Gsurface& g, ProjVault& v, bool)
                      {
                          g.surf_style = v.load_ssty(g.name);
                      }),
                  steps::load_cprop};
        return k;
    }();
    return kind;
}

void Gsurface::load_grid(ProjVault& v, bool save)
{
    dict_sidx = v.load_sidx(name);
    NdArray grid = v.load_gridz(name);
    // The index is read first because its counts set the only shape accepted: 3 inlines and 4
    // crosslines admit a (3, 4) grid, not (4, 3).
    const Shape indexed{dict_sidx.IL_AMNT, dict_sidx.XL_AMNT};
    if (grid.dtype() == DType::text || grid.shape() != indexed)
    {
        refuse_load("gsurf_gridz", "the depth grid is " + grid.dtype_name() + " " +
                                       shape_text(grid.shape()) + ", its index gives " +
                                       shape_text(indexed));
    }
    set_gridz(std::move(grid), save);
}

void Gsurface::for_each_block(const std::function<void(Block&)>& visit)
{
    visit(gridz.array);
}

std::optional<Shape> Gsurface::stored_property_shape() const
{
    return Shape{dict_sidx.IL_AMNT, dict_sidx.XL_AMNT};
}

// The grid is float64 afterwards, whatever number type it had before. NaN nodes stay NaN, and
// turning the grid over twice restores the depths.
void Gsurface::flip_gridz()
{
    NdArray z = gridz.array.array.astype_copy(DType::float64);
    for (double& v : z.values<double>())
    {
        v = -v;
    }
    set_gridz(std::move(z));
}

void Gsurface::translate_xyz(double x, double y, double z)
{
    // Tested before anything is copied or stamped. A NaN shift also counts as nonzero and is
    // refused.
    if (x != 0 || y != 0)
    {
        throw ValueError("cannot move the gridded surface " + name +
                         " in map view: it sits on its survey's grid");
    }
    NdArray moved = gridz.array.array.astype_copy(DType::float64);
    for (double& v : moved.values<double>())
    {
        v += z;
    }
    set_gridz(std::move(moved));
}

NdArray Gsurface::calc_line_numbers() const
{
    const std::int64_t ni = dict_sidx.IL_AMNT;
    const std::int64_t nj = dict_sidx.XL_AMNT;
    // Each count is tested separately because two negative ones would multiply to a positive size:
    // -2 and -3 would ask for 6 rows. A count of zero is allowed and gives an empty (0, 2) array.
    if (ni < 0 || nj < 0)
    {
        throw ValueError("the grid of " + name + " has a negative size");
    }
    NdArray out = NdArray::uninitialized(DType::float64, {ni * nj, 2});
    const auto v = out.values<double>();
    std::size_t k = 0;
    for (std::int64_t i = 0; i < ni; ++i)
    {
        for (std::int64_t j = 0; j < nj; ++j)
        {
            // Node (i, j) lands in row i * nj + j. With first numbers 100 and 10, increments 2 and
            // 5 and two lines each way, the rows are (100, 10), (100, 15), (102, 10), (102, 15).
            v[k++] = static_cast<double>(dict_sidx.IL_FRST + i * dict_sidx.IL_NCRT);
            v[k++] = static_cast<double>(dict_sidx.XL_FRST + j * dict_sidx.XL_NCRT);
        }
    }
    return out;
}

} // namespace tavik::gogsurf::surface
