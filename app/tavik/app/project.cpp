#include "tavik/app/project.h"

#include "tavik/api/dataobject.h"
#include "tavik/api/projectsave.h"
#include "tavik/core/error.h"
#include "tavik/core/replacefile.h"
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

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <unistd.h>

namespace tavik::app::project
{

using api::dataobject::DataObject;
using utils::logger::logger;
using utils::projvault::ProjectGuard;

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

std::shared_ptr<ProjVault> open_store(const std::string& path, Access access)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::is_regular_file(status))
    {
        throw OSError("cannot open project '" + path + "': " +
                      (!std::filesystem::exists(status)        ? os_reason(ENOENT)
                       : std::filesystem::is_directory(status) ? os_reason(EISDIR)
                                                               : "it is not a regular file"));
    }
    if (const auto why = utils::projvault::not_a_project(path))
    {
        throw DatabaseError("cannot open project '" + path + "': it is not a tavik project (" +
                            *why + ")");
    }
    const auto unwritable = utils::projvault::not_writable(path);
    if (access == Access::write && unwritable)
    {
        // Found now rather than as SQLite's "attempt to write a readonly database" at a save.
        throw utils::projvault::ProjectBusy("cannot open project '" + path + "' for writing: " +
                                            *unwritable + "; it can be opened read-only");
    }
    auto guard = access == Access::write
                     ? ProjectGuard::take(path)
                     : ProjectGuard::read_only(
                           path, unwritable.value_or("another program held it when it was opened"));
    auto store = std::make_shared<ProjVault>();
    utils::dbapi::Connection::Options options;
    options.read_only = access == Access::read_only;
    store->set_file(path, options);
    store->guard = guard;
    // The first read puts back the last commit of a save that was cut off (a program that may
    // write the file), or says that it cannot (read-only): before the file counts as loaded.
    store->connect->execute("SELECT count(*) FROM sqlite_master")->fetchall();
    guard->mark_in_step(*store->connect);
    return store;
}

namespace
{

// Refuses to replace a file at `target` that holds something other than a project: a project
// file made by "new project" or "save as" never takes the place of another program's data.
void refuse_other_content(const std::string& path, const std::filesystem::path& target)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(target, ec);
    if (ec || size == 0)
    {
        return; // nothing there, or nothing to lose
    }
    if (const auto why = utils::projvault::not_a_project(target.string()))
    {
        throw DatabaseError("cannot write project '" + path +
                            "': the file there is not a tavik project (" + *why +
                            "), so it is left as it is; choose another name");
    }
}

// Writes a new SQLite database into the temporary of `file` through `write` (which opens it by
// name) and commits it over the target; a failure removes the temporary's journal too.
void write_database(ReplacingFile& file, const std::function<void()>& write)
{
    const std::string journal = file.temp_path() + "-journal";
    try
    {
        if (!file.temp_is_ours())
        {
            throw OSError("cannot write '" + file.shown() + "': its temporary file was replaced");
        }
        write();
        file.commit();
    }
    catch (...)
    {
        ::unlink(journal.c_str());
        throw;
    }
}

} // namespace

std::shared_ptr<ProjVault>
write_project(const std::string& path,
              const std::function<void(const std::shared_ptr<ProjVault>&)>& fill)
{
    ReplacingFile file(path);
    refuse_other_content(path, file.target());
    // The new project is held from the start, so that no program opens it for writing before
    // it is complete.
    auto guard = ProjectGuard::take(file.temp_path());
    write_database(file,
                   [&]
                   {
                       auto store = std::make_shared<ProjVault>(file.temp_path());
                       store->guard = guard;
                       store->create_tables();
                       store->stamp_application_id();
                       store->connect->commit();
                       guard->mark_in_step(*store->connect);
                       fill(store);
                       store->connect->commit();
                       store->connect->close();
                   });
    guard->moved_to(file.target().string());
    auto store = std::make_shared<ProjVault>(file.target().string());
    store->guard = guard;
    guard->mark_in_step(*store->connect);
    return store;
}

std::shared_ptr<ProjVault> create_store(const std::string& path)
{
    return write_project(path, [](const std::shared_ptr<ProjVault>&) {});
}

std::shared_ptr<ProjVault> save_tree_as(gui::objtree::ObjectTree& tree, const std::string& path,
                                        const SaveProgress& progress, const AlsoSaved& also)
{
    std::string written;
    std::shared_ptr<ProjVault> store;
    try
    {
        store = write_project(path,
                              [&](const std::shared_ptr<ProjVault>& into)
                              {
                                  save_tree(tree, into, progress, also);
                                  written = api::dataobject::database_identity(*into);
                              });
    }
    catch (const DatabaseError& e)
    {
        // What failed may name the temporary file only, which the user never chose.
        if (std::string(e.what()).find(path) != std::string::npos)
        {
            throw;
        }
        throw DatabaseError("cannot write project '" + path + "': " + e.what());
    }
    // The arrays went into the file now at `path`: its store is the one they count as saved in.
    const std::string identity = api::dataobject::database_identity(*store);
    for (const auto& [name, dob] : tree.object_data)
    {
        if (dob->stamps_file() == written)
        {
            dob->set_stamps_file(identity);
        }
    }
    if (tree.survey)
    {
        tree.survey->set_database(store, store->file());
    }
    return store;
}

void adopt_survey(gui::objtree::ObjectTree& tree, std::shared_ptr<gosurvey::survey::Survey> survey)
{
    auto [outline, labels] = survey->make_plot();
    std::vector<std::string> old;
    for (const std::string& name :
         {utils::envars::SURVEY_BOX_LINE, utils::envars::SURVEY_BOX_LABEL})
    {
        if (tree.object_data.contains(name))
        {
            old.push_back(name);
        }
    }
    tree.remove_objects(old);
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
    // By the names themselves: a project saved before new names were checked may hold "a, b",
    // which a text of names would split.
    std::vector<std::string> names;
    for (const auto& [name, dob] : tree.object_data)
    {
        names.push_back(name);
    }
    tree.remove_objects(names);
    tree.survey.reset();
}

namespace
{

// One read transaction for the whole of a load: a save by another program is seen whole or not
// at all. Ended (nothing to keep) when it goes.
class ReadTransaction
{
public:
    explicit ReadTransaction(utils::dbapi::Connection& connection)
        : connection_(connection)
        , began_(!connection.in_transaction())
    {
        if (began_)
        {
            connection_.execute("BEGIN");
        }
    }
    ~ReadTransaction()
    {
        if (began_)
        {
            try
            {
                connection_.rollback();
            }
            catch (const std::exception& e)
            {
                logger.warning("Cannot end the read of the project: {}", e.what());
            }
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    utils::dbapi::Connection& connection_;
    bool began_;
};

// Runs `load` of the stored object `name` of kind `kind`; what it throws comes back as a
// DatabaseError that names the object and the rows being read.
template <class Load>
void load_named(const ProjVault& store, const std::string& name, const std::string& kind,
                Load&& load)
{
    const std::string before = store.reading();
    try
    {
        load();
    }
    catch (const std::exception& e)
    {
        const auto* error = dynamic_cast<const Error*>(&e);
        const std::string reading =
            store.reading() != before ? " (reading " + store.reading() + ")" : std::string();
        throw DatabaseError("cannot load the " + kind + " '" + name + "' of project '" +
                            store.file().value_or("") + "'" + reading + ": " +
                            (error != nullptr ? error->kind() + std::string(": ") : "") + e.what() +
                            "; the file is damaged");
    }
}

} // namespace

LoadedProject load_objects(const std::shared_ptr<ProjVault>& store)
{
    LoadedProject loaded;
    ReadTransaction read(*store->connect);
    const auto kinds = store->load_geom_all();
    for (const auto& [name, kind] : kinds)
    {
        if (kind == "Survey" && !loaded.survey)
        {
            load_named(*store, name, kind,
                       [&]
                       {
                           auto survey = std::make_shared<gosurvey::survey::Survey>(name);
                           survey->load_from_sqlite(store, false);
                           survey->set_database(store, store->file());
                           loaded.survey = std::move(survey);
                       });
        }
    }
    for (const auto& [name, kind] : kinds)
    {
        if (kind == "Survey")
        {
            continue;
        }
        std::shared_ptr<DataObject> dob;
        try
        {
            dob = make_object(kind, name);
        }
        catch (const NotImplementedError& e)
        {
            throw DatabaseError("cannot load the object '" + name + "' of project '" +
                                store->file().value_or("") + "': its kind '" + kind +
                                "' in table geometry_type is none of this program's (" + e.what() +
                                "); the file is damaged or of another program");
        }
        load_named(*store, name, kind,
                   [&]
                   {
                       dob->set_survey(loaded.survey);
                       api::dataobject::load_from_file(*dob, store, false);
                       loaded.objects.push_back(std::move(dob));
                   });
    }
    try
    {
        loaded.viewer = ViewerRows{store->load_viewer_status(), store->load_viewer_items()};
    }
    catch (const TypeError&)
    {
        // A project saved without a viewer state.
    }
    catch (const std::exception& e)
    {
        loaded.viewer_unreadable = e.what();
    }
    return loaded;
}

void put_into_tree(LoadedProject loaded, const std::string& file, gui::objtree::ObjectTree& tree)
{
    clear_tree(tree);
    tree.survey = std::move(loaded.survey);
    const std::size_t count = loaded.objects.size();
    for (std::shared_ptr<DataObject>& dob : loaded.objects)
    {
        tree.add_object(std::move(dob));
    }
    logger.info("Opened project: {} ({} objects)", file, count);
}

void load_into_tree(const std::shared_ptr<ProjVault>& store, gui::objtree::ObjectTree& tree)
{
    // The old objects go before the new ones are read, so that both are never held at once.
    clear_tree(tree);
    put_into_tree(load_objects(store), store->file().value_or(""), tree);
}

void save_tree(gui::objtree::ObjectTree& tree, const std::shared_ptr<ProjVault>& store,
               const SaveProgress& progress, const AlsoSaved& also)
{
    if (tree.survey)
    {
        tree.survey->set_database(store, store->file());
    }
    api::projectsave::save_project(tree.object_data, tree.survey, store, progress, also);
}

namespace
{

// Appends values to a state text: numbers by their exact bits, texts with their length, so
// that no two different states give the same text.
class StateText
{
public:
    StateText& operator<<(const std::string& text)
    {
        out_ += std::to_string(text.size()) + ':' + text + ';';
        return *this;
    }
    StateText& operator<<(const char* text)
    {
        return *this << std::string(text);
    }
    StateText& operator<<(double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        out_ += std::to_string(bits) + ',';
        return *this;
    }
    StateText& operator<<(std::int64_t value)
    {
        out_ += std::to_string(value) + ',';
        return *this;
    }
    StateText& operator<<(bool value)
    {
        out_ += value ? "T," : "F,";
        return *this;
    }
    StateText& operator<<(Stamp stamp)
    {
        return *this << static_cast<std::int64_t>(stamp.time_since_epoch().count());
    }
    template <class Range>
    StateText& all(const Range& values)
    {
        *this << static_cast<std::int64_t>(std::size(values));
        for (const auto& v : values)
        {
            *this << v;
        }
        return *this;
    }
    std::string take()
    {
        return std::move(out_);
    }

private:
    std::string out_;
};

void add_styles(StateText& t, const DataObject& dob)
{
    if (const auto* point = dynamic_cast<const gopoint::point::Point*>(&dob))
    {
        const auto& a = point->atom_style;
        t << a.symbol << a.size << a.edge_width << a.coloring << a.opacity;
        t.all(a.face_color);
    }
    if (const auto* line = dynamic_cast<const goline::line::Line*>(&dob); line && line->line_style)
    {
        const auto& l = *line->line_style;
        t << l.width << l.opacity << l.closed;
        t.all(l.color);
    }
    const utils::plotting::SurfStyle* surf = nullptr;
    if (const auto* tsurf = dynamic_cast<const gotsurf::surface::Tsurface*>(&dob))
    {
        surf = &tsurf->surf_style;
    }
    if (const auto* gsurf = dynamic_cast<const gogsurf::surface::Gsurface*>(&dob))
    {
        surf = &gsurf->surf_style;
        const DictSidx& i = gsurf->dict_sidx;
        t.all(std::array<std::int64_t, 8>{i.IL_FRST, i.IL_LAST, i.IL_NCRT, i.IL_AMNT, i.XL_FRST,
                                          i.XL_LAST, i.XL_NCRT, i.XL_AMNT});
    }
    if (surf != nullptr)
    {
        t << surf->face_pure << surf->draw_edge << surf->draw_face;
        t.all(surf->face_color).all(surf->edge_color);
    }
    if (const auto* label = dynamic_cast<const golabel::label::Label*>(&dob))
    {
        const auto& s = label->text_style;
        t << s.font_size << s.angle << s.opacity;
        t.all(s.anchor).all(s.color);
    }
    if (const auto* cube = dynamic_cast<const gocube::cube::Cube*>(&dob))
    {
        const DictVidx& v = cube->dict_vidx;
        const DictVxyz& c = cube->dict_vxyz;
        const SectionNumber& n = cube->section_number;
        t.all(std::array<double, 12>{v.IL_FRST, v.IL_LAST, v.IL_NCRT, v.IL_AMNT, v.XL_FRST,
                                     v.XL_LAST, v.XL_NCRT, v.XL_AMNT, v.DP_FRST, v.DP_LAST,
                                     v.DP_NCRT, v.DP_AMNT});
        t.all(std::array<double, 12>{c.AXIS_ORX, c.AXIS_ORY, c.AXIS_ORZ, c.AXIS_DPX, c.AXIS_DPY,
                                     c.AXIS_DPZ, c.AXIS_XLX, c.AXIS_XLY, c.AXIS_XLZ, c.AXIS_ILX,
                                     c.AXIS_ILY, c.AXIS_ILZ});
        t << n.iline << n.xline << n.depth;
        // Arbitrary-line sections are the user's work as much as the cube's own rows.
        t << static_cast<std::int64_t>(cube->aline_sections.size());
        for (const CubeSection& section : cube->aline_sections)
        {
            t << section.type << section.name << section.line_grid.size();
            for (std::int64_t i = 0; i < section.line_grid.size(); ++i)
            {
                t << section.line_grid.value_at(i);
            }
        }
    }
}

} // namespace

std::string tree_state(const gui::objtree::ObjectTree& tree)
{
    StateText t;
    if (tree.survey)
    {
        t << tree.survey->name();
    }
    // A survey being set up has no geometry yet.
    const DictSgmt* geometry = nullptr;
    if (tree.survey)
    {
        try
        {
            geometry = &tree.survey->geometry();
        }
        catch (const KeyError&)
        {
        }
    }
    if (geometry != nullptr)
    {
        const DictSgmt& g = *geometry;
        t.all(std::array<double, 12>{
            static_cast<double>(g.P1_ILNO), static_cast<double>(g.P1_XLNO), g.P1_CRSX, g.P1_CRSY,
            static_cast<double>(g.P2_ILNO), static_cast<double>(g.P2_XLNO), g.P2_CRSX, g.P2_CRSY,
            static_cast<double>(g.P3_ILNO), static_cast<double>(g.P3_XLNO), g.P3_CRSX, g.P3_CRSY});
    }
    for (const auto& [name, dob] : tree.object_data)
    {
        // The address tells a removed object from one made again under its name.
        t << name << dob->geometry_type()
          << static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(dob.get()));
        // A line's segments follow from its connection flags whenever they are drawn, and
        // are never stored.
        const auto* point = dynamic_cast<const gopoint::point::Point*>(dob.get());
        const Block* derived =
            point != nullptr && point->vertexes.segment ? &*point->vertexes.segment : nullptr;
        dob->for_each_block(
            [&t, derived](Block& block)
            {
                if (&block != derived)
                {
                    t << block.LMT;
                }
            });
        for (auto it = dob->prop.begin(); it != dob->prop.end(); ++it)
        {
            const PropEntry& e = it.value();
            t << it.key() << e.arrayLMT << e.colorClip[0] << e.colorClip[1]
              << e.colorGradient.mode.value_or(std::string("\x01none"));
            for (const ColorTick& tick : e.colorGradient.ticks)
            {
                t << tick.value;
                t.all(tick.color);
            }
        }
        t << dob->current_property.value_or(std::string("\x01none"));
        add_styles(t, *dob);
    }
    for (const auto& [cube, numbers] : tree.cube_secno)
    {
        t << cube;
        for (const auto& [type, number] : numbers)
        {
            t << type << number;
        }
    }
    return t.take();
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
    // Written beside the target and put in its place once committed: a failure leaves the file
    // there as it was, and a project another program holds is refused, not removed.
    ReplacingFile file(path);
    write_database(file,
                   [&]
                   {
                       auto store = std::make_shared<ProjVault>(file.temp_path());
                       api::dataobject::save_to_object_file(dob, store);
                       store->connect->commit();
                       store->connect->close();
                   });
}

} // namespace tavik::app::project
