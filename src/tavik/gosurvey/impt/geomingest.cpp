/*
 * Turns a survey geometry file into an initialized `Survey`. Two public loaders, one per format,
 * share `load` and differ only in the `geomparse` reader they pass to it.
 */
#include "tavik/gosurvey/impt/geomingest.h"

#include "tavik/core/textfile.h"
#include "tavik/gosurvey/impt/geomparse.h"
#include "tavik/gosurvey/survey.h"

namespace tavik::gosurvey::impt::geomingest
{
namespace
{

using Reader = geomparse::SgmtEntries (*)(const std::string&);

std::shared_ptr<survey::Survey> load(Reader reader, const std::string& fufn,
                                     std::optional<std::string> object_name)
{
    // The file's stem is used only when no name is given; an empty string counts as given and is
    // kept.
    std::string name = object_name ? std::move(*object_name) : std::string(file_stem(fufn));
    // Reading comes before the survey is created, so a reader that throws leaves no half-built
    // survey behind.
    const geomparse::SgmtEntries entries = reader(fufn);
    auto s = std::make_shared<survey::Survey>(std::move(name));
    s->set_geometry(entries.complete());
    s->initialize();
    return s;
}

} // namespace

std::shared_ptr<survey::Survey> load_survey_sgmt(const std::string& fufn,
                                                 std::optional<std::string> object_name)
{
    return load(geomparse::read_sgmt, fufn, std::move(object_name));
}

std::shared_ptr<survey::Survey> load_survey_veskdb(const std::string& fufn,
                                                   std::optional<std::string> object_name)
{
    return load(geomparse::read_veskdb, fufn, std::move(object_name));
}

} // namespace tavik::gosurvey::impt::geomingest
