// The host forms and style pages the hub opens, and the hub's openers of the host forms: each
// form emits its rows as one payload, each opener shows a new form wired to its receiver.
#include "hub_fixture.h"

#include "tavik/core/error.h"
#include "tavik/dialogs/config_dialog.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/goline/line.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/gui/dialogs.h"
#include "tavik/utils/logger.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using namespace tavik;
using dialogs::hostforms::HostForm;
using dialogs::hostforms::Payload;
using dialogs::hostforms::RowKind;
using dialogs::hostforms::SignalKind;
using test::HubWorld;
using utils::logger::CaptureSink;
using utils::logger::Level;

// Fills the rows that need numbers with valid ones, the rows that must not be empty with a text,
// the names of new objects with a free name and the object rows with "obj", which the tree of
// `w` is given.
void fill_numbers(HostForm& form, HubWorld& w)
{
    // The helper may be called again for the same world, as the loops over the forms do, so the
    // object is added only once. It has to exist because object rows are checked against the tree.
    if (!w.tree->object_data.contains("obj"))
    {
        w.tree->add_object(test::make_points("obj"));
    }
    for (std::size_t i = 0; i < form.spec().rows.size(); ++i)
    {
        // The conditions below are separate, not a chain, so a later match overwrites an earlier
        // text: an object row that must also be filled would end with "a", not "obj".
        const RowKind kind = form.spec().rows[i].kind;
        const auto need = form.spec().rows[i].need;
        if (kind == RowKind::grab)
        {
            form.edit(i)->setText("obj");
        }
        if (need == dialogs::hostforms::Need::filled)
        {
            form.edit(i)->setText("a");
        }
        if (need == dialogs::hostforms::Need::free_name)
        {
            form.edit(i)->setText("fresh");
        }
        if (kind == RowKind::ln_table)
        {
            form.edit(i)->setText("100 200; 105 210");
        }
        if (kind == RowKind::vidx || kind == RowKind::sidx)
        {
            // The range 10 to 21 by 2 does not end on a step, so the form has to bring the last
            // number down: 10, 12 and so on to 20 are (20 - 10) / 2 + 1 = 6 values. The range test
            // below relies on these numbers.
            auto* frame = qobject_cast<widgets::formkit::CubeFrame*>(form.row(i));
            for (QLineEdit* e : {frame->le_il_frst, frame->le_xl_frst, frame->le_dp_frst})
            {
                e->setText("10");
            }
            for (QLineEdit* e : {frame->le_il_last, frame->le_xl_last, frame->le_dp_last})
            {
                e->setText("21");
            }
            for (QLineEdit* e : {frame->le_il_ncrt, frame->le_xl_ncrt, frame->le_dp_ncrt})
            {
                e->setText("2");
            }
        }
    }
}

// Compares the whole text and returns the first match, or nullptr when there is none. The tests
// pass the result straight to a mouse click, so the label they ask for must exist on the form.
QPushButton* button(QWidget& form, const QString& text)
{
    for (QPushButton* b : form.findChildren<QPushButton*>())
    {
        if (b->text() == text)
        {
            return b;
        }
    }
    return nullptr;
}

TEST(HostForms, EveryFormEmitsOneValuePerRowThroughItsSignal)
{
    HubWorld w;
    for (const auto& spec : dialogs::hostforms::form_specs())
    {
        // The tree is the form's parent, and a Qt parent deletes its children. The form is
        // declared after the world and so is destroyed first, which takes it off the tree's list
        // of children in time.
        HostForm form(w.tree, spec.module);
        EXPECT_EQ(form.windowTitle(), spec.title);
        EXPECT_EQ(form.parentWidget(), w.tree);
        fill_numbers(form, w);
        // Both signals are watched, so a form that uses the wrong one, or both, fails. A form
        // whose spec names no signal must leave both counts at 0.
        QSignalSpy start(&form, &HostForm::sig_start);
        QSignalSpy apply(&form, &HostForm::sigApply);
        form.apply();
        const int expected_start = spec.signal == SignalKind::sig_start ? 1 : 0;
        const int expected_apply = spec.signal == SignalKind::sigApply ? 1 : 0;
        ASSERT_EQ(start.count(), expected_start) << spec.module;
        ASSERT_EQ(apply.count(), expected_apply) << spec.module;
        if (spec.signal != SignalKind::none)
        {
            const Payload p = form.payload();
            EXPECT_EQ(p.size(), spec.rows.size()) << spec.module;
        }
    }
}

TEST(HostForms, RangesBecomeIndexRecordsAndBadNumbersEmitNothing)
{
    HubWorld w;
    w.tree->add_object(test::make_cube("cube", 1, 1, 1, 0, 1));
    HostForm form(w.tree, "tavik.gocube.new.extract_subcube");
    fill_numbers(form, w);
    form.edit(0)->setText("cube");
    form.edit(1)->setText("sub");
    const auto [cube, name, vidx] =
        dialogs::hostforms::unpack<QString, QString, DictVidx>(form.payload());
    EXPECT_EQ(cube, "cube");
    EXPECT_EQ(vidx.IL_FRST, 10);
    EXPECT_EQ(vidx.IL_LAST, 20);
    EXPECT_EQ(vidx.IL_AMNT, 6);
    EXPECT_EQ(vidx.DP_NCRT, 2);
    // The types asked for must match the rows in number: three values do not fit two types.
    EXPECT_THROW((dialogs::hostforms::unpack<QString, QString>(form.payload())), TypeError);

    // A surface index takes whole line numbers only: a fraction is refused, never cut off.
    HostForm grid(w.tree, "tavik.gogsurf.new.from_point");
    fill_numbers(grid, w);
    const auto [src, out, sidx, method] =
        dialogs::hostforms::unpack<QString, QString, DictSidx, QString>(grid.payload());
    // First, last, step and count for the inlines, then the same four for the crosslines. Here too
    // the last number entered, 21, comes down to 20.
    EXPECT_EQ(sidx, (DictSidx{10, 20, 2, 6, 10, 20, 2, 6}));
    EXPECT_EQ(method, "linear");
    auto* sframe = qobject_cast<widgets::formkit::CubeFrame*>(grid.row(2));
    QSignalSpy grid_start(&grid, &HostForm::sig_start);
    for (const auto& [edit, text] :
         {std::pair{sframe->le_il_ncrt, "2.5"}, std::pair{sframe->le_xl_frst, "10.5"}})
    {
        // The valid text is put back after each case, so that the second case fails for its own
        // fraction, 10.5, and not for the 2.5 before it.
        const QString kept = edit->text();
        edit->setText(text);
        EXPECT_THROW(grid.apply(), ValueError) << text;
        edit->setText(kept);
    }
    EXPECT_EQ(grid_start.count(), 0);

    HostForm translate(w.tree, "tavik.dialogs.translate_xyz");
    translate.edit(1)->setText("east");
    QSignalSpy start(&translate, &HostForm::sig_start);
    EXPECT_THROW(translate.apply(), ValueError);
    EXPECT_EQ(start.count(), 0);
}

TEST(HostForms, RowsAreCheckedBeforeTheRequestAndNameTheRow)
{
    HubWorld w;
    w.tree->add_object(test::make_points("P"));
    struct Case
    {
        const char* module;
        // The texts go into the first rows in order, and rows beyond the list keep what the form
        // starts with. A case has to reach at least the row it tests, with valid texts before it,
        // or the refusal would name another row.
        std::vector<QString> rows;
        std::string refusal;
    };
    // The tree holds only "P", which makes "Q" unknown as an input and "P" taken as a new name. A
    // property of one blank counts as not filled in.
    const std::vector<Case> cases{
        {"tavik.gopoint.new.subset_from_prop_range",
         {"", "S", "amp"},
         "Choose an object for 'Input Point'"},
        {"tavik.gopoint.new.subset_from_prop_range",
         {"Q", "S", "amp"},
         "There is no object 'Q' in the project for 'Input Point'"},
        {"tavik.gopoint.new.subset_from_prop_range",
         {"P", "P", "amp"},
         "The name 'P' is taken: choose another name for 'Output Point'"},
        {"tavik.gopoint.new.subset_from_prop_range",
         {"P", "", "amp"},
         "Enter a name for 'Output Point'"},
        {"tavik.gopoint.new.subset_from_prop_range", {"P", "S", " "}, "Fill in 'Property'"},
        {"tavik.gopoint.new.subset_from_prop_range",
         {"P", "S", "amp", "low"},
         "'Minimum' needs a number, not 'low'"},
        {"tavik.gopoint.new.from_random_numbers",
         {"R", "2.5"},
         "'Number of points' needs a whole number, not '2.5'"},
        {"tavik.dialogs.remove_object", {""}, "Fill in 'Objects'"},
    };
    for (const Case& c : cases)
    {
        HostForm form(w.tree, c.module);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
        {
            form.edit(i)->setText(c.rows[i]);
        }
        QSignalSpy start(&form, &HostForm::sig_start);
        // The matcher takes the base class Error and the full message, so what is fixed here is
        // the text of the refusal and not its exact type.
        EXPECT_THAT(
            [&]
            {
                form.apply();
            },
            testing::ThrowsMessage<Error>(c.refusal));
        EXPECT_EQ(start.count(), 0) << c.refusal;
    }
}

// Forms pass several object names as one text split at commas: no form names a new object with
// a comma.
TEST(HostForms, EveryNewNameRowRefusesANameWithAComma)
{
    HubWorld w;
    int rows = 0;
    for (const auto& spec : dialogs::hostforms::form_specs())
    {
        for (std::size_t i = 0; i < spec.rows.size(); ++i)
        {
            if (spec.rows[i].need != dialogs::hostforms::Need::free_name)
            {
                continue;
            }
            ++rows;
            // Each row under test gets a new form with valid texts in its other rows, so the comma
            // is the one thing left to refuse.
            HostForm form(w.tree, spec.module);
            fill_numbers(form, w);
            form.edit(i)->setText("x, y");
            QSignalSpy start(&form, &HostForm::sig_start);
            QSignalSpy apply(&form, &HostForm::sigApply);
            EXPECT_THAT(
                [&]
                {
                    form.apply();
                },
                testing::ThrowsMessage<ValueError>(
                    "The name 'x, y' for '" + std::string(spec.rows[i].label) +
                    "': a name cannot hold a comma (commas separate the names in a list)"))
                << spec.module;
            EXPECT_EQ(start.count() + apply.count(), 0) << spec.module;
        }
    }
    // Guards against a loop that found no such row and therefore tested nothing.
    EXPECT_GT(rows, 0);
}

TEST(HostForms, StylePagesShowTheirObject)
{
    HubWorld w;
    w.tree->add_object(test::make_cube("seis", 1, 1, 1, 0, 1));
    dialogs::config_dialog::ConfigDialog dialog(w.tree, "seis");
    for (const auto& spec : dialogs::hostforms::page_specs())
    {
        dialogs::hostforms::HostPage page(&dialog, spec.hub_name);
        page.initialize();
        EXPECT_EQ(page.windowTitle(), spec.NAME);
    }
    EXPECT_THROW(dialogs::hostforms::HostPage(&dialog, "nosuchPage"), KeyError);
}

TEST(Openers, EachCallShowsANewFormWiredToTheReceiver)
{
    HubWorld w;
    w.tree->add_object(test::make_isum_cube("cube", 4, 4, 3, "amp"));
    w.hub->cube_extract_subcube();
    w.hub->cube_extract_subcube();
    const auto forms = w.tree->findChildren<HostForm*>();
    ASSERT_EQ(forms.size(), 2);
    for (HostForm* form : forms)
    {
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->isModal());
    }
    HostForm& form = *forms[1];
    form.edit(0)->setText("cube");
    form.edit(1)->setText("part");
    auto* frame = qobject_cast<widgets::formkit::CubeFrame*>(form.row(2));
    // Inlines 101 and 102 are two, crosslines 200 and 203 by 3 are two, and depths 0, 4 and 8 are
    // three, which gives the shape 2 x 2 x 3 checked below. Crosslines 201 and 202 are stepped
    // over.
    frame->le_il_frst->setText("101");
    frame->le_il_last->setText("102");
    frame->le_il_ncrt->setText("1");
    frame->le_xl_frst->setText("200");
    frame->le_xl_last->setText("203");
    frame->le_xl_ncrt->setText("3");
    frame->le_dp_frst->setText("0");
    frame->le_dp_last->setText("8");
    frame->le_dp_ncrt->setText("4");
    // OK sends the request and closes this form, while the other one stays visible. The receiver
    // has finished by the time the click returns, so the new cube can be looked up at once.
    QTest::mouseClick(button(form, "OK"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    const auto part = std::dynamic_pointer_cast<gocube::cube::Cube>(w.tree->object("part"));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->prop.at("amp").array("array3d").shape(), (Shape{2, 2, 3}));
    EXPECT_TRUE(forms[0]->isVisible());
}

TEST(Openers, ReceiverErrorsAreLoggedAndTheTreeSlotIsReached)
{
    HubWorld w;
    auto ts = std::make_shared<gotsurf::surface::Tsurface>("ts");
    ts->set_vertexes(NdArray::zeros(DType::float64, {3, 3}));
    ts->set_triangles(NdArray::from_values(std::vector<std::int64_t>{0, 1, 2}, {1, 3}));
    w.tree->add_object(ts);
    w.hub->open_face_change();
    HostForm& form = *w.tree->findChild<HostForm*>();
    CaptureSink sink;
    form.edit(0)->setText("ts, nothing");
    QTest::mouseClick(button(form, "Apply"), Qt::LeftButton);
    // The error reaches the log as command, error type and message, and is not thrown out of the
    // click. The form stays usable for the corrected text.
    EXPECT_EQ(sink.texts(Level::error), std::vector<std::string>{"face_change: KeyError: nothing"});
    form.edit(0)->setText("ts");
    QTest::mouseClick(button(form, "Apply"), Qt::LeftButton);
    // The triangle began as 0, 1, 2. Entry 1 is now 2, so the failed first click left "ts" as it
    // was: swapping the same two corners twice would have brought the 1 back.
    EXPECT_EQ(ts->triangles.ijk.array.value_at(1), 2);
}

// A section is no object of the tree and needs no name of its own: an empty section name makes
// the section 'aline_', and the same name again a second section.
TEST(Openers, AnEmptySectionNameCutsTheSectionAline)
{
    HubWorld w;
    w.tree->survey = test::make_survey();
    auto cube = test::make_isum_cube("cube", 5, 5, 3, "amp");
    w.tree->add_object(cube);
    auto line = std::make_shared<goline::line::Line>("L");
    line->set_vertexes(NdArray::from_values(std::vector<double>{0, 0, 0, 20, 20, 0}, {2, 3}));
    w.tree->add_object(line);
    w.hub->cube_cut_aline_section();
    HostForm& form = *w.tree->findChild<HostForm*>();
    form.edit(0)->setText("cube");
    form.edit(1)->setText("L");
    // Apply sends the request and leaves the form open, then OK sends it again and closes it: two
    // requests, two sections. The row for the section's name is never filled in.
    QTest::mouseClick(button(form, "Apply"), Qt::LeftButton);
    QTest::mouseClick(button(form, "OK"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(cube->aline_sections.size(), 2U);
    for (const auto& section : cube->aline_sections)
    {
        EXPECT_EQ(section.name, "aline_");
    }
    // The cube and the tree each keep a list of the sections, the tree's under the name of the
    // cube, and both must hold the two new ones.
    ASSERT_EQ(w.tree->cube_sections.at("cube").size(), 2U);
    EXPECT_EQ(w.tree->cube_sections.at("cube")[1].name, "aline_");
}

// Texts the commands take as typed are not refused when empty: an empty script runs nothing,
// and a new property may have the empty name (it is kept and saved like any other).
TEST(Openers, EmptyTextsTheCommandsTakeAsTypedAreSent)
{
    HubWorld w;
    auto cube = test::make_isum_cube("cube", 2, 2, 3, "amp");
    w.tree->add_object(cube);
    w.tree->add_object(test::make_flat_gsurf("top", 2, 2, 5, "P", 1));
    for (const auto& [module, rows] :
         {std::pair{"tavik.dialogs.property_operator", std::vector<QString>{"cube", ""}},
          std::pair{"tavik.dialogs.copy_property",
                    std::vector<QString>{"cube", "amp", "cube", ""}}})
    {
        HostForm form(w.tree, module);
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            form.edit(i)->setText(rows[i]);
        }
        EXPECT_NO_THROW(form.payload()) << module;
    }
    w.hub->cube_layerclip_worker("cube", "top", "", 1);
    EXPECT_EQ(cube->prop.count(""), 1U);
    // and can be exported as any other property.
    QTemporaryDir dir;
    const std::string file = dir.filePath("mask.sgy").toStdString();
    w.hub->cube_export_segy_worker("cube", "", file);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
}

TEST(Openers, AFormThatOutlivesTheHubReachesNothing)
{
    HubWorld w;
    w.tree->add_object(test::make_points("pts"));
    w.hub->tsurf_new_from_point();
    HostForm& form = *w.tree->findChild<HostForm*>();
    // The form is a child of the tree, so it is still there when the hub is gone. Its rows then
    // get valid texts, so that apply() is not stopped by a refusal, and the absence of "ts" shows
    // that nothing acted on the request.
    w.hub.reset();
    form.edit(0)->setText("pts");
    form.edit(1)->setText("ts");
    form.apply();
    EXPECT_EQ(w.tree->object_data.count("ts"), 0U);
}

TEST(Openers, RightClickVariantTakesTheClickedObject)
{
    HubWorld w;
    w.tree->add_object(test::make_isum_cube("cube", 2, 2, 2, "amp"));
    auto* branch = w.tree->topLevelItem(0);
    // Takes the place of a real right click: the cube is the only object added, and its item is
    // child 0 of the first branch. grab_object_rc() then puts the name of this item into row 0.
    w.tree->itemRightClicked = branch->child(0);
    HostForm form(w.tree, "tavik.dialogs.rename_object");
    form.grab_object_rc();
    EXPECT_EQ(form.edit(0)->text(), "cube");
}

} // namespace
