// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CellTable.h"
#include "core/Progress.h"
#include "core/TextWidths.h"
#include "csvimport/rules/FileRead.h"
#include "csvimport/rules/Table.h"

#include <cstddef>
#include <string>
#include <vector>

namespace csv {

// A file's table, and the widest text of each column as the source grid measures it.
struct LoadedTable {
    core::CellTable table;
    std::vector<int> widest; // one per column; empty when no measure was asked for
};

// How a load shares its work between its threads: the one that loads cuts what a reading
// thread has read, a third cuts the second half of what is left when the reading ends, and
// a large table is measured in two halves on two threads. The defaults suit a school's files;
// tests make everything small, so that small files take every way.
struct LoadSharing {
    size_t piece = size_t{1} << 20;         // bytes read at a time
    size_t cutWhileReadingFrom = 1u << 20;  // smaller files are read first, then cut
    size_t shareRestFrom = size_t{1} << 20; // what is left to cut when the read ends is shared
    int measureRowsAlone = 65536;           // tables with more rows are measured in two halves
};

// The widest text of each column of `table` as `measure` measures it (row 0 in the title
// font). A table of more than `rowsAlone` rows is measured
// in two halves, the lower one on a thread of its own (on this one when no thread is to be
// had).
std::vector<int> widestTexts(const core::CellTable& table, const core::TextWidths& measure,
                             int rowsAlone = LoadSharing{}.measureRowsAlone);

// Reads the file at `path` and builds its table: the same table as
// buildTable(toCp1252(readWholeFile(path, failure), choices.charset), choices, minRows), with
// the same failures, cut by the same cutter. In separator mode a large file that is not UTF-8
// is cut on this thread while a second reads it, and what is left when the reading ends is
// cut on this one and a third; with `measure`, each line's texts are measured as it is cut.
// A file that turns out to be UTF-8 is converted whole and cut then (read again if the
// cutting changed its bytes), and a table not measured as it was cut is measured afterwards,
// in two halves on two threads when it is large. Reports how far it is to `progress` and
// ends with core::Abort when it asks to stop; every other thread has stopped by the time
// this returns or throws.
LoadedTable loadTable(const std::string& path, OpenFailure failure, const ImportChoices& choices,
                      int minRows, core::Progress* progress = nullptr,
                      const core::TextWidths* measure = nullptr, const LoadSharing& sharing = {});

} // namespace csv
