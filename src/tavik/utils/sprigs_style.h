// The hub's style editor: the style pages of an object's kind in the style dialog, with the
// dialog's size and selected page remembered from one opening to the next for the life of the
// hub.
#pragma once

#include "tavik/utils/logger.h"

#include <QObject>
#include <QSize>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavik::utils::sprigs
{

/// The hub's names of the style pages of `geometry_type`, in order: "Point": ptGraphicsPage,
/// ptDataInfoPage; "Line": lnGraphicsPage, ptGraphicsPage, lnDataInfoPage; "Label":
/// lbGraphicsPage, lbDataInfoPage; "Tsurface": tsGraphicsPage, ptGraphicsPage, tsDataInfoPage;
/// "Gsurface": tsGraphicsPage, gsDataInfoPage; "Cube": cbGraphicsPage, cbDataInfoPage. None for
/// any other kind.
inline std::optional<std::vector<std::string>> style_pages(const std::string& geometry_type)
{
    if (geometry_type == "Point")
    {
        return std::vector<std::string>{"ptGraphicsPage", "ptDataInfoPage"};
    }
    if (geometry_type == "Line")
    {
        return std::vector<std::string>{"lnGraphicsPage", "ptGraphicsPage", "lnDataInfoPage"};
    }
    if (geometry_type == "Label")
    {
        return std::vector<std::string>{"lbGraphicsPage", "lbDataInfoPage"};
    }
    if (geometry_type == "Tsurface")
    {
        return std::vector<std::string>{"tsGraphicsPage", "ptGraphicsPage", "tsDataInfoPage"};
    }
    if (geometry_type == "Gsurface")
    {
        return std::vector<std::string>{"tsGraphicsPage", "gsDataInfoPage"};
    }
    if (geometry_type == "Cube")
    {
        return std::vector<std::string>{"cbGraphicsPage", "cbDataInfoPage"};
    }
    return std::nullopt;
}

/// Runs the style editor on `dialog` (built on the object's name), with what the editor
/// remembers between openings (`prefs_dialog_size`, `prefs_index`; none until a dialog reports
/// one): remembers every size it reports, resizes it to the remembered size, adds a page per name
/// of `style_pages` made by `make_page` (the page's `initialize` run first), selects the remembered
/// page, shows it, from then on remembers every change of its current page, and runs it modally.
/// For a kind without pages it logs the warning "No style page is available for this geometry." and
/// shows nothing. `Dialog` offers the signals `size_change(QSize)` and `currentChanged(int)`,
/// `resize`, `add_page`, `set_current_index`, `show` and `exec`; `context` ends the connections
/// when it goes.
template <class Dialog, class Page>
void run_style_editor(Dialog& dialog, const std::string& geometry_type,
                      std::optional<QSize>& prefs_dialog_size, std::optional<int>& prefs_index,
                      const std::function<Page*(const std::string&, Dialog&)>& make_page,
                      QObject* context)
{
    QObject::connect(&dialog, &Dialog::size_change, context,
                     [&prefs_dialog_size](const QSize& size)
                     {
                         prefs_dialog_size = size;
                     });
    if (prefs_dialog_size)
    {
        dialog.resize(*prefs_dialog_size);
    }
    const auto names = style_pages(geometry_type);
    if (!names)
    {
        logger::logger.warning("No style page is available for this geometry.");
        return;
    }
    for (const std::string& name : *names)
    {
        Page* page = make_page(name, dialog);
        page->initialize();
        dialog.add_page(page);
    }
    if (prefs_index)
    {
        dialog.set_current_index(*prefs_index);
    }
    dialog.show();
    // Connected only now, so that selecting the remembered page above is not stored again.
    QObject::connect(&dialog, &Dialog::currentChanged, context,
                     [&prefs_index](int index)
                     {
                         prefs_index = index;
                     });
    dialog.exec();
}

} // namespace tavik::utils::sprigs
