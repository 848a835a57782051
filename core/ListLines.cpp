// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListLines.h"

#include "core/Marker.h"

namespace core {

// Each view that forEachListLine hands over is copied into the vector, since a view is valid only
// during its call.
std::vector<std::string> listLines(int rowCount, int colCount, const CellReader& cell)
{
    std::vector<std::string> lines;
    forEachListLine(rowCount, colCount, cell,
                    [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void forEachListLine(int rowCount, int colCount, const CellReader& cell,
                     const std::function<void(std::string_view line)>& take)
{
    // One buffer serves every row; clear keeps its room, so later rows seldom allocate.
    std::string line;
    for (int row = 1; row < rowCount; ++row) {
        line.clear();
        for (int col = 0; col < colCount; ++col) {
            const std::string_view text = cell(col, row);
            // Unmarked cells, empty ones included, add nothing.
            if (isMarked(text))
                line.append(text);
        }
        if (!line.empty())
            take(line);
    }
}

} // namespace core
