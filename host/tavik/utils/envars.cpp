#include "tavik/utils/envars.h"

namespace tavik::utils::envars
{

// 64 MiB: large enough that a chunk row costs little beside its data, small enough that saving
// or loading a block needs little memory beyond the array itself.
std::atomic<std::int64_t> SQLITE_LIMIT_LENGTH{64 * 1024 * 1024};
std::atomic<std::int64_t> SQLITE_MAX_LENGTH{1'000'000'000};

const std::vector<std::string> COORDINATE_PROPERTY_NAMES{"X", "Y", "Z"};

const std::vector<std::string> DEFAULT_PROPERTY_NAMES{
    "X", "Y", "Z", "Prop1", "Prop2", "Prop3", "Prop4", "Prop5", "Prop6", "Prop7", "Prop8", "Prop9"};

const std::string FILTER_ALL_FILES = ";;All files (*)";

const std::vector<std::string> GEOMETRY_TYPES{"Point", "Line",  "Tsurface", "Gsurface",
                                              "Cube",  "Label", "Survey"};

const std::string SURVEY_BOX_LINE = "survey_box";
const std::string SURVEY_BOX_LABEL = "survey_box_label";

} // namespace tavik::utils::envars
