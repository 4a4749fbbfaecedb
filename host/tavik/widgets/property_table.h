// The property table of the style pages: one row per property of an object, with the colour
// clip its colours are scaled to.
#pragma once

#include "tavik/core/blocks.h"

class QTableWidget;

namespace tavik::widgets::property_table
{

/// Fills `table` with one row per property of `prop`, in name order: the name, then the
/// minimum and maximum of its colour clip. Replaces what the table showed. The texts are plain
/// (never rich text) and not editable. Throws ValueError for no table. GUI thread only.
void refresh(QTableWidget* table, const PropMap& prop);

} // namespace tavik::widgets::property_table
