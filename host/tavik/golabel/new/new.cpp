/*
 * Turns a table into a label object: three coordinate columns become the positions and the "Label"
 * column the texts, both in row order, so that text r belongs to vertex r.
 */
#include "tavik/golabel/new/new.h"

#include "tavik/core/numtext.h"
#include "tavik/golabel/label.h"
#include "tavik/utils/envars.h"

#include <vector>

namespace tavik::golabel::new_::new_
{

std::shared_ptr<label::Label> init_dob_from_dframe(const std::string& name,
                                                   const utils::dframe::DataFrame& dframe)
{
    const std::int64_t rows = dframe.rows();
    NdArray xyz = NdArray::uninitialized(DType::float64, {rows, 3});
    const auto dst = xyz.values<double>();
    for (std::size_t c = 0; c < 3; ++c)
    {
        const NdArray col = dframe.column_float64(utils::envars::COORDINATE_PROPERTY_NAMES[c]);
        const auto src = col.values<const double>();
        for (std::int64_t r = 0; r < rows; ++r)
        {
            // Interleaves the columns into rows of three: row 2 of column 1 goes to slot 2 * 3 + 1
            // = 7.
            dst[static_cast<std::size_t>(r) * 3 + c] = src[static_cast<std::size_t>(r)];
        }
    }
    const NdArray col = dframe.column("Label");
    std::vector<std::string> texts;
    for (std::int64_t r = 0; r < rows; ++r)
    {
        // A numeric "Label" column is accepted too; its numbers are formatted as text, because
        // `set_labels` takes nothing but a text array.
        texts.push_back(col.dtype() == DType::text ? col.text_at(r)
                                                   : format_double(col.value_at(r)));
    }
    auto dob = std::make_shared<label::Label>(name);
    dob->set_vertexes(std::move(xyz));
    dob->set_labels(NdArray::from_texts(texts));
    return dob;
}

} // namespace tavik::golabel::new_::new_
