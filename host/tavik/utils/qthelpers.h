// Small widget helpers of the host.
#pragma once

#include <functional>

class QToolButton;
class QWidget;

namespace tavik::utils::qthelpers
{

/// A help tool button, a child of `parent`, that calls `triggered` when the user activates it.
/// An error that `triggered` raises is logged at error level and goes no further (the button's
/// handler is an outermost handler of Qt). GUI thread only.
QToolButton* create_toolbutton_help(QWidget* parent, std::function<void()> triggered);

} // namespace tavik::utils::qthelpers
