/*
 * Builds a cube in a fixed order: the request is checked first, then the corner positions are
 * worked out, and only then is the sample array allocated and filled. The finished array moves
 * into a new cube together with the index, corners and survey, and the cube's own set-up calls run
 * last. The size check can also be used alone, with a limit chosen by the caller.
 */
#include "tavik/gocube/new/new.h"

#include "tavik/core/checked.h"
#include "tavik/core/error.h"
#include "tavik/gocube/cube.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/utils/convert_grid.h"

#include <unistd.h>

#include <random>

namespace tavik::gocube::new_::new_
{

namespace
{

std::int64_t whole_count(double value, const char* what)
{
    const std::int64_t n = trunc_to_int64(value);
    // The count must convert back to exactly the given value, so 2.5 is refused whichever whole
    // number it was turned into.
    if (n < 1 || static_cast<double>(n) != value)
    {
        throw ValueError(std::string("cannot make a cube: ") + what + " = " +
                         std::to_string(value) + " is not a whole number of at least 1");
    }
    return n;
}

std::int64_t half_memory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot determine; the fallback of 2^34 bytes is then used as
    // the limit itself, not halved.
    if (pages <= 0 || size <= 0)
    {
        return std::int64_t{1} << 34;
    }
    return checked_mul(pages, size) / 2;
}

} // namespace

void check_cube_size(std::int64_t il, std::int64_t xl, std::int64_t dp, std::int64_t byte_limit)
{
    if (il < 1 || xl < 1 || dp < 1)
    {
        throw ValueError("cannot make a cube with a count below 1");
    }
    // Each float32 sample takes 4 bytes, so 1000 x 1000 x 500 samples need 2,000,000,000 bytes.
    // The checked products keep a wrapped result from slipping under the limit.
    const std::int64_t bytes = checked_mul(checked_mul(checked_mul(il, xl), dp), 4);
    // Any negative limit selects half the memory; 0 is a real limit, which refuses even a
    // one-sample cube.
    const std::int64_t limit = byte_limit < 0 ? half_memory() : byte_limit;
    if (bytes > limit)
    {
        throw ValueError("cannot make a cube of " + std::to_string(il) + " x " +
                         std::to_string(xl) + " x " + std::to_string(dp) + " samples (" +
                         std::to_string(bytes) + " bytes): larger than the memory allows");
    }
}

std::shared_ptr<cube::Cube> new_cube_volbuild(const DictVidx& v,
                                              std::shared_ptr<gosurvey::survey::Survey> survey,
                                              const std::string& cube_name,
                                              const std::string& prop_name,
                                              const std::string& prop_method)
{
    const std::int64_t nil = whole_count(v.IL_AMNT, "IL_AMNT");
    const std::int64_t nxl = whole_count(v.XL_AMNT, "XL_AMNT");
    const std::int64_t ndp = whole_count(v.DP_AMNT, "DP_AMNT");
    if (prop_method != "zeros" && prop_method != "random" && prop_method != "isum")
    {
        throw ValueError("unknown property method: " + prop_method);
    }
    check_cube_size(nil, nxl, ndp);
    // Map positions of the corners before the array, so that a survey error allocates nothing.
    const NdArray ln = NdArray::from_values(
        std::vector<double>{v.IL_FRST, v.XL_FRST, v.IL_LAST, v.XL_FRST, v.IL_FRST, v.XL_LAST},
        {3, 2});
    // Both branches give rows of map x, y. The fallback therefore puts the crossline first, the
    // reverse of the column order in `ln`.
    NdArray xy = survey ? utils::convert_grid::ln2xy(ln, survey->geometry(), survey->step())
                        : NdArray::from_values(std::vector<double>{v.XL_FRST, v.IL_FRST, v.XL_FRST,
                                                                   v.IL_LAST, v.XL_LAST, v.IL_FRST},
                                               {3, 2});
    // Only "zeros" needs cleared memory; the other two methods write every sample below.
    NdArray values = prop_method == "zeros"
                         ? NdArray::zeros(DType::float32, {nil, nxl, ndp})
                         : NdArray::uninitialized(DType::float32, {nil, nxl, ndp});
    auto out = values.values<float>();
    if (prop_method == "random")
    {
        // The seed is drawn afresh and not kept, so a random cube cannot be reproduced from its
        // arguments.
        std::mt19937_64 engine{std::random_device{}()};
        std::uniform_real_distribution<float> uniform(0.0F, 1.0F);
        for (float& x : out)
        {
            x = uniform(engine);
        }
    }
    else if (prop_method == "isum")
    {
        std::size_t n = 0;
        for (std::int64_t i = 0; i < nil; ++i)
        {
            for (std::int64_t j = 0; j < nxl; ++j)
            {
                for (std::int64_t k = 0; k < ndp; ++k)
                {
                    // Depth varies fastest, matching the array's axis order: a 2 x 2 x 2 cube gets
                    // 0, 1, 1, 2, 1, 2, 2, 3.
                    out[n++] = static_cast<float>(i + j + k);
                }
            }
        }
    }
    auto cube = std::make_shared<cube::Cube>(cube_name);
    cube->dict_vidx = v;
    const auto x = [&](std::int64_t r)
    {
        return xy.value_at(r * 2);
    };
    const auto y = [&](std::int64_t r)
    {
        return xy.value_at(r * 2 + 1);
    };
    // Four points of x, y, z: the origin, then the far end along the inline numbers, the crossline
    // numbers and the depth. The last one reuses row 0 of `xy` because depth does not change the
    // map position.
    cube->dict_vxyz = {x(0), y(0), v.DP_FRST, x(1), y(1), v.DP_FRST,
                       x(2), y(2), v.DP_FRST, x(0), y(0), v.DP_LAST};
    cube->survey = std::move(survey);
    cube->add_property(prop_name, std::move(values));
    cube->init_xyz_range();
    cube->set_section_number();
    cube->init_colormap();
    cube->set_current_property();
    return cube;
}

} // namespace tavik::gocube::new_::new_
