// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/rules/Table.h"

#include "core/CellTableBuilder.h"
#include "core/Errors.h"
#include "core/LargePages.h"
#include "core/Messages.h"
#include "csvimport/rules/Cutter.h"
#include "csvimport/rules/Lines.h"
#include "csvimport/rules/Separator.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace csv {

size_t tableMemoryLimit()
{
    const size_t left = core::memoryLeft();
    if (left == SIZE_MAX)
        return left;
    // On a machine short of memory a small file still loads.
    const size_t spare = std::min(left / 8 + (size_t{64} << 20), left / 2);
    return left - spare;
}

std::optional<char> separatorFor(std::string_view text, const ImportChoices& choices)
{
    if (!choices.automatic)
        return choices.separator;
    LineReader lines(text);
    std::string_view first;
    std::string_view second;
    lines.next(first);
    lines.next(second);
    return chooseSeparator(first, second);
}

bool hasLine(std::string_view bytes)
{
    return !isEmptyFile(bytes);
}

core::CellTable buildTable(std::string fileBytes, const ImportChoices& choices, int minRows,
                           core::Progress* progress)
{
    core::CellTable::Builder builder(choices.titlesOnTop ? 0 : 1, std::move(fileBytes),
                                     tableMemoryLimit());
    std::string& buffer = builder.buffer();
    core::NoProgress silent;
    core::Progress& report = progress ? *progress : silent;
    // Lines are counted in 64 bits: a row count beyond int stops the load before the grid.
    long long lines = 0;
    const char* const start = buffer.data();
    const uint64_t total = buffer.size();
    auto endRow = [&](const char* at) {
        builder.endRow();
        if (++lines > INT_MAX - 2)
            throw core::Error(msg::kImportTooLarge);
        if ((lines & 0xFFFF) == 0) {
            report.report(static_cast<uint64_t>(at - start), total);
            report.checkCancelled();
        }
    };
    auto add = [&](std::string_view field) {
        builder.addField(field);
    };

    // A file is empty only without bytes or with a NUL first; in fixed-width mode one that
    // starts with 0x1A has no line, and gives the columns without a row of its own.
    if (isEmptyFile(buffer))
        throw core::Error(msg::kFileIsEmpty);
    Cutter cutter(choices);
    if (!cutter.fixedWidth())
        cutter.chooseSeparator(*firstTwoLines(buffer, true));
    char* const first = buffer.data();
    cutter.cut(first, first + buffer.size(), add,
               [&](std::string_view line) { endRow(line.data()); });
    return std::move(builder).finish(cutter.fixedWidth() ? cutter.fixedColumns() : 1, minRows);
}

core::CellTable buildPreview(std::string_view head, const ImportChoices& choices, int maxLines,
                             int maxCols, size_t maxCellBytes, size_t maxLineBytes)
{
    // The separator is chosen from the whole head, as the load chooses it from the whole
    // file; only the lines shown are copied, each cut short at maxLineBytes.
    Cutter cutter(choices, false);
    if (!cutter.fixedWidth())
        cutter.chooseSeparator(*firstTwoLines(head, true));
    std::vector<std::string_view> shown;
    size_t total = 0;
    cutter.lines(head.data(), head.data() + head.size(), [&](std::string_view line) {
        if (static_cast<int>(shown.size()) < maxLines) {
            shown.push_back(line.substr(0, maxLineBytes));
            total += shown.back().size();
        }
    });
    std::string copy;
    copy.reserve(total);
    for (std::string_view part : shown)
        copy.append(part);

    core::CellTable::Builder builder(0, std::move(copy));
    char* at = builder.buffer().data();
    int cols = 0;
    auto add = [&](std::string_view field) {
        if (cols++ < maxCols)
            builder.addField(field.substr(0, maxCellBytes));
    };
    for (std::string_view part : shown) {
        cols = 0;
        cutter.cutLine(at, at + part.size(), add);
        builder.endRow();
        at += part.size();
    }
    if (!cutter.fixedWidth())
        return std::move(builder).finish(1, 0);
    return std::move(builder).finish(std::min(cutter.fixedColumns(), maxCols), 0);
}

void LongestLine::feed(std::string_view bytes)
{
    for (char c : bytes) {
        if (ended)
            return;
        if (c == '\x1a') {
            ended = true;
        } else if (c == '\r') {
            current = 0;
            afterCr = true;
            continue;
        } else if (c == '\n' && afterCr) {
            // belongs to the line end
        } else {
            longest = std::max(longest, ++current);
        }
        afterCr = false;
    }
}

} // namespace csv
