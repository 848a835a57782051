// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CellTable.h"
#include "core/Progress.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace workbook {

// The most rows and columns a sheet may have, as spreadsheet programs allow them.
inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

// An .xlsx or .ods workbook, opened to read its sheets into cell tables. Plain C++ on a zip
// library and an XML parser; no Qt.
//
// Every cell's text is the one the spreadsheet program shows: strings (rich-text runs joined),
// numbers in general format with a decimal comma, dates and times in their number format,
// booleans as WAAR/ONWAAR, a formula's cached value. A line break inside a cell becomes a
// blank, and every text is Windows-1252, converted from UTF-8 as a UTF-8 file's import
// converts it. A merged range keeps its text in its first cell. The table is the one the CSV
// import builds from a CSV file of the same cells: rows start at row 0 with titles on top, else
// at row 1; as many rows and columns as the last row and column that hold a text.
//
// Every failure throws core::Error with a Dutch message that names the file: not a workbook,
// damaged (a broken zip, malformed XML, a part missing), password-protected, too large when
// unpacked (all parts read count against the memory limit), more rows or columns than a sheet
// may have. A sheet without any text throws core::Error(msg::kFileIsEmpty) as an empty file
// does.
class Workbook {
public:
    // Opens the workbook at `path` and reads its list of sheets. `memoryLimit` caps the bytes
    // unpacked and the table built; 0 takes what the import may take (csv::tableMemoryLimit).
    explicit Workbook(const std::string& path, size_t memoryLimit = 0);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // The names of the sheets, in the workbook's order (UTF-8).
    const std::vector<std::string>& sheetNames() const;

    // The sheet a user names: a number counted from 1 or a name; -1 when there is none.
    int findSheet(const std::string& numberOrName) const;

    // The table of sheet `index` (from 0). At most `maxRows` rows of the sheet are read (a
    // preview); the table has at least minRows rows. Reports progress to `progress` and ends
    // with core::Abort when it asks to stop.
    core::CellTable readSheet(int index, bool titlesOnTop, int minRows = 0, int maxRows = INT_MAX,
                              core::Progress* progress = nullptr);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The text an .xlsx cell shows for a number under a number format (the format's code): a
// date or time format gives the date or time, anything else the general format.
// `date1904`: the workbook counts days from 1904. UTF-8.
std::string formatNumber(double value, const std::string& formatCode, bool date1904 = false);

// The general format of a number: up to 15 significant digits, decimal comma.
std::string generalFormat(double value);

} // namespace workbook
