// The hub end to end on a small synthetic project: each cube and surface command is opened from
// the hub, filled in and run like a user would, its new object or property is found in the tree,
// and after the project is saved and reopened, in the project file.
#include "../host/dob_fixture.h"
#include "hub_fixture.h"

#include "tavik/api/dataobject.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/goline/line.h"
#include "tavik/plotting/surface_visual.h"
#include "tavik/utils/worker_thread.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using dialogs::hostforms::HostForm;
using test::HubWorld;

class HubEndToEnd : public test::StoreTest
{
protected:
    // Opens a command, fills its form with `fill` and presses OK.
    void run(const std::function<void()>& opener, const std::function<void(HostForm&)>& fill)
    {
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
                QTest::mouseClick(b, Qt::LeftButton);
            }
        }
        for (auto& t : w.hub->workerThreads)
        {
            t->wait();
        }
        QCoreApplication::processEvents();
    }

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

    // Saves every object of the tree into a new project file, then reads each back by its kind.
    std::map<std::string, std::shared_ptr<api::dataobject::DataObject>> save_and_reopen()
    {
        {
            auto vault = open("project.db");
            for (const auto& [name, dob] : w.tree->object_data)
            {
                api::dataobject::save_to_project(*dob, vault);
            }
            vault->connect->commit();
            vault->connect->close();
        }
        auto reopened = open("project.db", false);
        std::map<std::string, std::shared_ptr<api::dataobject::DataObject>> back;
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
                fresh = std::make_shared<gopoint::point::Point>(name);
            }
            api::dataobject::load_from_file(*fresh, reopened, false);
            back[name] = fresh;
        }
        return back;
    }

    HubWorld w;
};

TEST_F(HubEndToEnd, CubeAndSurfaceCommandsReachTheTreeAndTheProjectFile)
{
    w.tree->survey = test::make_survey();
    w.tree->add_object(test::make_isum_cube("cube", 4, 4, 5, "amp"));
    auto pts = test::make_points("pts");
    pts->survey = w.tree->survey;
    w.tree->add_object(pts);
    auto line = std::make_shared<goline::line::Line>("L");
    line->set_vertexes(NdArray::from_values(std::vector<double>{0, 0, 0, 30, 30, 0}, {2, 3}));
    line->set_connect(line->make_connect());
    line->set_segment(line->make_segment());
    w.tree->add_object(line);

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
    EXPECT_EQ(w.tree->cube_sections.at("cube").at(0).name, "aline_diag");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "cube.seis"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "cube_amp@@"));

    // In the file.
    auto back = save_and_reopen();
    EXPECT_EQ(back.at("sub")->prop.at("amp").array("array3d").shape(), (Shape{3, 2, 3}));
    EXPECT_EQ(back.at("gp")->prop.at("amp").array("array2d").shape(), (Shape{3, 3}));
    const auto ts_back = std::dynamic_pointer_cast<gotsurf::surface::Tsurface>(back.at("ts"));
    EXPECT_EQ(ts_back->prop.at("Normalx").array("array1d").shape(), (Shape{9}));
    EXPECT_EQ(ts_back->triangles.ijk.array, ts->triangles.ijk.array);
}

} // namespace
