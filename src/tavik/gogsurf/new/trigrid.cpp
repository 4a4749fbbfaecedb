/*
 * Presents the form that collects the inputs for gridding a surface and hands them on as one
 * signal. The constructor builds the input row, then the output rows, and checks a default radio
 * button through the same slot as a click, so the method key is filled before the user acts.
 * load_object derives an output name from the grabbed object. apply converts the range texts,
 * turns them into two line axes and emits sig_start.
 */
#include "tavik/gogsurf/new/trigrid.h"

#include "tavik/api/dataobject.h"
#include "tavik/config/base.h"
#include "tavik/core/line_grid.h"
#include "tavik/core/numtext.h"
#include "tavik/gui/slotguard.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavik::gogsurf::new_::trigrid
{

using config::base::_;

const QString& Dialog::NAME()
{
    static const QString name = _("Create Gsurf from Tsurf");
    return name;
}

Dialog::Dialog(QWidget* parent)
    : HandyDialog(parent, widgets::formkit::form_texts(NAME()))
{
    // Qt needs the type registered to carry it through a queued connection; the name is spelled as
    // in the signature of sig_start.
    qRegisterMetaType<tavik::DictSidx>("tavik::DictSidx");
    setup_page_input();
    setup_page_output();
}

void Dialog::setup_page_input()
{
    grabob = create_grabob(_("Input Tsurf"), {}, {}, std::vector<std::string>{"Tsurface"});
    layout()->addWidget(grabob);
}

void Dialog::setup_page_output()
{
    gsurf = create_lineedit(_("Output Gsurf"));
    layout()->addWidget(gsurf);

    rbNearest = new QRadioButton(_("nearest"));
    rbLinear = new QRadioButton(_("linear"));
    rbCubic = new QRadioButton(_("cubic"));
    bgMethod = new QButtonGroup(this);
    auto* methods = new QHBoxLayout;
    methods->addWidget(new QLabel(_("Interpolation method")));
    for (QRadioButton* rb : {rbNearest, rbLinear, rbCubic})
    {
        methods->addWidget(rb);
        bgMethod->addButton(rb);
    }
    layout()->addLayout(methods);

    auto* ln_range = new QGroupBox(_("Output gsurf range (in LN domain)"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(_("Iline first, last, step")), 0, 0);
    grid->addWidget(new QLabel(_("Xline first, last, step")), 1, 0);
    // These are the addresses of the member pointers, so the loop can create each edit and store
    // it in its field at once. Row 0 is inline and row 1 crossline; col + 1 leaves column 0 to the
    // captions.
    QLineEdit** edits[2][3] = {{&le_il_frst, &le_il_last, &le_il_ncrt},
                               {&le_xl_frst, &le_xl_last, &le_xl_ncrt}};
    for (int row = 0; row < 2; ++row)
    {
        for (int col = 0; col < 3; ++col)
        {
            *edits[row][col] = new QLineEdit;
            grid->addWidget(*edits[row][col], row, col + 1);
        }
    }
    ln_range->setLayout(grid);
    layout()->addWidget(ln_range);
    // Shown for the map-coordinate range to come; nothing reads it.
    layout()->addWidget(new QGroupBox(_("Output gsurf range (in XY domain)")));
    layout()->addWidget(create_action());

    for (QRadioButton* rb : {rbNearest, rbLinear, rbCubic})
    {
        connect(rb, &QRadioButton::toggled, this,
                [this, rb](bool)
                {
                    // set_method can throw, and Qt does not support exceptions leaving a slot, so
                    // the call runs through slot_guard.
                    gui::slotguard::slot_guard(NAME().toStdString() + ": method",
                                               [this, rb]
                                               {
                                                   set_method(rb);
                                               });
                });
    }
    // The default takes the path of a user's choice, so `method` is set from here on.
    rbLinear->setChecked(true);
}

void Dialog::set_method(QRadioButton* rb)
{
    // One choice toggles two buttons of the exclusive group, the old one off and the new one on;
    // only the button now checked may record its key.
    if (!rb->isChecked())
    {
        return;
    }
    const QString caption = rb->text();
    // The key comes from a fresh translation each time, as the captions were made.
    for (const char* key : {"linear", "nearest", "cubic"})
    {
        // Captions are compared in translated form, but the untranslated key is stored, so
        // receivers do not depend on the language. If two keys shared a translation, the first in
        // this order would win.
        if (caption == _(key))
        {
            method = key;
            return;
        }
    }
    throw ValueError("Unknown value");
}

void Dialog::load_object()
{
    // This replaces whatever was typed before: grabbing "Top" gives "Top_gs".
    gsurf->edit->setText(QString::fromStdString(grabbed_object().name) + "_gs");
}

void Dialog::apply()
{
    const QString tsurf_name = grabob->lineedit->edit->text();
    const QString gsurf_name = gsurf->edit->text();
    using widgets::formkit::whole_number;
    const std::int64_t il_frst = whole_number(le_il_frst->text(), "Iline first");
    const std::int64_t il_last = whole_number(le_il_last->text(), "Iline last");
    const std::int64_t il_ncrt = whole_number(le_il_ncrt->text(), "Iline step");
    const std::int64_t xl_frst = whole_number(le_xl_frst->text(), "Xline first");
    const std::int64_t xl_last = whole_number(le_xl_last->text(), "Xline last");
    const std::int64_t xl_ncrt = whole_number(le_xl_ncrt->text(), "Xline step");
    // The last number can move here. With first 100, last 207 and step 10, 107 / 10 has the whole
    // part 10, so there are 11 lines and the last becomes 100 + 10 x 10 = 200.
    const LineAxis il = line_axis(il_frst, il_last, il_ncrt);
    const LineAxis xl = line_axis(xl_frst, xl_last, xl_ncrt);
    // The values are matched by position: first, last, step, count, inline before crossline. A
    // swapped pair would still compile.
    const DictSidx dict_sidx_ln{il.first, il.last, il.step, il.count,
                                xl.first, xl.last, xl.step, xl.count};
    Q_EMIT sig_start(tsurf_name, gsurf_name, dict_sidx_ln, method);
}

} // namespace tavik::gogsurf::new_::trigrid
