// The hub end to end on a small synthetic project: each cube and surface command is opened from
// the hub, filled in and run like a user would, its new object or property is found in the tree,
// and after the project is saved and reopened, in the project file.
#include "../host/dob_fixture.h"
#include "hub_fixture.h"

#include "tavik/api/dataobject.h"
#include "tavik/api/projectsave.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/gocube/expt/javaseis.h"
#include "tavik/gocube/expt/segy.h"
#include "tavik/gocube/new/volbuild.h"
#include "tavik/gocube/slabreel.h"
#include "tavik/gocube/tool/layerclip.h"
#include "tavik/gocube/tool/layerfill.h"
#include "tavik/gogsurf/new/trigrid.h"
#include "tavik/gogsurf/tool/gridslope.h"
#include "tavik/gui/dialogs.h"
#include "tavik/utils/logger.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/goline/line.h"
#include "tavik/plotting/surface_visual.h"
#include "tavik/utils/worker_thread.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using dialogs::hostforms::HostForm;
using test::HubWorld;

// Drives hub commands in a real window and checks their results twice: in the tree, then in
// objects read back from a saved project. run() serves the commands that open a HostForm and
// apply_form() those with a form class of their own; both wait for the workers, so a command's
// result is there when the next one needs it.
class HubEndToEnd : public test::StoreTest
{
protected:
    // Opens a command, fills its form with `fill` and presses OK.
    void run(const std::function<void()>& opener, const std::function<void(HostForm&)>& fill)
    {
        // Forms of earlier commands may still be in the tree, so the new one is recognised by the
        // count growing by one and taken from the end of the list.
        const auto before = w.tree->findChildren<HostForm*>().size();
        opener();
        const auto forms = w.tree->findChildren<HostForm*>();
        ASSERT_EQ(forms.size(), before + 1);
        HostForm& form = *forms.back();
        ASSERT_TRUE(form.isVisible());
        fill(form);
        for (QPushButton* b : form.findChildren<QPushButton*>())
        {
            if (b->text() == "OK")
            {
                // A real click goes through the button's own signal, so the wiring of the form to
                // the hub is tested too.
                QTest::mouseClick(b, Qt::LeftButton);
            }
        }
        for (auto& t : w.hub->workerThreads)
        {
            // The command may still be computing in a worker thread. Once the workers are done,
            // processEvents() below runs what they queued for this thread; without it the tree
            // could still lack the result.
            t->wait();
        }
        QCoreApplication::processEvents();
    }

    // Fills the range edits of the CubeFrame in row `row`, in the order first, last, step for
    // inlines, crosslines and depth. At most nine values fit; with six, the depth edits stay as
    // they are, which is how a surface grid is entered.
    static void frame(HostForm& form, std::size_t row, const std::vector<const char*>& values)
    {
        auto* f = qobject_cast<widgets::formkit::CubeFrame*>(form.row(row));
        QLineEdit* edits[] = {f->le_il_frst, f->le_il_last, f->le_il_ncrt,
                              f->le_xl_frst, f->le_xl_last, f->le_xl_ncrt,
                              f->le_dp_frst, f->le_dp_last, f->le_dp_ncrt};
        for (std::size_t k = 0; k < values.size(); ++k)
        {
            edits[k]->setText(values[k]);
        }
    }

    // Saves the project (every object of the tree and the survey) as the application does, then
    // reads each object back by its kind.
    std::map<std::string, std::shared_ptr<api::dataobject::DataObject>> save_and_reopen()
    {
        {
            // This vault is closed and released before the file is opened again, so what is read
            // below comes from the file and not from the saving connection.
            auto vault = open("project.db", false);
            api::projectsave::save_project(w.tree->object_data, w.tree->survey, vault);
            vault->connect->close();
        }
        auto reopened = open("project.db", false);
        std::map<std::string, std::shared_ptr<api::dataobject::DataObject>> back;
        // The tree supplies the names and the file the kinds, so an object that was not saved
        // shows up here.
        for (const auto& [name, dob] : w.tree->object_data)
        {
            const std::string kind = reopened->load_geom(name);
            std::shared_ptr<api::dataobject::DataObject> fresh;
            if (kind == "Cube")
            {
                fresh = std::make_shared<gocube::cube::Cube>(name);
            }
            else if (kind == "Gsurface")
            {
                fresh = std::make_shared<gogsurf::surface::Gsurface>(name);
            }
            else if (kind == "Tsurface")
            {
                fresh = std::make_shared<gotsurf::surface::Tsurface>(name);
            }
            else if (kind == "Line")
            {
                fresh = std::make_shared<goline::line::Line>(name);
            }
            else
            {
                // Every kind not named above is read as a Point; a test that puts another kind
                // into the tree needs a branch of its own.
                fresh = std::make_shared<gopoint::point::Point>(name);
            }
            // The object starts with nothing but its name, so whatever the tests find in it was
            // loaded.
            api::dataobject::load_from_file(*fresh, reopened, false);
            back[name] = fresh;
        }
        return back;
    }

    // Opens a system form with `opener`, fills it with `fill` and applies it once.
    template <class Form>
    void apply_form(const std::function<void()>& opener, const std::function<void(Form&)>& fill)
    {
        // Counts forms of this class alone, so open forms of other commands do not matter.
        const auto before = w.tree->findChildren<Form*>().size();
        opener();
        const auto forms = w.tree->findChildren<Form*>();
        ASSERT_EQ(forms.size(), before + 1);
        Form& form = *forms.back();
        ASSERT_TRUE(form.isVisible());
        fill(form);
        // Calls apply() directly instead of clicking a button, so `Form` must have it public and
        // `fill` must have set all it reads.
        form.apply();
        for (auto& t : w.hub->workerThreads)
        {
            t->wait();
        }
        QCoreApplication::processEvents();
    }

    HubWorld w;
};

TEST_F(HubEndToEnd, CubeAndSurfaceCommandsReachTheTreeAndTheProjectFile)
{
    w.tree->survey = test::make_survey();
    // Inlines 100 to 103, crosslines 200 to 203 and depths 0 to 16 in steps of 4. The ranges typed
    // below refer to these numbers.
    w.tree->add_object(test::make_isum_cube("cube", 4, 4, 5, "amp"));
    auto pts = test::make_points("pts");
    pts->survey = w.tree->survey;
    w.tree->add_object(pts);
    auto line = std::make_shared<goline::line::Line>("L");
    // The cube's map sides are (4 - 1) × 10 = 30 long, so this line runs along its diagonal from
    // corner to corner.
    line->set_vertexes(NdArray::from_values(std::vector<double>{0, 0, 0, 30, 30, 0}, {2, 3}));
    // make_connect() and make_segment() take no arguments and work from what the line holds, so
    // the vertexes are set first.
    line->set_connect(line->make_connect());
    line->set_segment(line->make_segment());
    w.tree->add_object(line);

    // Inlines 101 to 103 by 1 are 3, crosslines 200 to 202 by 2 are 2, and depths 0 to 8 by 4 are
    // 3: the shape (3, 2, 3) expected from the file.
    run(
        [&]
        {
            w.hub->cube_extract_subcube();
        },
        [](HostForm& f)
        {
            f.edit(0)->setText("cube");
            f.edit(1)->setText("sub");
            frame(f, 2, {"101", "103", "1", "200", "202", "2", "0", "8", "4"});
        });
    // The surface made here is the input of the two tsurf commands further down, so this one has
    // to come before them.
    run(
        [&]
        {
            w.hub->tsurf_new_from_point();
        },
        [](HostForm& f)
        {
            f.edit(0)->setText("pts");
            f.edit(1)->setText("ts");
        });
    run(
        [&]
        {
            // Inlines 100 to 110 and crosslines 200 to 210, both by 5, give a grid of 3 × 3 nodes.
            w.hub->gsurf_new_from_point();
        },
        [](HostForm& f)
        {
            f.edit(0)->setText("pts");
            f.edit(1)->setText("gp");
            frame(f, 2, {"100", "110", "5", "200", "210", "5"});
        });
    auto ts = std::dynamic_pointer_cast<gotsurf::surface::Tsurface>(w.tree->object("ts"));
    ASSERT_TRUE(ts);
    // Gives the surface a visual as if a viewer showed it, so the commands that follow run on a
    // surface that has something on display.
    ts->vs3d.insert({"viewer", plotting::surface_visual::SurfaceVisual::of_tsurf(*ts)});
    run(
        [&]
        {
            w.hub->tsurf_gridslope();
        },
        [](HostForm& f)
        {
            f.edit(0)->setText("ts");
        });
    run(
        [&]
        {
            w.hub->open_face_change();
        },
        [](HostForm& f)
        {
            f.edit(0)->setText("ts");
        });
    run(
        [&]
        {
            w.hub->cube_cut_aline_section();
        },
        [](HostForm& f)
        {
            f.edit(0)->setText("cube");
            f.edit(1)->setText("L");
            f.edit(2)->setText("diag");
        });
    // The two exports write into the test's own folder. Their checks look for the files that
    // appear beside the typed names, cube.seis and cube_amp@@.
    run(
        [&]
        {
            w.hub->cube_export_parms();
        },
        [&](HostForm& f)
        {
            f.edit(0)->setText("cube");
            f.edit(1)->setText("amp");
            f.edit(2)->setText(QString::fromStdString((dir_ / "cube.parm").string()));
        });
    run(
        [&]
        {
            w.hub->cube_export_voxet();
        },
        [&](HostForm& f)
        {
            f.edit(0)->setText("cube");
            f.edit(1)->setText("amp");
            f.edit(2)->setText(QString::fromStdString((dir_ / "cube.vo").string()));
        });

    // In the tree.
    for (const char* name : {"sub", "ts", "gp"})
    {
        EXPECT_EQ(w.tree->object_data.count(name), 1U) << name;
    }
    EXPECT_EQ(ts->prop.count("Normalz"), 1U);
    // The section is kept in the tree's list for its cube, under the typed name with "aline_" in
    // front, and not among the objects.
    EXPECT_EQ(w.tree->cube_sections.at("cube").at(0).name, "aline_diag");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "cube.seis"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "cube_amp@@"));

    // In the file.
    auto back = save_and_reopen();
    EXPECT_EQ(back.at("sub")->prop.at("amp").array("array3d").shape(), (Shape{3, 2, 3}));
    EXPECT_EQ(back.at("gp")->prop.at("amp").array("array2d").shape(), (Shape{3, 3}));
    const auto ts_back = std::dynamic_pointer_cast<gotsurf::surface::Tsurface>(back.at("ts"));
    // One value for each of the 9 points the surface was made from.
    EXPECT_EQ(ts_back->prop.at("Normalx").array("array1d").shape(), (Shape{9}));
    // Compared with the surface in memory, not with fixed indices, so it holds for whatever
    // triangles the commands left.
    EXPECT_EQ(ts_back->triangles.ijk.array, ts->triangles.ijk.array);
}

TEST_F(HubEndToEnd, SystemFormCommandsReachTheTreeAndTheProjectFile)
{
    namespace fk = widgets::formkit;
    w.tree->survey = test::make_survey();
    auto cube = test::make_isum_cube("cube", 4, 4, 5, "amp");
    // Makes a property of the cube current before any command uses the cube.
    cube->set_current_property();
    w.tree->add_object(cube);
    w.tree->add_object(test::make_flat_gsurf("top", 4, 4, 5, "P", 1));
    w.tree->add_object(test::make_flat_gsurf("base", 4, 4, 12, "P", 3));
    auto pts = test::make_points("pts");
    w.tree->add_object(pts);
    // Calls the worker function directly, without a form or thread: "ts" is only needed as input
    // for the trigrid command.
    w.hub->tsurf_new_from_point_worker("pts", "ts");

    apply_form<gocube::tool::layerfill::Dialog>(
        [&]
        {
            w.hub->cube_create_layerfill();
        },
        [](auto& f)
        {
            f.grabob->lineedit->edit->setText("cube");
            // Typed with the deeper surface first. The trace expected below still has the value of
            // "top" above and that of "base" beneath, so the order of typing must not matter.
            f.gsurfs->edit->setText("base, top");
            f.gsurfProps->edit->setText("P");
            f.nthread->edit->setText("2");
        });
    apply_form<gocube::tool::layerclip::Dialog>(
        [&]
        {
            w.hub->cube_create_layerclip();
        },
        [](auto& f)
        {
            f.grabCube->lineedit->edit->setText("cube");
            f.grabGsurf->lineedit->edit->setText("top");
            f.cubeProp->edit->setText("mask");
            f.nthread->edit->setText("1");
        });
    apply_form<gocube::new_::volbuild::Dialog>(
        [&]
        {
            w.hub->cube_new_volbuild();
        },
        [](auto& f)
        {
            f.cube->edit->setText("made");
            f.property->edit->setText("v");
            // 3 inlines, 2 crosslines and 3 depths (0, 4, 8), hence the shape (3, 2, 3) checked in
            // the file.
            const char* values[] = {"1", "3", "1", "10", "11", "1", "0", "8", "4"};
            QLineEdit* edits[] = {f.frame->le_il_frst, f.frame->le_il_last, f.frame->le_il_ncrt,
                                  f.frame->le_xl_frst, f.frame->le_xl_last, f.frame->le_xl_ncrt,
                                  f.frame->le_dp_frst, f.frame->le_dp_last, f.frame->le_dp_ncrt};
            for (std::size_t k = 0; k < 9; ++k)
            {
                edits[k]->setText(values[k]);
            }
            f.rbIsum->setChecked(true);
        });
    apply_form<gogsurf::new_::trigrid::Dialog>(
        [&]
        {
            w.hub->gsurf_new_trigrid();
        },
        [](auto& f)
        {
            f.grabob->lineedit->edit->setText("ts");
            f.gsurf->edit->setText("grid");
            f.le_il_frst->setText("100");
            f.le_il_last->setText("110");
            f.le_il_ncrt->setText("5");
            f.le_xl_frst->setText("200");
            f.le_xl_last->setText("210");
            f.le_xl_ncrt->setText("5");
            f.rbLinear->setChecked(true);
        });
    auto grid = std::dynamic_pointer_cast<gogsurf::surface::Gsurface>(w.tree->object("grid"));
    ASSERT_TRUE(grid);
    // As in the first test, the surface has a visual while its slope is computed.
    grid->vs3d.insert({"viewer", plotting::surface_visual::SurfaceVisual::of_gsurf(*grid)});
    apply_form<gogsurf::tool::gridslope::Dialog>(
        [&]
        {
            w.hub->gsurf_gridslope();
        },
        [](auto& f)
        {
            f.grabob->lineedit->edit->setText("grid");
        });
    // Both export forms below take the cube's name from the tree with grab_object(), so the cube
    // has to be selected before they are filled.
    w.tree->select("cube");
    apply_form<gocube::expt::segy::Dialog>(
        [&]
        {
            w.hub->cube_export_segy();
        },
        [&](auto& f)
        {
            f.grab_object(f.grabob->lineedit->edit, std::vector<std::string>{"Cube"});
            f.file->lineedit->edit->setText(QString::fromStdString((dir_ / "c.sgy").string()));
        });
    // Starts capturing only here, so errors of the earlier commands are not counted and exactly
    // one is expected.
    utils::logger::CaptureSink sink;
    apply_form<gocube::expt::javaseis::Dialog>(
        [&]
        {
            w.hub->cube_export_javaseis();
        },
        [&](auto& f)
        {
            f.grab_object(f.grabob->lineedit->edit, std::vector<std::string>{"Cube"});
            f.jsname->lineedit->edit->setText(QString::fromStdString((dir_ / "c.js").string()));
        });
    const auto errors = sink.texts(utils::logger::Level::error);
    ASSERT_EQ(errors.size(), 1U);
    // The worker logs its exception instead of letting it out, so the log is where the test sees
    // it. rfind(..., 0) == 0 compares just the beginning; the rest of the message is free to
    // change.
    EXPECT_EQ(errors[0].rfind("cube_export_javaseis_worker: NotImplementedError: JavaSeis", 0), 0U);

    // The section player: shown at once, or from the context menu only with a cube loaded.
    w.hub->open_slabreel();
    ASSERT_EQ(w.tree->findChildren<gocube::slabreel::SlabReel*>().size(), 1);
    EXPECT_TRUE(w.tree->findChild<gocube::slabreel::SlabReel*>()->isVisible());
    // The cube is still selected in the tree, so this second player opens with its name filled in.
    w.hub->open_slabreel_rc();
    const auto players = w.tree->findChildren<gocube::slabreel::SlabReel*>();
    ASSERT_EQ(players.size(), 2);
    EXPECT_TRUE(players[1]->isVisible());
    EXPECT_EQ(players[1]->le_cube->text(), "cube");
    // With no current item the command has to ask for a cube, and the provider without scripted
    // answers stands for a user who cancels.
    w.tree->setCurrentItem(nullptr);
    gui::dialogs::ScopedProvider cancel(std::make_shared<gui::dialogs::ScriptedDialogProvider>());
    w.hub->open_slabreel_rc();
    // The user chose nothing: the player is never shown and goes.
    const auto after = w.tree->findChildren<gocube::slabreel::SlabReel*>();
    // The refused player is still a child at this point: it is hidden and waits for its deferred
    // deletion.
    ASSERT_EQ(after.size(), 3);
    EXPECT_FALSE(after[2]->isVisible());
    // processEvents() does not carry out deferred deletions, so they are sent explicitly. After
    // this line `after[2]` points to a deleted player and must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.tree->findChildren<gocube::slabreel::SlabReel*>().size(), 2);

    // In the tree.
    EXPECT_EQ(cube->prop.at("P").array("array3d").dtype(), DType::float32);
    EXPECT_EQ(cube->prop.at("mask").array("array3d").dtype(), DType::float64);
    EXPECT_EQ(grid->prop.count("Normalz"), 1U);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "c.sgy"));

    // In the file.
    auto back = save_and_reopen();
    // Surfaces at depth 5 (value 1) and 12 (value 3), samples every 4 from 0.
    const auto filled = test::trace(back.at("cube")->prop.at("P").array("array3d"), 0, 0);
    // Depths 0 and 4 lie above the top surface and take its 1; depth 8 is 3/7 of the way from 5 to
    // 12, so 1 + 2 × 3/7 ≈ 1.857; depths 12 and 16 take the 3 of the base.
    EXPECT_EQ(filled, (std::vector<double>{1, 1, static_cast<float>(1 + 2 * 3.0 / 7), 3, 3}));
    // The mask is 0 above depth 5 (samples 0 and 4) and 1 below it (8, 12 and 16), checked on the
    // last trace of the 4 × 4.
    EXPECT_EQ(test::trace(back.at("cube")->prop.at("mask").array("array3d"), 3, 3),
              (std::vector<double>{0, 0, 1, 1, 1}));
    EXPECT_EQ(back.at("made")->prop.at("v").array("array3d").shape(), (Shape{3, 2, 3}));
    // The trigrid ranges, 100 to 110 and 200 to 210 by 5, give 3 × 3 nodes, and the slope property
    // has one value per node.
    EXPECT_EQ(back.at("grid")->prop.at("Normalz").array("array2d").shape(), (Shape{3, 3}));
}

} // namespace
