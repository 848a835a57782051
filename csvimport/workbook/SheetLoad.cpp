// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/workbook/SheetLoad.h"

#include "core/Errors.h"
#include "core/Messages.h"
#include "csvimport/workbook/Workbook.h"

#include <climits>
#include <string>

namespace workbook {

csv::LoadedTable loadSheet(const std::string& path, int sheet, bool titlesOnTop, int minRows,
                           core::Progress* progress, const core::TextWidths* measure)
{
    Workbook book(path);
    if (sheet < 0 || sheet >= static_cast<int>(book.sheetNames().size()))
        throw core::Error(msg::noSuchSheet(std::to_string(sheet + 1)));
    csv::LoadedTable loaded;
    loaded.table = book.readSheet(sheet, titlesOnTop, minRows, INT_MAX, progress);
    if (measure)
        loaded.widest = csv::widestTexts(loaded.table, *measure);
    return loaded;
}

} // namespace workbook
