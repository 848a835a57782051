// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/rules/Table.h"

#include "core/CellTableBuilder.h"
#include "core/Errors.h"
#include "core/LargePages.h"
#include "core/Messages.h"
#include "csvimport/rules/Fields.h"
#include "csvimport/rules/Lines.h"
#include "csvimport/rules/Separator.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace csv {

namespace {

std::vector<int> sortedSplits(const ImportChoices& choices)
{
    std::vector<int> splits;
    for (int split : choices.splits)
        if (split > 0)
            splits.push_back(split);
    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
    return splits;
}

} // namespace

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
    return !textBeforeNul(bytes).empty();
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

    if (!choices.fixedWidth) {
        // The text ends at the first NUL. It is looked for a piece ahead of the line being
        // cut, so the cutting finds those bytes still in the cache.
        const std::string_view all(buffer);
        std::string_view line;
        LineReader firstTwo(all);
        firstTwo.next(line);
        firstTwo.next(line);
        const std::optional<char> sep =
            separatorFor(textBeforeNul(all.substr(0, firstTwo.offset())), choices);
        const char* const stop = all.data() + all.size();
        const char* scanned = all.data(); // no NUL before this
        const char* nul = stop;           // the end of the text, once found
        LineReader reader(all);
        FieldCutter cutter;
        constexpr size_t kAhead = 256 * 1024;
        while (reader.next(line)) {
            const char* lineEnd = line.data() + line.size();
            while (nul == stop && scanned < lineEnd) {
                const size_t piece =
                    std::max(static_cast<size_t>(lineEnd - scanned),
                             std::min(kAhead, static_cast<size_t>(stop - scanned)));
                const void* hit = std::memchr(scanned, '\0', piece);
                scanned += piece;
                if (hit)
                    nul = static_cast<const char*>(hit);
            }
            if (line.data() >= nul)
                break;
            lineEnd = std::min(lineEnd, nul);
            char* begin = buffer.data() + (line.data() - buffer.data());
            cutter.cut(begin, begin + (lineEnd - line.data()), sep, add);
            endRow(line.data());
            if (lineEnd == nul)
                break;
        }
        if (lines == 0)
            throw core::Error(msg::kFileIsEmpty);
        return std::move(builder).finish(1, minRows);
    }

    // A file is empty only without bytes or with a NUL first; one that starts with 0x1A has
    // no line here, and gives the columns without a row of its own.
    if (buffer.empty() || buffer.front() == '\0')
        throw core::Error(msg::kFileIsEmpty);
    const std::vector<int> splits = sortedSplits(choices);
    FixedLineReader reader(textBeforeEof(buffer));
    std::string_view line;
    while (reader.next(line)) {
        cutFixed(line, splits, true, add);
        endRow(line.data());
    }
    return std::move(builder).finish(static_cast<int>(splits.size()) + 1, minRows);
}

core::CellTable buildPreview(std::string_view head, const ImportChoices& choices, int maxLines,
                             int maxCols, size_t maxCellBytes, size_t maxLineBytes)
{
    // The separator is chosen from the whole head, as the load chooses it from the whole
    // file; only the lines shown are copied, each cut short at maxLineBytes.
    std::optional<char> sep;
    std::vector<std::string_view> shown;
    std::string_view line;
    size_t total = 0;
    auto take = [&](auto& reader) {
        while (static_cast<int>(shown.size()) < maxLines && reader.next(line)) {
            shown.push_back(line.substr(0, maxLineBytes));
            total += shown.back().size();
        }
    };
    if (!choices.fixedWidth) {
        const std::string_view text = textBeforeNul(head);
        sep = separatorFor(text, choices);
        LineReader reader(text);
        take(reader);
    } else {
        FixedLineReader reader(textBeforeEof(head));
        take(reader);
    }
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
    FieldCutter cutter;
    const std::vector<int> splits = sortedSplits(choices);
    for (std::string_view part : shown) {
        cols = 0;
        if (!choices.fixedWidth)
            cutter.cut(at, at + part.size(), sep, add);
        else
            cutFixed(std::string_view(at, part.size()), splits, false, add);
        builder.endRow();
        at += part.size();
    }
    if (!choices.fixedWidth)
        return std::move(builder).finish(1, 0);
    return std::move(builder).finish(std::min(static_cast<int>(splits.size()) + 1, maxCols), 0);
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
