// The sample project of a first run: a small synthetic survey with a cube, two horizons, a fault,
// a well path and labels, so that a new user sees every kind of object at once.
#pragma once

#include <string>

namespace tavik::gui::objtree
{
class ObjectTree;
}

namespace tavik::app::sample
{

/// Fills the empty `tree` with the sample objects: the survey "sample_survey" (inlines 100 to
/// 200 every 25 m along x, crosslines 200 to 300 every 25 m along y), the cube "sample_cube"
/// (every second line, depths 0 to 1000 m every 20 m) with the property "AVGVEL", the
/// horizons "top_horizon" (a tsurf), "top_horizon_grid" and "base_horizon" (gsurfs on the
/// cube's lines, each with the property "Z" of its depths), the point set "fault_points", the
/// line "well_path", the labels "well_labels", and the survey's outline.
void fill_tree(gui::objtree::ObjectTree& tree);

/// Writes the sample project to `path` when no file is there; returns true when it wrote one.
bool write_sample_project(const std::string& path);

} // namespace tavik::app::sample
