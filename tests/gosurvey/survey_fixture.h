// A small survey for the suites that place objects by line numbers.
#pragma once

#include "tavik/gosurvey/survey.h"

#include <memory>

namespace tavik::test
{

/// Inline 100, crossline 200 at the map origin; crosslines step 10 along x, inlines 10 along y:
/// inline = 100 + y / 10, crossline = 200 + x / 10.
inline std::shared_ptr<gosurvey::survey::Survey> make_survey()
{
    auto survey = std::make_shared<gosurvey::survey::Survey>("north");
    DictSgmt g;
    g.P1_ILNO = 100, g.P1_XLNO = 200, g.P1_CRSX = 0, g.P1_CRSY = 0;
    g.P2_ILNO = 100, g.P2_XLNO = 300, g.P2_CRSX = 1000, g.P2_CRSY = 0;
    g.P3_ILNO = 200, g.P3_XLNO = 200, g.P3_CRSX = 0, g.P3_CRSY = 1000;
    survey->set_geometry(g);
    survey->initialize();
    return survey;
}

} // namespace tavik::test
