#include "tavik/goline/new/new.h"

#include "tavik/goline/line.h"
#include "tavik/utils/envars.h"

#include <vector>

namespace tavik::goline::new_::new_
{

namespace
{

// Columns side by side as one float64 (rows, columns) array.
NdArray stack_columns(const utils::dframe::DataFrame& dframe, const std::vector<std::string>& names)
{
    const std::int64_t rows = dframe.rows();
    const auto width = static_cast<std::int64_t>(names.size());
    NdArray out = NdArray::uninitialized(DType::float64, {rows, width});
    const auto dst = out.values<double>();
    for (std::int64_t c = 0; c < width; ++c)
    {
        const NdArray col = dframe.column_float64(names[static_cast<std::size_t>(c)]);
        const auto src = col.values<const double>();
        for (std::int64_t r = 0; r < rows; ++r)
        {
            dst[static_cast<std::size_t>(r * width + c)] = src[static_cast<std::size_t>(r)];
        }
    }
    return out;
}

} // namespace

std::shared_ptr<line::Line> init_dob_from_dframe(const std::string& name,
                                                 const utils::dframe::DataFrame& dframe)
{
    const NdArray xyz = stack_columns(dframe, utils::envars::COORDINATE_PROPERTY_NAMES);
    const NdArray values = stack_columns(dframe, dframe.columns());
    auto dob = std::make_shared<line::Line>(name);
    dob->set_atom_style();
    dob->set_vertexes(xyz);
    dob->init_property(dframe.columns(), values);
    dob->set_connect(dob->make_connect());
    dob->set_segment(dob->make_segment());
    return dob;
}

} // namespace tavik::goline::new_::new_
