// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs every path that cuts an import on the same bytes and says where they disagree: the
// whole read (buildTable), the window's load at several piece sizes and ways of sharing the
// work (loadTable), and pluvana-lijst's streaming and table paths. Bytes that start as a
// workbook go the workbook way in both programs: the window's load of the first sheet and
// pluvana-lijst must give the same table or the same failure. Plain C++: used by a test table
// and by a fuzz target.
#include "cli/Converter.h"
#include "core/CellTable.h"
#include "core/Errors.h"
#include "core/ListLines.h"
#include "core/Marker.h"
#include "core/Messages.h"
#include "csvimport/rules/Encoding.h"
#include "csvimport/rules/Load.h"
#include "csvimport/rules/Table.h"
#include "csvimport/rules/WorkbookSniff.h"
#if PLUVANA_HAS_WORKBOOKS
#include "csvimport/workbook/SheetLoad.h"
#endif

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace everypath {

// How a file is imported, as both the window and pluvana-lijst can be told.
struct Mode {
    bool fixedWidth = false;
    std::optional<char> separator; // separator mode; none: chosen automatically
    std::vector<int> splits;       // fixed-width mode: ascending, each above 0
    bool titles = false;
    csv::Charset charset = csv::Charset::Automatic;
};

inline std::string describe(const Mode& mode)
{
    std::string text;
    if (mode.fixedWidth) {
        text = "fixed";
        for (int split : mode.splits)
            text += " " + std::to_string(split);
    } else if (mode.separator) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(*mode.separator));
        text = std::string("separator ") + hex;
    } else {
        text = "automatic";
    }
    text += mode.titles ? ", titles" : ", no titles";
    text += mode.charset == csv::Charset::Automatic     ? ", charset automatic"
            : mode.charset == csv::Charset::Windows1252 ? ", Windows-1252"
                                                        : ", UTF-8";
    return text;
}

inline csv::ImportChoices choicesFor(const Mode& mode)
{
    csv::ImportChoices choices;
    choices.fixedWidth = mode.fixedWidth;
    choices.splits = mode.splits;
    choices.automatic = !mode.separator;
    choices.separator = mode.separator.value_or(',');
    choices.titlesOnTop = mode.titles;
    choices.charset = mode.charset;
    return choices;
}

// The list the window makes of a table once every data cell is selected.
inline std::string listOf(core::CellTable table)
{
    for (int r = 1; r < table.rowCount(); ++r)
        for (int c = 0; c < table.colCount(); ++c)
            table.setCell(c, r, core::mark(table.cell(c, r)));
    std::string list;
    core::forEachListLine(
        table.rowCount(), table.colCount(), [&](int col, int row) { return table.cell(col, row); },
        [&](std::string_view line) {
            list += line;
            list += "\r\n";
        });
    return list;
}

// Where two tables differ; empty when they hold the same texts.
inline std::string tableDifference(const core::CellTable& a, const core::CellTable& b)
{
    if (a.rowCount() != b.rowCount() || a.colCount() != b.colCount())
        return std::to_string(a.colCount()) + " by " + std::to_string(a.rowCount()) +
               " cells, not " + std::to_string(b.colCount()) + " by " +
               std::to_string(b.rowCount());
    for (int r = 0; r < a.rowCount(); ++r)
        for (int c = 0; c < a.colCount(); ++c)
            if (a.cell(c, r) != b.cell(c, r))
                return "cell (" + std::to_string(c) + ", " + std::to_string(r) + ") is '" +
                       std::string(a.cell(c, r)) + "', not '" + std::string(b.cell(c, r)) + "'";
    return {};
}

struct CliOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline CliOutcome runConverter(const Mode& mode, const std::string& file, cli::Path path)
{
    cli::Options options;
    options.input = file;
    options.titles = mode.titles;
    options.charset = mode.charset;
    if (mode.fixedWidth)
        options.splits = mode.splits;
    else
        options.separator = mode.separator;
    std::ostringstream out;
    std::ostringstream err;
    CliOutcome outcome;
    outcome.status = cli::run(options, {-1, out, err, false}, path);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// The ways the window's load shares its work that a test runs: tiny pieces make every line
// end fall on every piece boundary, a small share-from makes the rest be cut on two threads.
inline std::vector<csv::LoadSharing> sharings(const std::vector<size_t>& pieces)
{
    std::vector<csv::LoadSharing> all{csv::LoadSharing{}}; // a small file: read whole
    for (size_t i = 0; i < pieces.size(); ++i) {
        csv::LoadSharing sharing;
        sharing.piece = pieces[i];
        sharing.cutWhileReadingFrom = 1;
        sharing.shareRestFrom = i % 2 == 0 ? 1 : pieces[i] * 4;
        sharing.measureRowsAlone = 1;
        all.push_back(sharing);
    }
    return all;
}

// A workbook in `file`: the window's load of its first sheet, and pluvana-lijst (which takes
// no separator, fixed widths or character set for a workbook) on both its paths.
inline std::string workbookDisagreement(const Mode& mode, const std::string& file,
                                        const std::string& where)
{
    std::optional<core::CellTable> window;
    std::string failure;
#if PLUVANA_HAS_WORKBOOKS
    try {
        window = workbook::loadSheet(file, 0, mode.titles, 0).table;
    } catch (const core::Error& error) {
        failure = error.what();
    }
#else
    failure = msg::workbooksNotSupported(file);
#endif
    const CliOutcome stream = runConverter(mode, file, cli::Path::Stream);
    const CliOutcome table = runConverter(mode, file, cli::Path::Table);
    if (stream.status != table.status || stream.out != table.out || stream.err != table.err)
        return "pluvana-lijst's stream gave exit " + std::to_string(stream.status) + " '" +
               stream.err + "', its table exit " + std::to_string(table.status) + " '" + table.err +
               "' on a workbook" + where;
    if (window) {
        if (table.status != cli::kSuccess || table.out != listOf(*window))
            return "pluvana-lijst gave exit " + std::to_string(table.status) + " '" + table.out +
                   "' '" + table.err + "' on a workbook, the window's list is '" + listOf(*window) +
                   "'" + where;
        return {};
    }
    // An empty sheet is an empty input to pluvana-lijst, as an empty file is.
    const std::string expected = failure == msg::kFileIsEmpty ? msg::inputIsEmpty(file) : failure;
    if (table.status != cli::kFailure || table.err != msg::kCliPrefix + expected + "\n")
        return "the window's load of a workbook failed with '" + failure +
               "', pluvana-lijst gave exit " + std::to_string(table.status) + " '" + table.err +
               "'" + where;
    return {};
}

// Runs every path on `bytes`, written to `file`, in `mode`; empty when all agree, else the first
// disagreement found.
inline std::string disagreement(const std::string& bytes, const Mode& mode, const std::string& file,
                                const std::vector<size_t>& pieces = {1, 2, 3, 5, 16, 4096})
{
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return "cannot write " + file;
    }
    const csv::ImportChoices choices = choicesFor(mode);
    const std::string where = " (" + describe(mode) + ")";
    if (workbook::looksLikeWorkbook(bytes))
        return workbookDisagreement(mode, file, where);

    // The whole read is the reference: a table, or the message it failed with.
    std::optional<core::CellTable> reference;
    std::string failure;
    try {
        reference = csv::buildTable(csv::toCp1252(bytes, mode.charset), choices, 0);
    } catch (const core::Error& error) {
        failure = error.what();
    }

    for (const csv::LoadSharing& sharing : sharings(pieces)) {
        const std::string load = "the load in pieces of " + std::to_string(sharing.piece);
        try {
            const csv::LoadedTable loaded = csv::loadTable(file, csv::OpenFailure::CannotOpen,
                                                           choices, 0, nullptr, nullptr, sharing);
            if (!reference)
                return load + " made a table where the whole read failed with '" + failure + "'" +
                       where;
            if (const std::string d = tableDifference(loaded.table, *reference); !d.empty())
                return load + ": " + d + where;
        } catch (const core::Error& error) {
            if (failure != error.what())
                return load + " failed with '" + error.what() + "', the whole read with '" +
                       failure + "'" + where;
        }
    }

    const CliOutcome stream = runConverter(mode, file, cli::Path::Stream);
    const CliOutcome table = runConverter(mode, file, cli::Path::Table);
    if (stream.status != table.status || stream.out != table.out || stream.err != table.err)
        return "pluvana-lijst's stream gave exit " + std::to_string(stream.status) + " '" +
               stream.out + "' '" + stream.err + "', its table exit " +
               std::to_string(table.status) + " '" + table.out + "' '" + table.err + "'" + where;
    if (reference) {
        if (table.status != cli::kSuccess || table.out != listOf(*reference))
            return "pluvana-lijst gave exit " + std::to_string(table.status) + " '" + table.out +
                   "' '" + table.err + "', the window's list is '" + listOf(*reference) + "'" +
                   where;
    } else if (failure != msg::kFileIsEmpty || table.status != cli::kFailure ||
               table.err != msg::kCliPrefix + msg::inputIsEmpty(file) + "\n") {
        return "the whole read failed with '" + failure + "', pluvana-lijst gave exit " +
               std::to_string(table.status) + " '" + table.err + "'" + where;
    }
    return {};
}

} // namespace everypath
