/*
 * Builds the main window and turns menu choices and submitted forms into changes of the object
 * tree. The constructor makes the menus in a fixed order, because the hub's entries are later
 * added to menus found by object name. A menu action runs its body through guarded, which shows a
 * failure in a dialog, while a form reports its input by a signal whose receiver runs under the
 * form's own guard. Imports end in hand_to_tree and surveys in project::adopt_survey, so the tree
 * is the state these paths share. Lambdas use the hub, the journal and the viewer only when
 * triggered, since these are created after some of the menus that refer to them.
 */
#include "tavik/app/window.h"

#include "tavik/api/dataobject.h"
#include "tavik/app/project.h"
#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/numtext.h"
#include "tavik/gocube/cube.h"
#include "tavik/gocube/factsheet.h"
#include "tavik/gosurvey/impt/geomingest.h"
#include "tavik/gosurvey/impt/layoutload.h"
#include "tavik/gosurvey/impt/rosterload.h"
#include "tavik/gosurvey/new/twoframe.h"
#include "tavik/gosurvey/survey.h"
#include "tavik/gocube/impt/voxet.h"
#include "tavik/goline/impt/polyinput.h"
#include "tavik/goline/line.h"
#include "tavik/gopoint/impt/arraytext.h"
#include "tavik/gopoint/impt/commasep.h"
#include "tavik/gopoint/impt/ptsinput.h"
#include "tavik/gopoint/point.h"
#include "tavik/gotsurf/impt/trisinput.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/dialogs/storeas.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gui/slotguard.h"
#include "tavik/importers/loaders.h"
#include "tavik/utils/logger.h"
#include "tavik/plugins/taskjournal.h"
#include "tavik/utils/projvault.h"
#include "tavik/utils/sprigs.h"
#include "tavik/widgets/scenepane.h"
#include "tavik/widgets/formkit.h"
#include "tavik/widgets/list2table.h"
#include "tavik/widgets/projects/projsetup.h"

#include <QAction>
#include <QCloseEvent>
#include <QTimer>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QTableWidget>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace tavik::app::window
{

using config::base::_;
using utils::logger::logger;

namespace
{

std::string text(const QString& s)
{
    return s.toStdString();
}

// The table with its reals shown to the hundredth, as map coordinates and lengths in metres
// are read elsewhere ("35500.00", never "35499.9998887"); the cells keep their values.
std::unique_ptr<widgets::list2table::TableWindow>
in_hundredths(std::unique_ptr<widgets::list2table::TableWindow> table)
{
    // Rows and columns of the data match those of the widget, so one pair of indices serves both.
    // Cells that hold no real, or have no item, keep their text; 35499.9998887 becomes 35500.00.
    const std::vector<widgets::list2table::Row>& rows = table->rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
    {
        for (std::size_t c = 0; c < rows[r].size(); ++c)
        {
            const auto* real = std::get_if<double>(&rows[r][c]);
            QTableWidgetItem* item = table->table()->item(static_cast<int>(r), static_cast<int>(c));
            if (real != nullptr && item != nullptr)
            {
                item->setText(QString::fromStdString(format_fixed(*real, 2)));
            }
        }
    }
    return table;
}

} // namespace

// The order matters: the menus come first, as build_hub_menus throws when a menu it needs is
// missing, and the tree's state is recorded once everything that might touch the tree at startup
// has run.
AppWindow::AppWindow(QWidget* parent)
    : MainWindow(parent)
{
    setObjectName("tavik_main_window");
    resize(1280, 860);
    // Object names are shown whole: the tree's column follows its longest name and the tree
    // scrolls sideways when the dock is narrower.
    treebase->header()->setStretchLastSection(false);
    treebase->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    build_file_menu();
    build_survey_menu();
    // These menus start out empty; build_hub_menus finds them by object name and fills them.
    for (const auto& [name, title] :
         std::vector<std::pair<const char*, QString>>{{"menu_point", _("&Point")},
                                                      {"menu_line", _("&Line")},
                                                      {"menu_surface", _("S&urface")}})
    {
        menuBar()->addMenu(title)->setObjectName(name);
    }
    build_cube_menu();
    menuBar()->addMenu(_("&Object"))->setObjectName("menu_object");
    build_view_menu();
    build_viewer();
    build_hub_menus();
    auto* journal = new plugins::taskjournal::TaskJournal(this);
    journal->register_plugin();
    journal_ = journal;
    // The state of the tree at this point is taken as the saved one, before the title is first
    // shown.
    saved_state_ = project::tree_state(*treebase);
    show_title();
    // Edits reach the tree from forms, the hub's workers and style editors alike, many without a
    // signal: the title follows the tree's state as it is, looked at a few times a second.
    auto* title_timer = new QTimer(this);
    connect(title_timer, &QTimer::timeout, this,
            [this]
            {
                // The plain guard is used and not guarded: a failure that lasts would otherwise
                // open a new dialog at each tick.
                gui::slotguard::slot_guard("title",
                                           [&]
                                           {
                                               show_title();
                                           });
            });
    title_timer->start(300);
}

QAction* AppWindow::action(const QString& name) const
{
    // Searches all descendants of the window, menus included, and gives null when no action has
    // that object name. Names therefore have to be unique across the menus.
    return findChild<QAction*>(name);
}

// The name serves twice: as the object name by which action() finds the entry, and as the place
// given to the guard when the body fails. The action is returned so that the caller can add a
// shortcut.
QAction* AppWindow::add_action(QMenu* menu, const QString& name, const QString& label,
                               const std::function<void()>& body)
{
    QAction* a = menu->addAction(label);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this,
            [this, name, body]
            {
                // The body is captured by value, since the action lives on after add_action
                // returns.
                guarded(text(name), body);
            });
    return a;
}

// Runs a body under slot_guard and then tells the user about a failure. The message is noted
// inside and the exception thrown on, so slot_guard still handles it as it would any other; the
// dialog opens only after the guard has returned.
void AppWindow::guarded(const std::string& where, const std::function<void()>& body)
{
    std::string failure;
    gui::slotguard::slot_guard(where,
                               [&]
                               {
                                   try
                                   {
                                       body();
                                   }
                                   catch (const std::exception& e)
                                   {
                                       failure = e.what();
                                       throw;
                                   }
                               });
    // An exception not derived from std::exception leaves the text empty, so no dialog appears for
    // it.
    if (!failure.empty())
    {
        gui::dialogs::provider().critical(this, _("Error"), QString::fromStdString(failure));
    }
}

AppWindow::~AppWindow()
{
    // The visuals and the hub, which was built on the tree, are released here while the window's
    // base part is still whole; the base destructors delete the child widgets later.
    shown_.clear();
    hub_.reset();
}

void AppWindow::build_file_menu()
{
    QMenu* file = menuBar()->addMenu(_("&File"));
    file->setObjectName("menu_file");
    add_action(file, "file_new", _("New project..."),
               [this]
               {
                   // New and Open would replace the project at hand, so they go on only when
                   // settle_unsaved_changes returns true. The other entries need no such question.
                   if (settle_unsaved_changes())
                   {
                       ask_new_project();
                   }
               })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    add_action(file, "file_open", _("Open project..."),
               [this]
               {
                   if (settle_unsaved_changes())
                   {
                       ask_open_project();
                   }
               })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    QAction* save = add_action(file, "file_save", _("Save project"),
                               [this]
                               {
                                   // A project that has never been given a file has nowhere to be
                                   // saved to, so the first save asks for one.
                                   if (project_file_.empty())
                                   {
                                       ask_save_project_as();
                                   }
                                   else
                                   {
                                       save_project();
                                   }
                               });
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    add_action(file, "file_save_as", _("Save project as..."),
               [this]
               {
                   ask_save_project_as();
               })
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    add_action(file, "file_settings", _("Project settings..."),
               [this]
               {
                   open_settings();
               });
    add_action(file, "file_save_object", _("Save object..."),
               [this]
               {
                   open_save_object();
               });
    file->addSeparator();
    QMenu* imports = file->addMenu(_("Import"));
    imports->setObjectName("menu_import");
    // Each import entry pairs a form with the method that receives its input. The form's sig_start
    // must carry the arguments of that method in the same order.
    add_action(imports, "import_vset", _("Gocad VSet..."),
               [this]
               {
                   open_import_form<gopoint::impt::ptsinput::Dialog>(&AppWindow::import_vset);
               });
    add_action(imports, "import_tsurf", _("Gocad TSurf..."),
               [this]
               {
                   open_import_form<gotsurf::impt::trisinput::Dialog>(&AppWindow::import_tsurf);
               });
    add_action(imports, "import_voxet", _("Gocad Voxet..."),
               [this]
               {
                   open_import_form<gocube::impt::voxet::Dialog>(&AppWindow::import_voxet);
               });
    add_action(imports, "import_pline", _("Gocad PLine..."),
               [this]
               {
                   open_import_form<goline::impt::polyinput::Dialog>(&AppWindow::import_pline);
               });
    add_action(imports, "import_delimited", _("Delimited text..."),
               [this]
               {
                   open_import_form<gopoint::impt::arraytext::Dialog>(&AppWindow::import_delimited);
               });
    add_action(imports, "import_csv", _("CSV..."),
               [this]
               {
                   open_import_form<gopoint::impt::commasep::Dialog>(&AppWindow::import_csv);
               });
    file->addSeparator();
    QAction* quit = add_action(file, "file_exit", _("Exit"),
                               [this]
                               {
                                   // close() sends a close event, so leaving by the menu takes the
                                   // same path as the window's close button.
                                   close();
                               });
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
}

// Opens the settings without blocking the window. The form deletes itself when closed, so no
// pointer to it is kept, and a new form is made for each call.
void AppWindow::open_settings()
{
    using widgets::projects::projsetup::ProjectConfig;
    auto* form = new ProjectConfig(treebase);
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &ProjectConfig::sigWorkDirChanged, this,
            [this, form](const QString& dir)
            {
                // The form can be captured as a bare pointer because it is also the sender: its
                // connections end when it is deleted.
                widgets::formkit::receive_guarded(form, "project settings",
                                                  [&]
                                                  {
                                                      set_workdir(dir);
                                                  });
            });
    form->show();
}

// The form only gathers the object's name and the file; the writing happens in save_object when
// the form signals, so an error there is reported through the form that started it.
void AppWindow::open_save_object()
{
    auto* form = new dialogs::storeas::Dialog(treebase);
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &dialogs::storeas::Dialog::sig_start, this,
            [this, form](const QString& name, const QString& fn)
            {
                widgets::formkit::receive_guarded(form, "save object",
                                                  [&]
                                                  {
                                                      save_object(text(name), text(fn));
                                                  });
            });
    form->show();
}

void AppWindow::build_survey_menu()
{
    QMenu* survey = menuBar()->addMenu(_("&Survey"));
    survey->setObjectName("menu_survey");
    add_action(survey, "survey_new", _("New from two coordinate systems..."),
               [this]
               {
                   using gosurvey::new_::twoframe::Dialog;
                   auto* form = new Dialog(treebase);
                   form->setAttribute(Qt::WA_DeleteOnClose);
                   // The signal's arguments are passed on unchanged to new_survey, so the order of
                   // its parameters is fixed by the form's signal. Most of them are plain numbers,
                   // and a swapped pair would still compile.
                   connect(form, &Dialog::sig_start, this,
                           [this, form](const auto&... args)
                           {
                               widgets::formkit::receive_guarded(form, "new survey",
                                                                 [&]
                                                                 {
                                                                     new_survey(args...);
                                                                 });
                           });
                   form->show();
               });
    add_action(survey, "survey_import_veskdb", _("Import VESKDB..."),
               [this]
               {
                   // Both import entries share one routine and differ only in the form and the
                   // loader handed to it.
                   open_survey_import<gosurvey::impt::rosterload::Dialog>(
                       &gosurvey::impt::geomingest::load_survey_veskdb);
               });
    add_action(survey, "survey_import_sgmt", _("Import sgmt..."),
               [this]
               {
                   open_survey_import<gosurvey::impt::layoutload::Dialog>(
                       &gosurvey::impt::geomingest::load_survey_sgmt);
               });
}

// Opens a form of the given type and, when it signals, loads a survey and hands it to the project.
// The loader must accept a file name and an optional survey name and return what adopt_survey
// takes; the form's signal must carry the file first and the name second.
template <class Form, class Loader>
void AppWindow::open_survey_import(Loader loader)
{
    auto* form = new Form(treebase);
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &Form::sig_start, this,
            [this, form, loader](const QString& fn, const QString& name)
            {
                widgets::formkit::receive_guarded(form, "import survey",
                                                  [&]
                                                  {
                                                      // An empty name row names the survey after
                                                      // its file.
                                                      const QString trimmed = name.trimmed();
                                                      std::optional<std::string> named;
                                                      // A name made up of blanks only counts as empty as
                                                      // well, because the test is made on the trimmed
                                                      // text.
                                                      if (!trimmed.isEmpty())
                                                      {
                                                          named = text(trimmed);
                                                      }
                                                      project::adopt_survey(
                                                          *treebase, loader(text(fn), named));
                                                  });
            });
    form->show();
}

// Builds a survey from three corner points that share one origin. With inlines 100 to 200 and
// crosslines 300 to 400, the origin is (100, 300), the inline's end is (100, 400) and the
// crossline's end is (200, 300): along an inline the crossline number runs, and the other way
// round.
void AppWindow::new_survey(const QString& name, double xOrigin, double yOrigin, double xInlineEnd,
                           double yInlineEnd, double xCrosslineEnd, double yCrosslineEnd, int ilMin,
                           int ilMax, int xlMin, int xlMax)
{
    const std::string survey_name = text(name.trimmed());
    // Checked before anything is built, so a form sent with a blank name leaves the tree
    // untouched.
    if (survey_name.empty())
    {
        throw ValueError("a new survey needs a name");
    }
    DictSgmt g;
    g.P1_ILNO = ilMin, g.P1_XLNO = xlMin, g.P1_CRSX = xOrigin, g.P1_CRSY = yOrigin;
    g.P2_ILNO = ilMin, g.P2_XLNO = xlMax, g.P2_CRSX = xInlineEnd, g.P2_CRSY = yInlineEnd;
    g.P3_ILNO = ilMax, g.P3_XLNO = xlMin, g.P3_CRSX = xCrosslineEnd, g.P3_CRSY = yCrosslineEnd;
    auto survey = std::make_shared<gosurvey::survey::Survey>(survey_name);
    // The geometry has to be set before initialize is called, and the survey reaches the project
    // only after both have gone through.
    survey->set_geometry(g);
    survey->initialize();
    project::adopt_survey(*treebase, std::move(survey));
}

void AppWindow::build_cube_menu()
{
    QMenu* cube = menuBar()->addMenu(_("&Cube"));
    cube->setObjectName("menu_cube");
    add_action(cube, "cube_section_player", _("Section player..."),
               [this]
               {
                   // hub_ is still null while the menu is being built; the lambda reads it when
                   // the entry is chosen.
                   hub_->open_slabreel();
               });
    // Left empty on purpose here, with an object name under which the hub's entries can find it.
    cube->addMenu(_("Export"))->setObjectName("menu_cube_export");
    QMenu* tables = cube->addMenu(_("Information"));
    tables->setObjectName("menu_cube_information");
    add_action(tables, "cube_table_index", _("Physical index"),
               [this]
               {
                   show_table(gocube::factsheet::dict_vidx_table(chosen_cube()->dict_vidx));
               });
    add_action(tables, "cube_table_corners", _("Corner coordinates"),
               [this]
               {
                   // Only the corner table is rounded for display, as it holds coordinates; the
                   // others are shown as the factsheet made them.
                   show_table(
                       in_hundredths(gocube::factsheet::dict_vxyz_table(chosen_cube()->dict_vxyz)));
               });
    add_action(tables, "cube_table_survey", _("Survey geometry"),
               [this]
               {
                   // A project can be without a survey. The throw becomes a message to the user
                   // through the action's guard, as do the other throws in this menu.
                   if (!treebase->survey)
                   {
                       throw ValueError("the project has no survey");
                   }
                   show_table(gocube::factsheet::dict_sgmt_table(treebase->survey->geometry()));
               });
    add_action(tables, "cube_table_parms", _("Binary cube parameters"),
               [this]
               {
                   const auto chosen = chosen_cube();
                   // The parameters are optional, and a cube that lacks them gets a message naming
                   // it instead of an empty table.
                   if (!chosen->dict_parm)
                   {
                       throw ValueError("cube '" + chosen->name +
                                        "' was not loaded from a binary cube file");
                   }
                   show_table(gocube::factsheet::dict_parm_table(*chosen->dict_parm));
               });
}

// Asks the tree for an object of the kind Cube and never returns null: a missing choice or an
// object of another type ends in the same message. Callers can therefore use the result without a
// test.
std::shared_ptr<gocube::cube::Cube> AppWindow::chosen_cube()
{
    auto cube = std::dynamic_pointer_cast<gocube::cube::Cube>(
        treebase->grab_object(std::vector<std::string>{"Cube"}));
    if (!cube)
    {
        throw ValueError("choose a cube in the object tree first");
    }
    return cube;
}

namespace
{

// The size of a table window that shows every cell of its table without scrolling.
QSize size_for_contents(const widgets::list2table::TableWindow& window)
{
    QTableWidget* t = window.table();
    // The columns and rows are fitted to their contents first, because the sums below read the
    // resulting sizes.
    t->resizeColumnsToContents();
    t->resizeRowsToContents();
    int width =
        2 * t->frameWidth() + (t->verticalHeader()->isVisible() ? t->verticalHeader()->width() : 0);
    for (int c = 0; c < t->columnCount(); ++c)
    {
        width += t->columnWidth(c);
    }
    int height = 2 * t->frameWidth() + t->horizontalHeader()->sizeHint().height();
    for (int r = 0; r < t->rowCount(); ++r)
    {
        height += t->rowHeight(r);
    }
    const QMargins m = window.layout() != nullptr ? window.layout()->contentsMargins() : QMargins();
    // The window's margins are added to the table's size, with two spare pixels each way. For a
    // frame of 1, a row header of 30, two columns of 80 and side margins of 9, the width is 2 + 30
    // + 160 + 18 + 2 = 212.
    return {width + m.left() + m.right() + 2, height + m.top() + m.bottom() + 2};
}

// Places `window` over the middle of `over`, wholly inside the screen's free area (the area of
// the screen `over` is on), shrunk to that area where it is larger.
void place_on_screen(QWidget& window, const QWidget& over)
{
    const QScreen* screen =
        over.screen() != nullptr ? over.screen() : QGuiApplication::primaryScreen();
    // Without a screen there is no area to fit into, and the window keeps the place and size it
    // has.
    if (screen == nullptr)
    {
        return;
    }
    const QRect area = screen->availableGeometry();
    // Cutting the size down first also keeps the clamps below valid, as their upper limit then
    // cannot fall under the lower one.
    QRect frame(QPoint(), window.size().boundedTo(area.size()));
    // A main window that is not on display has no useful middle, so the screen's own is taken.
    frame.moveCenter(over.isVisible() ? over.frameGeometry().center() : area.center());
    // QRect's right() is left + width - 1, hence the + 1. On an area from 0 to 1919, a window 400
    // wide may start at 1520 at most, and one 1920 wide only at 0.
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
    window.setGeometry(frame);
}

} // namespace

void AppWindow::show_table(std::unique_ptr<widgets::list2table::TableWindow> table)
{
    // The window becomes a child window of the main window, so that it goes with it.
    auto* window = table.release();
    // Ownership passes from the released pointer to the parent. The window flag is needed because
    // a child widget without it would be drawn inside the main window; setParent also hides the
    // widget, so show comes last.
    window->setParent(this, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Sized before it is placed, since place_on_screen starts from the window's current size.
    window->resize(size_for_contents(*window));
    place_on_screen(*window, *this);
    window->show();
}

void AppWindow::build_view_menu()
{
    QMenu* view = menuBar()->addMenu(_("&View"));
    view->setObjectName("menu_view");
    add_action(view, "view_ray_casting", _("Ray casting..."),
               [this]
               {
                   hub_->open_beampick();
               });
    add_action(view, "view_export_canvas", _("Export canvas..."),
               [this]
               {
                   // No viewer may be current, in which case the user gets a message instead of a
                   // call through a null pointer.
                   if (current_viewer.isNull())
                   {
                       throw ValueError("no viewer to export");
                   }
                   current_viewer->snapshot();
               });
    add_action(view, "view_process_log", _("Process log"),
               [this]
               {
                   // The journal sits inside a dock, and it is the dock that may be closed or
                   // hidden behind another tab: show brings it back and raise puts it in front. If
                   // the parent is no dock, nothing happens.
                   if (auto* dock = qobject_cast<QDockWidget*>(journal_->parentWidget()))
                   {
                       dock->show();
                       dock->raise();
                   }
               });
    // The entries that steer the 3-D viewer are appended after a separator.
    add_view_entries(view);
}

void AppWindow::set_workdir(const QString& dir)
{
    // The working directory belongs to the whole process, so relative paths used anywhere in it
    // resolve against the new directory from here on. On failure the old one stays in force and
    // the throw reaches the settings form.
    if (!QDir::setCurrent(dir))
    {
        throw OSError("cannot change the working directory to '" + text(dir) + "'");
    }
    logger.info("Working directory: {}", text(dir));
}

// Opens an import form whose sig_start is passed on to a method of this window. The generic lambda
// takes whatever the signal carries, so a form and a receiver that do not match fail to compile.
// The template is defined in this source file and can be used only from it.
template <class Form, class Receiver>
void AppWindow::open_import_form(Receiver receiver)
{
    auto* form = new Form(this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &Form::sig_start, this,
            [this, form, receiver](const auto&... args)
            {
                // A failed import keeps its form open with what was typed, as any form does.
                widgets::formkit::receive_guarded(form, "import",
                                                  [&]
                                                  {
                                                      (this->*receiver)(args...);
                                                  });
            });
    form->show();
}

namespace
{

// The common end of the imports: the object gets the tree's survey and then goes into the tree.
// The survey is set first, so that the object already has it when the tree takes it in.
void hand_to_tree(gui::objtree::ObjectTree& tree, std::shared_ptr<api::dataobject::DataObject> dob,
                  const QString& fn)
{
    dob->set_survey(tree.survey);
    // Copied before the move below, after which dob is empty and the name could not be read for
    // the log.
    const std::string name = dob->name;
    // The tree may decline the object; then nothing is logged as imported.
    if (tree.add_item(std::move(dob)))
    {
        logger.info("Imported {} from {}", name, text(fn));
    }
}

} // namespace

// Only converts the form's strings and passes them on. The loader interprets the columns, and
// whatever it throws leaves the tree unchanged, because hand_to_tree is not reached.
void AppWindow::import_vset(const QString& fn, const QString& columns, const QString& object_name)
{
    hand_to_tree(*treebase,
                 importers::loaders::import_vset(text(fn), text(columns), text(object_name)), fn);
}

void AppWindow::import_tsurf(const QString& fn, const QString& columns, const QString& object_name)
{
    hand_to_tree(*treebase,
                 importers::loaders::import_tsurf(text(fn), text(columns), text(object_name)), fn);
}

// Takes property names where the point, surface and line imports take columns. The types are the
// same, so only the pairing in the import menu keeps the meanings apart.
void AppWindow::import_voxet(const QString& fn, const QString& prop_names,
                             const QString& object_name)
{
    hand_to_tree(*treebase,
                 importers::loaders::import_voxet(text(fn), text(prop_names), text(object_name)),
                 fn);
}

void AppWindow::import_pline(const QString& fn, const QString& columns, const QString& object_name)
{
    hand_to_tree(*treebase,
                 importers::loaders::import_pline(text(fn), text(columns), text(object_name)), fn);
}

// All five parameters are strings, so the compiler would not notice two of them swapped; their
// order has to agree both with the form's signal and with the loader.
void AppWindow::import_delimited(const QString& fn, const QString& comment,
                                 const QString& delimiter, const QString& column_names,
                                 const QString& object_name)
{
    hand_to_tree(*treebase,
                 importers::loaders::import_delimited(text(fn), text(comment), text(delimiter),
                                                      text(column_names), text(object_name)),
                 fn);
}

// Unlike the other text imports, this one asks for no columns: the loader gets just the file and
// the object's name.
void AppWindow::import_csv(const QString& fn, const QString& object_name)
{
    hand_to_tree(*treebase, importers::loaders::import_csv(text(fn), text(object_name)), fn);
}

} // namespace tavik::app::window
