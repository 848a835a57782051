// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Progress.h"
#include "core/TextWidths.h"
#include "csvimport/rules/Load.h"

#include <string>

namespace workbook {

// Reads sheet `sheet` (from 0) of the workbook at `path` into the table the window's load
// builds, as csv::loadTable does for a CSV file of the same cells: rows start at row 0 with
// titles on top, else at row 1; at least minRows rows; with `measure`, the widest text of each
// column (row 0 in the title font). Every failure is the reader's core::Error; a sheet the
// workbook does not have is one too. Reports progress to `progress` and ends with core::Abort
// when it asks to stop.
csv::LoadedTable loadSheet(const std::string& path, int sheet, bool titlesOnTop, int minRows,
                           core::Progress* progress = nullptr,
                           const core::TextWidths* measure = nullptr);

} // namespace workbook
