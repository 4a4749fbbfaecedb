// The style editor's pages by kind and what it remembers between openings, on a dialog that
// stands in for the host's style dialog.
#include "../widgets/qt_app.h"

#include "tavik/utils/logger.h"
#include "tavik/utils/sprigs_style.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace tavik;

// What outlives a dialog. Both values are empty until the user resizes the dialog or changes the
// page, and run_style_editor writes them back through the references it is given.
struct StylePrefs
{
    std::optional<QSize> prefs_dialog_size;
    std::optional<int> prefs_index;
};

class Page : public QObject
{
public:
    std::string name;
    bool initialized = false;
    void initialize()
    {
        initialized = true;
    }
};

/// A style dialog whose modal run is the user's doing, given as `user`.
class Dialog : public QObject
{
    Q_OBJECT

public:
    std::vector<Page*> pages;
    std::vector<int> selected;
    std::optional<QSize> size;
    bool shown = false;
    std::function<void(Dialog&)> user;

    // Announces the new size as a real dialog would; the editor learns of it through this signal.
    void resize(const QSize& s)
    {
        size = s;
        Q_EMIT size_change(s);
    }
    void add_page(Page* page)
    {
        pages.push_back(page);
    }
    // Keeps a record of the pages selected through this call. A test that emits currentChanged
    // itself, as a user's click would, leaves the record untouched.
    void set_current_index(int index)
    {
        selected.push_back(index);
        Q_EMIT currentChanged(index);
    }
    void show()
    {
        shown = true;
    }
    // Runs the user's actions and returns at once, without an event loop, so what they change must
    // be picked up through direct signal connections.
    int exec()
    {
        if (user)
        {
            user(*this);
        }
        return 0;
    }

Q_SIGNALS:
    void size_change(const QSize& size);
    void currentChanged(int index);
};

// Opens the editor once and returns the page names in the order they were made. Pass `keep` to
// look at the dialog afterwards; otherwise a local one is used.
std::vector<std::string> run(const std::string& kind, StylePrefs& prefs,
                             std::function<void(Dialog&)> user = {}, Dialog* keep = nullptr)
{
    Dialog local;
    Dialog& dialog = keep != nullptr ? *keep : local;
    dialog.user = std::move(user);
    QObject context;
    // The pages are owned here and die on return, while a dialog passed as `keep` still lists
    // their raw pointers. Tests may read its other fields but must not follow `pages`.
    std::vector<std::unique_ptr<Page>> made;
    std::vector<std::string> names;
    utils::sprigs::run_style_editor<Dialog, Page>(
        dialog, kind, prefs.prefs_dialog_size, prefs.prefs_index,
        [&](const std::string& name, Dialog&)
        {
            made.push_back(std::make_unique<Page>());
            made.back()->name = name;
            names.push_back(name);
            return made.back().get();
        },
        &context);
    for (const auto& page : made)
    {
        EXPECT_TRUE(page->initialized);
    }
    return names;
}

TEST(StyleEditor, PagesByKindAndRememberedSizeAndPage)
{
    test::qt_app();
    StylePrefs prefs;
    Dialog first;
    // The user resizes to 640 by 480 and goes to page 2. Both must land in prefs, from where the
    // next opening takes them.
    EXPECT_THAT(run(
                    "Line", prefs,
                    [](Dialog& d)
                    {
                        d.resize({640, 480});
                        Q_EMIT d.currentChanged(2);
                    },
                    &first),
                ::testing::ElementsAre("lnGraphicsPage", "ptGraphicsPage", "lnDataInfoPage"));
    EXPECT_TRUE(first.selected.empty()); // nothing remembered at the first opening
    EXPECT_EQ(prefs.prefs_dialog_size, QSize(640, 480));
    EXPECT_EQ(prefs.prefs_index, 2);

    // Another kind of object with the same prefs: the size and the index left by the Line dialog
    // are applied to this one.
    Dialog second;
    EXPECT_THAT(run("Point", prefs, {}, &second),
                ::testing::ElementsAre("ptGraphicsPage", "ptDataInfoPage"));
    EXPECT_EQ(second.size, QSize(640, 480));
    EXPECT_THAT(second.selected, ::testing::ElementsAre(2)); // one index for every kind
    EXPECT_TRUE(second.shown);

    EXPECT_THAT(run("Gsurface", prefs), ::testing::ElementsAre("tsGraphicsPage", "gsDataInfoPage"));
    utils::logger::CaptureSink sink;
    Dialog survey;
    // A kind without pages must not open an empty dialog. The run returns no names and logs a
    // single message instead.
    EXPECT_TRUE(run("Survey", prefs, {}, &survey).empty());
    EXPECT_FALSE(survey.shown);
    EXPECT_THAT(sink.texts(),
                ::testing::ElementsAre("No style page is available for this geometry."));
}

} // namespace

#include "test_style_editor.moc"
