// The openers of the point, line and object commands: each shows a new host form whose request
// runs its receiver with the form's values.
#include "hub_fixture.h"

#include "tavik/core/error.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/gui/dialogs.h"
#include "tavik/gopoint/edit/gridindexer.h"
#include "tavik/gopoint/new/ptsunion.h"
#include "tavik/goline/line.h"
#include "tavik/utils/logger.h"
#include "tavik/widgets/formkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>
#include <QTreeWidgetItem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace tavik;
using dialogs::hostforms::HostForm;
using test::HubWorld;
using utils::logger::CaptureSink;

/// The form the last opener showed.
HostForm* last_form(gui::objtree::ObjectTree* tree)
{
    // Forms opened earlier can still be children of the tree, so the last one found is taken as
    // the newest. With no form at all the result is null, which the case loops assert against
    // before they use it.
    const auto forms = tree->findChildren<HostForm*>();
    return forms.empty() ? nullptr : forms.back();
}

/// Types `texts` into the text-like rows of `form` in order (an empty text leaves a row).
void type(HostForm& form, const std::vector<QString>& texts)
{
    // The position in `texts` is the row number, so a skipped row still needs its empty entry.
    // {"R", "7", "", "", "", "", "", "", "5"} writes rows 0, 1 and 8 and leaves the opener's
    // values in the rows between.
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        if (texts[i].isEmpty())
        {
            continue;
        }
        // A check box is the row widget itself, while a combo box is searched for inside the row.
        // What is neither must have a line edit for `edit(i)`.
        if (auto* box = qobject_cast<QCheckBox*>(form.row(i)))
        {
            // "1" ticks the box and other non-empty text unticks it. An empty text never gets
            // here, so it cannot be used to untick.
            box->setChecked(texts[i] == "1");
        }
        else if (auto* combo = form.row(i)->findChild<QComboBox*>())
        {
            // Qt ignores a text that is not in the list of a combo box that cannot be edited, so a
            // misspelt choice would leave the old one selected without an error.
            combo->setCurrentText(texts[i]);
        }
        else
        {
            form.edit(i)->setText(texts[i]);
        }
    }
}

// The cast result is used unchecked, so `name` must be in the tree and be a Point or a type
// derived from it. The tests also count the vertexes of lines this way.
std::int64_t vertexes(const HubWorld& w, const std::string& name)
{
    return std::dynamic_pointer_cast<gopoint::point::Point>(w.tree->object(name))->n_vertexes();
}

// One world serves the whole table, so later cases work on what earlier ones left behind: the
// near-fault, translate and flip cases need the "C" made by the first one.
TEST(PointOpeners, EachFormRunsItsReceiver)
{
    HubWorld w;
    w.tree->add_object(test::make_points("P"));
    w.tree->survey = test::make_survey();
    struct Case
    {
        std::function<void(utils::sprigs::Dava&)> open;
        std::vector<QString> rows;
        std::function<void()> check;
    };
    // The order is part of the test. The subset takes amp from 0 to 50 before the property
    // operator doubles it, and the clip takes 0 to 100 afterwards, so both end with the same count
    // of 3.
    const std::vector<Case> cases{
        {&utils::sprigs::Dava::point_new_from_coord,
         {"C", "0 0 -10; 100, 0, -20\n100 100 -30", "X Y Z"},
         [&]
         {
             // The typed text gives three vertexes because a semicolon and a line break both end a
             // vertex, and numbers may be parted by blanks or by commas.
             EXPECT_EQ(vertexes(w, "C"), 3);
         }},
        {&utils::sprigs::Dava::line_new_from_coord,
         {"LC", "100 200 0; 110 210 0", "IL XL Z"},
         [&]
         {
             // The typed inline and crossline are turned into map coordinates by the survey.
             // Crossline 210 is ten steps of 10 from crossline 200, which lies at x 0, so X is
             // 100.
             EXPECT_EQ(w.tree->object("LC")->prop.at("X").array1d->value_at(1), 100);
         }},
        {&utils::sprigs::Dava::point_new_from_random_numbers,
         {"R", "7", "", "", "", "", "", "", "5"},
         [&]
         {
             EXPECT_EQ(vertexes(w, "R"), 7);
         }},
        {&utils::sprigs::Dava::point_separate_vertexes_near_fault,
         {"P", "C", "S", "keep", "1", "2"},
         [&]
         {
             // The helper dereferences the object, so this also shows that "S" is added to the
             // tree although no vertex falls into it.
             EXPECT_EQ(vertexes(w, "S"), 0);
         }},
        {&utils::sprigs::Dava::point_subset_from_prop_range,
         {"P", "sub", "amp", "0", "50"},
         [&]
         {
             EXPECT_EQ(vertexes(w, "sub"), 3);
         }},
        {&utils::sprigs::Dava::line_new_from_point,
         {"P", "L", "1"},
         [&]
         {
             // "P" has nine vertexes; with the third row set to 1 the line gets one more.
             EXPECT_EQ(vertexes(w, "L"), 10);
         }},
        {&utils::sprigs::Dava::open_property_operator,
         {"P", "amp = amp * 2"},
         [&]
         {
             // The expression writes back to the property it reads, so the 50 at index 1 becomes
             // 100.
             EXPECT_EQ(w.tree->object("P")->prop.at("amp").array1d->value_at(1), 100);
         }},
        {&utils::sprigs::Dava::open_copy_property,
         {"P", "amp", "P", "amp3"},
         [&]
         {
             EXPECT_TRUE(w.tree->object("P")->prop.contains("amp3"));
         }},
        {&utils::sprigs::Dava::object_translate_xyz,
         {"C", "1", "2", "3"},
         [&]
         {
             // The first vertex of "C" was typed with Z -10, and the shift of 3 brings it to -7.
             EXPECT_EQ(w.tree->object("C")->prop.at("Z").array1d->value_at(0), -7);
         }},
        {&utils::sprigs::Dava::object_flip_depth,
         {"C"},
         [&]
         {
             // This follows the translation above: -7 changes its sign to 7. Without that case the
             // value would be 10.
             EXPECT_EQ(w.tree->object("C")->prop.at("Z").array1d->value_at(0), 7);
         }},
        {&utils::sprigs::Dava::point_clip_by_prop_range,
         {"P", "amp", "0", "100"},
         [&]
         {
             // The clip shortens "P" itself instead of making a new object, so a case placed after
             // it can no longer count on nine vertexes.
             EXPECT_EQ(vertexes(w, "P"), 3);
         }},
        {&utils::sprigs::Dava::select_target_lines,
         {"100 200; 150 250"},
         [&]
         {
             // Two inline and crossline pairs give two vertexes. The form has no row for the name;
             // the receiver stores the result as "TARGET_LINES".
             EXPECT_EQ(vertexes(w, "TARGET_LINES"), 2);
         }},
    };
    for (const Case& c : cases)
    {
        c.open(*w.hub);
        HostForm* form = last_form(w.tree);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        type(*form, c.rows);
        // The sink is made anew just before the request, so it holds what this receiver logs and
        // nothing from the opener or the previous case.
        CaptureSink sink;
        form->apply();
        // A receiver's error is logged and does not leave `apply()`, so a failed request would
        // pass unnoticed here without a look at the log.
        EXPECT_TRUE(sink.texts(utils::logger::Level::error).empty())
            << form->spec().title << ": " << ::testing::PrintToString(sink.texts());
        c.check();
    }
}

TEST(PointOpeners, ReceiverErrorsAreLoggedAndRightClickTakesTheObject)
{
    HubWorld w;
    w.tree->add_object(test::make_points("P"));
    w.hub->point_separate_vertexes_near_fault();
    HostForm* form = last_form(w.tree);
    // The thread count starts at the number of processors.
    EXPECT_EQ(form->edit(5)->text(), QString::number(QThread::idealThreadCount()));
    // The empty fourth text keeps the choice the form opened with, and the 0 replaces the
    // processor count checked above. That 0 is what the receiver refuses.
    type(*form, {"P", "P", "S", "", "1", "0"});
    CaptureSink sink;
    form->apply();
    EXPECT_THAT(sink.texts(utils::logger::Level::error),
                ::testing::ElementsAre(::testing::HasSubstr("Invalid number of threads.")));

    // The colorbar opener fills its second row from the object's current property, so this has to
    // be set before the form is opened.
    w.tree->object("P")->current_property = "amp";
    w.tree->itemRightClicked = w.tree->topLevelItem(0)->child(0);
    w.hub->open_colorbar_editor_rc();
    form = last_form(w.tree);
    EXPECT_EQ(form->edit(0)->text(), "P");
    EXPECT_EQ(form->edit(1)->text(), "amp");
}

// These openers show dialogs of their own types instead of a HostForm, so the rows are reached
// through the dialogs' members and `last_form` and `type` do not apply.
TEST(PointOpeners, SystemFormsRunTheirWorkers)
{
    HubWorld w;
    w.tree->add_object(test::make_points("P"));
    w.tree->survey = test::make_survey();
    w.hub->point_ptsunion();
    auto* merge = w.tree->findChildren<gopoint::new_::ptsunion::Dialog*>().back();
    // Names are split at the comma and stripped of blanks. A name given twice is merged twice, so
    // the nine vertexes of "P" make 18.
    merge->inputPoints->edit->setText("P , P");
    merge->newPoint->edit->setText("U");
    merge->apply();
    EXPECT_EQ(vertexes(w, "U"), 18);

    w.hub->calc_line_numbers();
    auto* lines = w.tree->findChildren<gopoint::edit::gridindexer::Dialog*>().back();
    // The second dialog works on the "U" merged above, and its two new properties are added to
    // that object.
    lines->leObject->lineedit->edit->setText("U");
    lines->apply();
    EXPECT_TRUE(w.tree->object("U")->prop.contains("ILINE_NO"));
    EXPECT_TRUE(w.tree->object("U")->prop.contains("XLINE_NO"));
}

// The table is one chain: c1 and c2 are made, c1 becomes c3, and both are removed; then "P" is
// copied to P2 and P3, P2 becomes P4 and "P" becomes P5. Moving a case breaks those after it.
TEST(PointOpeners, ManagementFormsReachTheTreeSlots)
{
    auto dialogs = std::make_shared<gui::dialogs::ScriptedDialogProvider>();
    dialogs->items = {"Remove", "Remove"}; // the removal of properties, then of objects
    // The provider is installed before the world is built and, being declared earlier, is taken
    // down after it, so a question asked during the world's life gets a scripted answer.
    gui::dialogs::ScopedProvider scoped(dialogs);
    HubWorld w;
    w.tree->add_object(test::make_points("P"));
    w.tree->add_object(test::make_points("Q"));
    using Dava = utils::sprigs::Dava;
    struct Case
    {
        void (Dava::*open)();
        bool right_click;
        std::vector<QString> rows;
        std::function<bool()> done;
    };
    const std::vector<Case> cases{
        {&Dava::open_create_property,
         false,
         {"P", "c1", "2"},
         [&]
         {
             // Index 8 is the last of the nine vertexes, so the constant has filled the property
             // to its end.
             return w.tree->object("P")->prop.at("c1").array1d->value_at(8) == 2;
         }},
        {&Dava::create_property_rc,
         true,
         {"", "c2", "3"},
         [&]
         {
             // The empty first text keeps the object name that the opener took from the clicked
             // item.
             return w.tree->object("P")->prop.contains("c2");
         }},
        {&Dava::open_rename_property,
         false,
         {"P", "c1", "c3"},
         [&]
         {
             return w.tree->object("P")->prop.contains("c3") &&
                    !w.tree->object("P")->prop.contains("c1");
         }},
        {&Dava::open_remove_property,
         false,
         {"P", "c2, c3"},
         [&]
         {
             return !w.tree->object("P")->prop.contains("c2");
         }},
        {&Dava::open_copy_object,
         false,
         {"P", "P2"},
         [&]
         {
             return vertexes(w, "P2") == 9;
         }},
        {&Dava::copy_object_rc,
         true,
         {"", "P3"},
         [&]
         {
             return vertexes(w, "P3") == 9;
         }},
        {&Dava::open_rename_object,
         false,
         {"P2", "P4"},
         [&]
         {
             return w.tree->object_data.contains("P4") && !w.tree->object_data.contains("P2");
         }},
        {&Dava::rename_object_rc,
         true,
         {"", "P5"},
         [&]
         {
             return w.tree->object_data.contains("P5") && !w.tree->object_data.contains("P");
         }},
        {&Dava::open_remove_object,
         false,
         {"P3, P4"},
         [&]
         {
             // P3 and P4 go in a single request, which leaves P5 and "Q".
             return w.tree->object_data.size() == 2;
         }},
    };
    for (const Case& c : cases)
    {
        // The right-click variants take the object of the clicked item ("P", then "P5").
        w.tree->itemRightClicked = nullptr;
        if (c.right_click)
        {
            w.tree->itemRightClicked = w.tree->topLevelItem(0)->child(0);
        }
        (w.hub.get()->*c.open)();
        HostForm* form = last_form(w.tree);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        if (c.right_click)
        {
            // This must be read before `type` runs, while the row still holds what the opener put
            // there.
            EXPECT_EQ(form->edit(0)->text(), w.tree->topLevelItem(0)->child(0)->text(0));
        }
        type(*form, c.rows);
        CaptureSink sink;
        form->apply();
        EXPECT_TRUE(sink.texts(utils::logger::Level::error).empty())
            << form->spec().title << ": " << ::testing::PrintToString(sink.texts());
        EXPECT_TRUE(c.done()) << form->spec().title;
        form->close();
    }

    // Remove from the context menu: the form holds the clicked object, the question names what
    // goes, and only "Remove" removes it.
    QTreeWidgetItem* q = nullptr;
    // "Q" is searched by its text, because the cases above added, renamed and removed objects next
    // to it and its position is not certain.
    for (int i = 0; i < w.tree->topLevelItem(0)->childCount(); ++i)
    {
        if (w.tree->topLevelItem(0)->child(i)->text(0) == "Q")
        {
            q = w.tree->topLevelItem(0)->child(i);
        }
    }
    ASSERT_NE(q, nullptr);
    w.tree->itemRightClicked = q;
    w.hub->remove_object_rc();
    HostForm* remove = last_form(w.tree);
    EXPECT_EQ(remove->edit(0)->text(), "Q");
    // This replaces the script, whose two answers served the removals in the table. The form stays
    // usable after "Keep", so the same one is applied again below.
    dialogs->items = {"Keep"};
    remove->apply();
    EXPECT_TRUE(w.tree->object_data.contains("Q"));
    EXPECT_EQ(dialogs->calls.back().text, "Remove the object 'Q' from the project?");
    EXPECT_EQ(dialogs->calls.back().kind, gui::dialogs::DialogKind::question);
    EXPECT_EQ(dialogs->offered.back(), (QStringList{"Remove", "Keep"}));
    dialogs->items = {"Remove"};
    CaptureSink removed;
    remove->apply();
    EXPECT_FALSE(w.tree->object_data.contains("Q"));
    EXPECT_EQ(removed.texts(utils::logger::Level::info).back(),
              "Removed the object 'Q' from the project");
    remove->close();
    // The object of the clicked item has just been removed, so the pointer must not be kept for
    // the next opener.
    w.tree->itemRightClicked = nullptr;

    // A right-click variant whose object cannot be taken shows no form and connects nothing.
    w.tree->itemRightClicked = new QTreeWidgetItem(QStringList{"gone"});
    const auto before = w.tree->findChildren<HostForm*>().size();
    // The form is built before the object is looked up. The KeyError therefore leaves one more
    // HostForm under the tree, but one that was not shown.
    EXPECT_THROW(w.hub->copy_object_rc(), KeyError);
    const auto forms = w.tree->findChildren<HostForm*>();
    ASSERT_EQ(forms.size(), before + 1);
    EXPECT_FALSE(forms.back()->isVisible());
    // The item was made without a parent, so no tree widget owns it and the test has to delete it.
    delete w.tree->itemRightClicked;
    w.tree->itemRightClicked = nullptr;
}

TEST(PointOpeners, SurveyViewShowsTheProjectsSurvey)
{
    HubWorld w;
    w.hub->view_survey();
    auto* text = last_form(w.tree)->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(last_form(w.tree)->isVisible());
    EXPECT_EQ(text->toPlainText(), "The project has no survey.");

    w.tree->survey = test::make_survey();
    // Opening the view again makes a new form with the survey as it is now, so the text box has to
    // be fetched again from the last form.
    w.hub->view_survey();
    text = last_form(w.tree)->findChild<QPlainTextEdit*>();
    EXPECT_TRUE(text->isReadOnly());
    // P1 to P2 is 1000 in x over 100 crosslines, hence dx 10.00; P1 to P3 gives dy 10.00 in the
    // same way. Azimuths count from north: the inline step along y reads 0 and the crossline step
    // along x reads 90.
    EXPECT_EQ(text->toPlainText().toStdString(),
              "Survey: north\n"
              "P1: inline 100, crossline 200, x 0.00, y 0.00\n"
              "P2: inline 100, crossline 300, x 1000.00, y 0.00\n"
              "P3: inline 200, crossline 200, x 0.00, y 1000.00\n"
              "Step between inlines: dx 0.00, dy 10.00\n"
              "Step between crosslines: dx 10.00, dy 0.00\n"
              "Azimuth of inlines: 0.00, of crosslines: 90.00\n"
              "Handedness: up");

    // Coordinates of a real survey are written in full, never as "5e+05".
    DictSgmt g = w.tree->survey->geometry();
    // `g` is a copy, so the survey changes only through `set_geometry` below. Six significant
    // digits would turn 6000000.126 into "6e+06"; two fixed decimals round it to 6000000.13.
    g.P1_CRSX = 500000, g.P1_CRSY = 6000000.126;
    g.P2_CRSX = 501000, g.P2_CRSY = 6000000.126;
    g.P3_CRSX = 500000, g.P3_CRSY = 6001000.126;
    w.tree->survey->set_geometry(g);
    w.tree->survey->initialize();
    w.hub->view_survey();
    const QString shifted = last_form(w.tree)->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(shifted.contains("P1: inline 100, crossline 200, x 500000.00, y 6000000.13"))
        << shifted.toStdString();
    EXPECT_FALSE(shifted.contains("e+")) << shifted.toStdString();
}

} // namespace
