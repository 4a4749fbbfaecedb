#include "tavik/app/project.h"

#include "tavik/api/dataobject.h"
#include "tavik/api/projectsave.h"
#include "tavik/core/error.h"
#include "tavik/core/textfile.h"
#include "tavik/gocube/cube.h"
#include "tavik/gogsurf/surface.h"
#include "tavik/golabel/label.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/point.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/gui/objtree.h"
#include "tavik/utils/dbapi.h"
#include "tavik/utils/logger.h"
#include "tavik/utils/envars.h"
#include "tavik/utils/projvault.h"

#include <cerrno>
#include <filesystem>

namespace tavik::app::project
{

using api::dataobject::DataObject;
using utils::logger::logger;

std::shared_ptr<DataObject> make_object(const std::string& geometry_type, const std::string& name)
{
    if (geometry_type == "Point")
    {
        return std::make_shared<gopoint::point::Point>(name);
    }
    if (geometry_type == "Line")
    {
        return std::make_shared<goline::line::Line>(name);
    }
    if (geometry_type == "Tsurface")
    {
        return std::make_shared<gotsurf::surface::Tsurface>(name);
    }
    if (geometry_type == "Gsurface")
    {
        return std::make_shared<gogsurf::surface::Gsurface>(name);
    }
    if (geometry_type == "Cube")
    {
        return std::make_shared<gocube::cube::Cube>(name);
    }
    if (geometry_type == "Label")
    {
        return std::make_shared<golabel::label::Label>(name);
    }
    throw NotImplementedError("Unknown geometry type");
}

std::shared_ptr<ProjVault> open_store(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
    {
        throw OSError("cannot open project '" + path +
                      "': " + os_reason(std::filesystem::exists(path, ec) ? EISDIR : ENOENT));
    }
    auto store = std::make_shared<ProjVault>(path);
    store->create_tables();
    store->connect->commit();
    return store;
}

std::shared_ptr<ProjVault> create_store(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
    auto store = std::make_shared<ProjVault>(path);
    store->create_tables();
    store->connect->commit();
    return store;
}

void adopt_survey(gui::objtree::ObjectTree& tree, std::shared_ptr<gosurvey::survey::Survey> survey)
{
    auto [outline, labels] = survey->make_plot();
    std::string old;
    for (const std::string& name :
         {utils::envars::SURVEY_BOX_LINE, utils::envars::SURVEY_BOX_LABEL})
    {
        if (tree.object_data.contains(name))
        {
            old += (old.empty() ? "" : ", ") + name;
        }
    }
    if (!old.empty())
    {
        tree.remove_object_worker(QString::fromStdString(old));
    }
    tree.survey = std::move(survey);
    for (const auto& [name, dob] : tree.object_data)
    {
        dob->set_survey(tree.survey);
    }
    outline->set_survey(tree.survey);
    labels->set_survey(tree.survey);
    tree.add_object(std::move(outline));
    tree.add_object(std::move(labels));
    logger.info("Survey: {}", tree.survey->name());
}

void clear_tree(gui::objtree::ObjectTree& tree)
{
    std::string names;
    for (const auto& [name, dob] : tree.object_data)
    {
        names += (names.empty() ? "" : ", ") + name;
    }
    if (!names.empty())
    {
        tree.remove_object_worker(QString::fromStdString(names));
    }
    tree.survey.reset();
}

void load_into_tree(const std::shared_ptr<ProjVault>& store, gui::objtree::ObjectTree& tree)
{
    clear_tree(tree);
    const auto kinds = store->load_geom_all();
    for (const auto& [name, kind] : kinds)
    {
        if (kind == "Survey" && !tree.survey)
        {
            auto survey = std::make_shared<gosurvey::survey::Survey>(name);
            survey->load_from_sqlite(store, false);
            survey->set_database(store, store->file());
            tree.survey = std::move(survey);
        }
    }
    std::size_t count = 0;
    for (const auto& [name, kind] : kinds)
    {
        if (kind == "Survey")
        {
            continue;
        }
        std::shared_ptr<DataObject> dob = make_object(kind, name);
        dob->set_survey(tree.survey);
        api::dataobject::load_from_file(*dob, store, false);
        tree.add_object(std::move(dob));
        ++count;
    }
    logger.info("Opened project: {} ({} objects)", store->file().value_or(""), count);
}

void save_tree(gui::objtree::ObjectTree& tree, const std::shared_ptr<ProjVault>& store)
{
    if (tree.survey)
    {
        tree.survey->set_database(store, store->file());
    }
    api::projectsave::save_project(tree.object_data, tree.survey, store);
}

bool same_file(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec))
    {
        return std::filesystem::equivalent(a, b, ec);
    }
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

void save_object_file(DataObject& dob, const std::string& path, const std::string& project_path)
{
    if (!project_path.empty() && same_file(path, project_path))
    {
        throw ValueError("cannot save object '" + dob.name + "' into '" + path +
                         "': it is the open project file");
    }
    auto store = std::make_shared<ProjVault>(path);
    api::dataobject::save_to_object_file(dob, store);
    store->connect->commit();
}

} // namespace tavik::app::project
