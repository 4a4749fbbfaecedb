// The host's viewer widget that holds a viewer canvas, and the chain of host objects through
// which a canvas finds the main window: the viewer, the window it sits in, and so on up to the
// object that knows the main window.
#pragma once

#include "tavik/core/cube_section.h"

#include <QWidget>

#include <functional>
#include <string>

class QToolButton;
class QVBoxLayout;

namespace tavik::gui::mainwindow
{
class MainWindow;
}

namespace tavik::plotting::viewer
{

/// One object of the host's chain above a canvas. Each holds the object above it as
/// `host_parent` (the host's own link, not Qt's parent); the object that ends the chain holds
/// the main window as `main`. Neither is owned.
struct HostNode
{
    virtual ~HostNode() = default;
    HostNode* host_parent = nullptr;
    gui::mainwindow::MainWindow* main = nullptr;
};

/// The viewer widget: a column with the checkable pick button `pick_btn` above the place where
/// the viewer puts its canvas (`add_canvas`). GUI thread only.
class Viewer : public QWidget, public HostNode
{
    Q_OBJECT

public:
    /// `up` is the host object above the viewer; `qt_parent` its Qt parent.
    explicit Viewer(HostNode* up = nullptr, QWidget* qt_parent = nullptr);

    /// Checkable; checked while the canvas picks points.
    QToolButton* const pick_btn;

    /// Puts `canvas` under the pick button (the viewer becomes its Qt parent); from then on
    /// every toggle of the button calls `toggle_pick` with its checked state.
    void add_canvas(QWidget* canvas, std::function<void(bool)> toggle_pick);

private:
    QVBoxLayout* column_;
};

/// A cube section handed to a canvas's section hooks.
using CubeSection = tavik::CubeSection;

} // namespace tavik::plotting::viewer
