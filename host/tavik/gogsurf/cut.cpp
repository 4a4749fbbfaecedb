/*
 * Assembles a line object step by step: the vertexes go in first, the same array then supplies the
 * coordinate property values, and the line makes its own connections and segments last.
 */
#include "tavik/gogsurf/cut.h"

#include "tavik/goline/line.h"
#include "tavik/utils/envars.h"

namespace tavik::gogsurf::cut
{

std::shared_ptr<goline::line::Line> make_line_from_vertexes(const std::string& line_name,
                                                            const NdArray& vertexes)
{
    auto dob = std::make_shared<goline::line::Line>(line_name);
    dob->set_atom_style();
    dob->set_vertexes(vertexes);
    dob->init_property(utils::envars::COORDINATE_PROPERTY_NAMES, vertexes);
    dob->set_connect(dob->make_connect());
    dob->set_segment(dob->make_segment());
    return dob;
}

} // namespace tavik::gogsurf::cut
