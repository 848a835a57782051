// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/workbook/SheetLoad.h"

#include "core/Errors.h"
#include "core/Messages.h"
#include "csvimport/workbook/Workbook.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <thread>
#include <vector>

namespace workbook {

namespace {

// Tables with more rows are measured in two halves, the lower one on a thread of its own.
constexpr int kMeasureRowsAlone = 65536;

std::vector<int> widestTexts(const core::CellTable& table, const core::TextWidths& measure)
{
    const int rows = table.rowCount();
    std::vector<int> top(static_cast<size_t>(table.colCount()), 0);
    if (rows <= kMeasureRowsAlone) {
        measure.widen(table, 0, rows, top);
        return top;
    }
    std::vector<int> bottom = top;
    const int half = rows / 2;
    std::exception_ptr otherFailure;
    {
        std::jthread other([&] {
            try {
                measure.widen(table, half, rows, bottom);
            } catch (...) {
                otherFailure = std::current_exception();
            }
        });
        measure.widen(table, 0, half, top);
    }
    if (otherFailure)
        std::rethrow_exception(otherFailure);
    for (size_t c = 0; c < top.size(); ++c)
        top[c] = std::max(top[c], bottom[c]);
    return top;
}

} // namespace

csv::LoadedTable loadSheet(const std::string& path, int sheet, bool titlesOnTop, int minRows,
                           core::Progress* progress, const core::TextWidths* measure)
{
    Workbook book(path);
    if (sheet < 0 || sheet >= static_cast<int>(book.sheetNames().size()))
        throw core::Error(msg::noSuchSheet(std::to_string(sheet + 1)));
    csv::LoadedTable loaded;
    loaded.table = book.readSheet(sheet, titlesOnTop, minRows, INT_MAX, progress);
    if (measure)
        loaded.widest = widestTexts(loaded.table, *measure);
    return loaded;
}

} // namespace workbook
