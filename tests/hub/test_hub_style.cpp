// The hub's style editor on the host's style dialog: the pages of each kind, the size and page
// it remembers between openings, style changes applied to the object, the right-clicked
// variant; and the host's style pages on their own.
#include "hub_fixture.h"

#include "tavik/core/error.h"
#include "tavik/dialogs/config_dialog.h"
#include "tavik/dialogs/hostforms.h"
#include "tavik/golabel/label.h"
#include "tavik/golabel/looksheets.h"
#include "tavik/goline/line.h"
#include "tavik/gotsurf/surface.h"
#include "tavik/utils/logger.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidgetItem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace tavik;
using api::dataobject::DataObject;
using api::dataobject::VisualUpdate;
using dialogs::config_dialog::ConfigDialog;
using dialogs::hostforms::HostPage;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// Runs `user` in place of the style dialog's modal loop while it lives.
class ExecHook
{
public:
    // The hook counts the run, hands the dialog to `user` and returns whatever result the dialog
    // holds afterwards. It captures `this` to reach the counter, so the object must stay where it
    // is while the hook is installed.
    explicit ExecHook(std::function<void(ConfigDialog&)> user)
        : previous_(ConfigDialog::set_exec_hook(
              [user = std::move(user), this](ConfigDialog& dialog)
              {
                  ++runs;
                  user(dialog);
                  return dialog.result();
              }))
    {
    }
    // Puts back the hook found at construction, so overlapping hooks have to end in reverse order
    // of their creation.
    ~ExecHook()
    {
        ConfigDialog::set_exec_hook(previous_);
    }
    // Raised before `user` is called. Expectations inside `user` say nothing if the dialog never
    // opens, so tests compare this count as well.
    int runs = 0;

private:
    ConfigDialog::ExecHook previous_;
};

/// The hub's names of the dialog's pages, in order.
std::vector<std::string> page_names(const ConfigDialog& dialog)
{
    std::vector<std::string> names;
    for (auto* page : dialog.pages())
    {
        // Host pages carry their name in their spec, while the two label pages are classes of
        // their own and are told apart by type. A page of any other class adds nothing, so the
        // list comes out shorter than expected and the comparison fails.
        if (auto* host = qobject_cast<HostPage*>(page))
        {
            names.emplace_back(host->spec().hub_name);
        }
        else if (qobject_cast<golabel::looksheets::GraphicsPage*>(page) != nullptr)
        {
            names.emplace_back("lbGraphicsPage");
        }
        else if (qobject_cast<golabel::looksheets::DataInfoPage*>(page) != nullptr)
        {
            names.emplace_back("lbDataInfoPage");
        }
    }
    return names;
}

// Returns the page at `index` as a `P`. A page of another type is recorded as a test failure, but
// the function still returns null to its caller, because a fatal assertion cannot be used in a
// function that returns a value.
template <class P>
P* page_of(const ConfigDialog& dialog, std::size_t index)
{
    auto* page = qobject_cast<P*>(dialog.pages().at(index));
    EXPECT_NE(page, nullptr) << "page " << index;
    return page;
}

// Clicks the first button whose caption matches exactly. The click runs the connected slots before
// it returns, so a caller can read the dialog's result or visibility on the next line.
void press(ConfigDialog& dialog, const QString& caption)
{
    for (auto* button : dialog.findChildren<QPushButton*>())
    {
        if (button->text() == caption)
        {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
}

/// A visual that keeps what it was restyled with.
class RecordingVisual : public api::dataobject::Visual
{
public:
    // Keeps each update in order of arrival, so a test can check how often the visual was restyled
    // as well as with what.
    void handy_update(const VisualUpdate& values) override
    {
        updates.push_back(values);
    }
    std::vector<VisualUpdate> updates;
};

/// An object of a kind the style editor has no pages for.
class SurveyLike : public DataObject
{
public:
    using DataObject::DataObject;
    std::string geometry_type() const override
    {
        return "Survey";
    }
    const api::dataobject::StoredKind& stored_kind() const override
    {
        // Returned by reference, so it has to outlive the call; one static default value serves
        // all instances.
        static const api::dataobject::StoredKind kind;
        return kind;
    }
};

/// A tree holding one object of every kind with style pages, named after its kind.
struct StyleWorld : test::HubWorld
{
    StyleWorld()
    {
        tree->add_object(test::make_points("Point"));
        auto line = std::make_shared<goline::line::Line>("Line");
        // Six values in shape {2, 3} make two vertexes, (0, 0, 0) and (1, 1, 1).
        line->set_vertexes(NdArray::from_values(std::vector<double>{0, 0, 0, 1, 1, 1}, {2, 3}));
        tree->add_object(line);
        auto label = std::make_shared<golabel::label::Label>("Label");
        tree->add_object(label);
        tree->add_object(std::make_shared<gotsurf::surface::Tsurface>("Tsurface"));
        tree->add_object(test::make_flat_gsurf("Gsurface", 2, 2, 100, "amp", 1));
        auto cube = test::make_cube("Cube", 1, 1, 2, 0, 1);
        // The two cells hold 1 and 2. Later tests meet these numbers again as the property's
        // starting colour clip, {1, 2}.
        cube->add_property("amp", NdArray::from_values(std::vector<double>{1, 2}, {1, 1, 2}));
        // The cube's graphics page edits the clip of this property, so one must be current for its
        // rows to have something to show.
        cube->current_property = "amp";
        tree->add_object(cube);
    }
};

TEST(StyleEditor, EachKindOpensItsPagesInTheStyleDialog)
{
    StyleWorld w;
    const struct
    {
        const char* kind;
        // Compared in order, since the remembered page is an index. Some pages serve several
        // kinds: the point graphics page also appears for Line and Tsurface, and Tsurface and
        // Gsurface share one graphics page.
        std::vector<std::string> pages;
    } cases[] = {
        {"Point", {"ptGraphicsPage", "ptDataInfoPage"}},
        {"Line", {"lnGraphicsPage", "ptGraphicsPage", "lnDataInfoPage"}},
        {"Label", {"lbGraphicsPage", "lbDataInfoPage"}},
        {"Tsurface", {"tsGraphicsPage", "ptGraphicsPage", "tsDataInfoPage"}},
        {"Gsurface", {"tsGraphicsPage", "gsDataInfoPage"}},
        {"Cube", {"cbGraphicsPage", "cbDataInfoPage"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> seen;
        ExecHook hook(
            [&](ConfigDialog& dialog)
            {
                EXPECT_TRUE(dialog.isVisible());
                EXPECT_EQ(dialog.objname, c.kind);
                EXPECT_EQ(dialog.parent(), w.tree);
                // Copied out while the dialog exists; by the time the editor call returns, the
                // dialog is gone.
                seen = page_names(dialog);
            });
        w.hub->open_style_editor(*w.tree->object(c.kind));
        EXPECT_EQ(hook.runs, 1);
        EXPECT_EQ(seen, c.pages);
    }
    // The dialog lives only for its opening.
    EXPECT_TRUE(w.tree->findChildren<ConfigDialog*>().empty());
}

TEST(StyleEditor, AKindWithoutPagesGetsOnlyTheWarning)
{
    StyleWorld w;
    w.tree->add_object(std::make_shared<SurveyLike>("north"));
    // Does nothing, but has to be installed: a dialog opened by mistake would then return and be
    // counted instead of waiting in its modal loop for a user.
    ExecHook hook([](ConfigDialog&) {});
    utils::logger::CaptureSink sink;
    w.hub->open_style_editor(*w.tree->object("north"));
    EXPECT_EQ(hook.runs, 0);
    EXPECT_THAT(sink.texts(), ElementsAre("No style page is available for this geometry."));
    // An opening that was turned down must not leave a remembered page behind.
    EXPECT_FALSE(w.hub->prefs_index.has_value());
}

TEST(StyleEditor, RemembersSizeAndPageAcrossOpenings)
{
    StyleWorld w;
    // Each opening below assigns its own behaviour here. The single hook calls it by reference, so
    // its counter runs over all four openings.
    std::function<void(ConfigDialog&)> user;
    ExecHook hook(
        [&](ConfigDialog& dialog)
        {
            user(dialog);
        });

    // First opening of the hub's life: no remembered page is selected; the user resizes the
    // dialog and picks the third page.
    user = [](ConfigDialog& dialog)
    {
        EXPECT_EQ(dialog.current_index(), 0);
        // Makes sure the resize below is a real change. If the dialog already had this size, no
        // signal would come and the later size checks would prove nothing.
        EXPECT_NE(dialog.size(), QSize(640, 480));
        QSignalSpy sizes(&dialog, &ConfigDialog::size_change);
        dialog.resize(640, 480);
        // A failure here leaves only this lambda, so the page would not be changed but the test
        // would carry on with the checks after the opening.
        ASSERT_EQ(sizes.count(), 1);
        // Index 2 is the last of the line's three pages, and a page that the point's dialog does
        // not have.
        dialog.set_current_index(2);
    };
    w.hub->open_style_editor(*w.tree->object("Line"));
    EXPECT_EQ(w.hub->prefs_dialog_size, QSize(640, 480));
    EXPECT_EQ(w.hub->prefs_index, 2);

    // One index for every kind: a point's dialog has no third page and keeps its first, while
    // the remembered index stays 2 until the user picks another page.
    user = [](ConfigDialog& dialog)
    {
        EXPECT_EQ(dialog.size(), QSize(640, 480));
        EXPECT_EQ(dialog.current_index(), 0);
    };
    w.hub->open_style_editor(*w.tree->object("Point"));
    EXPECT_EQ(w.hub->prefs_index, 2);

    // The dialog opens on page 0, so selecting page 1 is a real change made by the user, and it
    // replaces the remembered 2. The new size replaces the old one in the same session.
    user = [](ConfigDialog& dialog)
    {
        QSignalSpy pages(&dialog, &ConfigDialog::currentChanged);
        dialog.set_current_index(1);
        EXPECT_EQ(pages.count(), 1);
        dialog.resize(500, 400);
    };
    w.hub->open_style_editor(*w.tree->object("Point"));
    EXPECT_EQ(w.hub->prefs_index, 1);
    EXPECT_EQ(w.hub->prefs_dialog_size, QSize(500, 400));

    // A cube has two pages, so the index 1 left by the point's dialog exists here and is selected
    // at opening, this time for another kind of object.
    user = [](ConfigDialog& dialog)
    {
        EXPECT_EQ(dialog.size(), QSize(500, 400));
        EXPECT_EQ(dialog.current_index(), 1);
    };
    w.hub->open_style_editor(*w.tree->object("Cube"));
    EXPECT_EQ(hook.runs, 4);
}

TEST(StyleEditor, OkAppliesEveryKindsStyleChangeToTheObject)
{
    StyleWorld w;
    auto marker = std::make_shared<RecordingVisual>();
    // Registered as one of the object's 3-D visuals, so that the restyling triggered by OK can be
    // observed without a real viewer.
    w.tree->object("Point")->vs3d["viewer"] = marker;
    const struct
    {
        const char* kind;
        std::size_t page;
        // Runs while the dialog is open and fills in rows by position; `check` runs after it has
        // closed and looks at the object itself.
        std::function<void(ConfigDialog&)> edit;
        std::function<void()> check;
    } cases[] = {
        {"Point", 0,
         [](ConfigDialog& d)
         {
             auto* page = page_of<HostPage>(d, 0);
             // Row 1 is the marker size and row 3 the face colour.
             qobject_cast<QLineEdit*>(page->fields.at(1))->setText("9");
             qobject_cast<QLineEdit*>(page->fields.at(3))->setText("10, 20, 30");
         },
         [&]
         {
             const auto& s =
                 std::dynamic_pointer_cast<gopoint::point::Point>(w.tree->object("Point"))
                     ->atom_style;
             EXPECT_EQ(s.size, 9);
             // Three components were typed; the stored colour has a fourth, 255, although the
             // opacity row was not touched.
             EXPECT_EQ(s.face_color, (std::vector<double>{10, 20, 30, 255}));
             // Two rows were changed, yet the visual gets a single update. The assertion also
             // guards the element access that follows.
             ASSERT_EQ(marker->updates.size(), 1U);
             EXPECT_EQ(marker->updates[0].marker_size, 9);
         }},
        {"Line", 0,
         [](ConfigDialog& d)
         {
             auto* page = page_of<HostPage>(d, 0);
             qobject_cast<QLineEdit*>(page->fields.at(0))->setText("4.5");
             qobject_cast<QLineEdit*>(page->fields.at(2))->setText("128");
             qobject_cast<QCheckBox*>(page->fields.at(3))->setChecked(true);
         },
         [&]
         {
             const auto& s =
                 *std::dynamic_pointer_cast<goline::line::Line>(w.tree->object("Line"))->line_style;
             EXPECT_EQ(s.width, 4.5);
             EXPECT_EQ(s.opacity, 128);
             // The edit did not touch the colour row. Its fourth component follows the opacity, so
             // an opacity of 128 gives {255, 255, 0, 128}.
             EXPECT_EQ(s.color, (std::vector<double>{255, 255, 0, 128}));
             EXPECT_TRUE(s.closed);
         }},
        {"Label", 0,
         [](ConfigDialog& d)
         {
             page_of<golabel::looksheets::GraphicsPage>(d, 0)->angle->setText("30");
         },
         [&]
         {
             EXPECT_EQ(std::dynamic_pointer_cast<golabel::label::Label>(w.tree->object("Label"))
                           ->text_style.angle,
                       30);
         }},
        {"Tsurface", 0,
         [](ConfigDialog& d)
         {
             auto* page = page_of<HostPage>(d, 0);
             qobject_cast<QCheckBox*>(page->fields.at(1))->setChecked(true);
             // This colour row takes four components as fractions of one, unlike the point's face
             // colour with three whole numbers up to 255.
             qobject_cast<QLineEdit*>(page->fields.at(4))->setText("1, 0, 0, 0.5");
         },
         [&]
         {
             const auto& s =
                 std::dynamic_pointer_cast<gotsurf::surface::Tsurface>(w.tree->object("Tsurface"))
                     ->surf_style;
             EXPECT_TRUE(s.draw_edge);
             EXPECT_EQ(s.edge_color, (std::array<double, 4>{1, 0, 0, 0.5}));
         }},
        {"Gsurface", 0,
         [](ConfigDialog& d)
         {
             // The same page as for a Tsurface: row 0 switches the faces and row 1 the edges.
             qobject_cast<QCheckBox*>(page_of<HostPage>(d, 0)->fields.at(0))->setChecked(false);
         },
         [&]
         {
             EXPECT_FALSE(
                 std::dynamic_pointer_cast<gogsurf::surface::Gsurface>(w.tree->object("Gsurface"))
                     ->surf_style.draw_face);
         }},
        {"Cube", 0,
         [](ConfigDialog& d)
         {
             auto* page = page_of<HostPage>(d, 0);
             // The row starts from the lower end of the current clip, {1, 2}, written with a
             // decimal. Both ends are then moved, giving {-1, 3}.
             EXPECT_EQ(qobject_cast<QLineEdit*>(page->fields.at(0))->text(), "1.0");
             qobject_cast<QLineEdit*>(page->fields.at(0))->setText("-1");
             qobject_cast<QLineEdit*>(page->fields.at(1))->setText("3");
         },
         [&]
         {
             EXPECT_EQ(w.tree->object("Cube")->prop.at("amp").colorClip,
                       (std::array<double, 2>{-1, 3}));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Neither Accepted nor Rejected, so a dialog that never ran cannot pass the check below.
        int result = -1;
        ExecHook hook(
            [&](ConfigDialog& dialog)
            {
                c.edit(dialog);
                press(dialog, "OK");
                // Read inside the hook, because the dialog no longer exists once the editor call
                // returns.
                result = dialog.result();
            });
        w.hub->open_style_editor(*w.tree->object(c.kind));
        EXPECT_EQ(result, QDialog::Accepted);
        c.check();
    }
}

TEST(StyleEditor, ATextThatDoesNotConvertKeepsTheStyleAndTheDialogOpen)
{
    StyleWorld w;
    // One point serves all cases, which works because a refused text must leave its style as it
    // was.
    const auto point = std::dynamic_pointer_cast<gopoint::point::Point>(w.tree->object("Point"));
    const struct
    {
        std::size_t row;
        // Each text breaks a different rule: no number at all, two components instead of three,
        // 256 as one above the limit, a letter among numbers, a fraction where a whole number is
        // needed, and nothing but blanks.
        const char* text;
        const char* error;
    } cases[] = {
        {1, "big", "'Size' needs a number, not 'big'"},
        {3, "10, 20",
         "'Face color' needs three whole numbers from 0 to 255 (r, g, b), not "
         "'10, 20'"},
        {3, "10, 20, 256", "'Face color' needs three whole numbers from 0 to 255"},
        {3, "10, x, 30",
         "'Face color' needs three whole numbers from 0 to 255 (r, g, b), not "
         "'10, x, 30'"},
        {4, "12.5", "'Opacity' needs a whole number from 0 to 255, not '12.5'"},
        {0, "  ", "'Symbol' needs a marker name"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        utils::logger::CaptureSink sink;
        ExecHook hook(
            [&](ConfigDialog& dialog)
            {
                auto* page = page_of<HostPage>(dialog, 0);
                // A valid edge width goes in next to the bad text. The check on `edge_width` below
                // then shows that one bad row holds back the good ones too, rather than leaving
                // the style half applied.
                qobject_cast<QLineEdit*>(page->fields.at(2))->setText("7");
                qobject_cast<QLineEdit*>(page->fields.at(c.row))->setText(c.text);
                press(dialog, "OK");
                EXPECT_TRUE(dialog.isVisible());
            });
        w.hub->open_style_editor(*point);
        EXPECT_EQ(point->atom_style.edge_width, utils::plotting::ATOM_STYLE.edge_width);
        // Exactly one message is expected per refused OK; the substring match leaves room for text
        // around it.
        EXPECT_THAT(sink.texts(), ElementsAre(HasSubstr(c.error)));
    }
}

TEST(StyleEditor, RightClickOpensTheItemsObject)
{
    StyleWorld w;
    std::string opened;
    ExecHook hook(
        [&](ConfigDialog& dialog)
        {
            opened = dialog.objname.toStdString();
            EXPECT_EQ(page_names(dialog),
                      (std::vector<std::string>{"cbGraphicsPage", "cbDataInfoPage"}));
        });
    // Objects sit one level down, beneath the tree's top-level items, so the search goes through
    // the children of each top-level item and compares the first column.
    QTreeWidgetItem* cube_item = nullptr;
    for (int b = 0; b < w.tree->topLevelItemCount(); ++b)
    {
        for (int i = 0; i < w.tree->topLevelItem(b)->childCount(); ++i)
        {
            if (w.tree->topLevelItem(b)->child(i)->text(0) == "Cube")
            {
                cube_item = w.tree->topLevelItem(b)->child(i);
            }
        }
    }
    ASSERT_NE(cube_item, nullptr);
    w.tree->itemRightClicked = cube_item;
    w.hub->open_style_editor_rc();
    EXPECT_EQ(opened, "Cube");

    // Has a name but belongs to no object in the tree, which is a KeyError; having no
    // right-clicked item at all is a ValueError.
    QTreeWidgetItem ghost(QStringList{"ghost"});
    w.tree->itemRightClicked = &ghost;
    EXPECT_THROW(w.hub->open_style_editor_rc(), KeyError);
    w.tree->itemRightClicked = nullptr;
    EXPECT_THROW(w.hub->open_style_editor_rc(), ValueError);
    // Only the cube's opening ran the dialog; both failing calls threw before reaching it.
    EXPECT_EQ(hook.runs, 1);
}

TEST(HostStylePages, FollowTheStylePageProtocol)
{
    StyleWorld w;
    ConfigDialog dialog(w.tree, "Tsurface");
    // Every host page is built on the same Tsurface, including pages meant for other kinds. Each
    // must find its object by the dialog's name, and applying it untouched right after
    // `initialize` must not throw.
    for (const auto& spec : dialogs::hostforms::page_specs())
    {
        SCOPED_TRACE(spec.hub_name);
        HostPage page(&dialog, spec.hub_name);
        EXPECT_EQ(page.dob, w.tree->object("Tsurface"));
        EXPECT_EQ(page.get_name(), QString(spec.NAME));
        page.initialize();
        page.apply_changes();
    }
    // A tsurf draws no vertex markers: the point graphics page has nothing to set on it.
    HostPage markers(&dialog, "ptGraphicsPage");
    markers.initialize();
    EXPECT_TRUE(markers.fields.empty());
    // An unknown page name and, below, an unknown object name are both refused in the constructor,
    // before `initialize` is called.
    EXPECT_THROW(HostPage(&dialog, "nosuchPage"), KeyError);
    ConfigDialog ghost(w.tree, "ghost");
    EXPECT_THROW(HostPage(&ghost, "tsGraphicsPage"), KeyError);
}

TEST(HostStylePages, CubeClipMustRunUpwards)
{
    StyleWorld w;
    ConfigDialog dialog(w.tree, "Cube");
    HostPage page(&dialog, "cbGraphicsPage");
    page.initialize();
    // Only the lower end is raised, to 5, while the upper stays at 2, so the range would run
    // downwards. The page is used without its OK button, so the error reaches the test as an
    // exception, and the clip must still be {1, 2}.
    qobject_cast<QLineEdit*>(page.fields.at(0))->setText("5");
    EXPECT_THROW(page.apply_changes(), ValueError);
    EXPECT_EQ(w.tree->object("Cube")->prop.at("amp").colorClip, (std::array<double, 2>{1, 2}));
}

} // namespace
