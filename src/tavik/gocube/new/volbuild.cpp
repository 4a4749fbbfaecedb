/*
 * Collects the names, fill method and nine numbers of a new cube and sends them out in one signal.
 * Toggling a method button records its key at once, while names and numbers are read when apply
 * runs. Apply converts the numbers, lays out each axis and checks that a real holds each value
 * exactly, all before the emit, so a throw on the way sends nothing.
 */
#include "tavik/gocube/new/volbuild.h"

#include "tavik/config/base.h"
#include "tavik/core/error.h"
#include "tavik/core/line_grid.h"
#include "tavik/core/numtext.h"
#include "tavik/gui/slotguard.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace tavik::gocube::new_::volbuild
{

using config::base::_;

namespace
{

/// A line number as the index holds it: a real, so it must be one that a real holds exactly.
double exact_real(std::int64_t value)
{
    // Up to 2^53 = 9007199254740992 a double holds every whole number; 9007199254740993 would be
    // rounded, so it is refused.
    constexpr std::int64_t k_exact = std::int64_t{1} << 53;
    if (value > k_exact || value < -k_exact)
    {
        throw ValueError("volume index value " + format_int(value) +
                         " is too large to be kept exactly");
    }
    return static_cast<double>(value);
}

} // namespace

const QString& Dialog::NAME()
{
    static const QString name = QStringLiteral("New cube from volume indexes");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    qRegisterMetaType<tavik::DictVidx>("tavik::DictVidx");
    setup_page();
}

void Dialog::setup_page()
{
    cube = create_lineedit(_("New cube"));
    layout()->addWidget(cube);
    property = create_lineedit(_("Property"));
    layout()->addWidget(property);

    rbZeros = new QRadioButton(_("zeros"));
    rbRandom = new QRadioButton(_("random"));
    rbIsum = new QRadioButton(_("index sum"));
    bgMethod = new QButtonGroup(this);
    auto* methods = new QHBoxLayout;
    methods->addWidget(new QLabel(_("Property method")));
    for (QRadioButton* rb : {rbZeros, rbRandom, rbIsum})
    {
        methods->addWidget(rb);
        bgMethod->addButton(rb);
    }
    layout()->addLayout(methods);

    frame = create_cubeframe();
    layout()->addWidget(frame);
    layout()->addWidget(create_action());

    for (QRadioButton* rb : {rbZeros, rbRandom, rbIsum})
    {
        // Changing the choice toggles two buttons, the one going off and the one going on;
        // set_method skips the first.
        connect(rb, &QRadioButton::toggled, this,
                [this, rb](bool)
                {
                    gui::slotguard::slot_guard(NAME().toStdString() + ": method",
                                               [this, rb]
                                               {
                                                   set_method(rb);
                                               });
                });
    }
    // The default takes the path of a user's choice, so `method` is set from here on.
    rbZeros->setChecked(true);
}

void Dialog::set_method(QRadioButton* rb)
{
    if (!rb->isChecked())
    {
        return;
    }
    const QString caption = rb->text();
    // Left is the caption before translation, which must match the text given to the button in
    // setup_page; right is the key to emit.
    const std::pair<const char*, const char*> keys[] = {
        {"zeros", "zeros"}, {"random", "random"}, {"index sum", "isum"}};
    for (const auto& [shown, key] : keys)
    {
        if (caption == _(shown))
        {
            method = key;
            return;
        }
    }
    throw ValueError("unknown value " + caption.toStdString());
}

void Dialog::apply()
{
    const std::array<std::int64_t, 9> n = frame->whole_numbers();
    // With first 100, last 205 and step 10 the count is the whole part of 105 / 10 plus 1, which
    // is 11, and the last number becomes 200 instead of 205.
    const LineAxis il = line_axis(n[0], n[1], n[2]);
    const LineAxis xl = line_axis(n[3], n[4], n[5]);
    const LineAxis dp = line_axis(n[6], n[7], n[8]);
    // Filled by position: first, last, step and count for each axis in turn.
    DictVidx dict_vidx{exact_real(il.first), exact_real(il.last),  exact_real(il.step),
                       exact_real(il.count), exact_real(xl.first), exact_real(xl.last),
                       exact_real(xl.step),  exact_real(xl.count), exact_real(dp.first),
                       exact_real(dp.last),  exact_real(dp.step),  exact_real(dp.count)};
    // The values are stored as reals, so this flag is what lets dict_vidx_table show 100 and not
    // 100.0.
    dict_vidx.whole = true;
    const QString cube_name = cube->edit->text();
    const QString prop_name = property->edit->text();
    Q_EMIT sig_start(dict_vidx, cube_name, prop_name, method);
}

} // namespace tavik::gocube::new_::volbuild
