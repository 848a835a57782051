// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CellTable.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace core {

// How wide texts are drawn: the advance in pixels of every byte, read through Windows-1252,
// in the font of the cells and in the font of the title row. Plain values, so widths can be
// taken on any thread.
struct TextWidths {
    using Advances = std::array<int, 256>;
    Advances body{};
    Advances title{};
    int limit = 0;       // widths are counted up to limit, and beyond it are limit + 1
    size_t maxBytes = 0; // only the first maxBytes bytes of a text are measured

    // The width of a text in the given advances.
    int width(const Advances& advances, std::string_view text) const;

    // The cell font's widest byte; 0 when every advance is 0 or less.
    int widestByte() const;
    // How long a text in the cell font may be and still be no wider than `width` pixels,
    // whatever its bytes: longer texts may be wider, shorter ones never are. widestByte() as
    // given saves finding it again.
    size_t lengthBound(int width, int widest) const
    {
        return width > limit || widest <= 0
                   ? SIZE_MAX
                   : static_cast<size_t>(width) / static_cast<size_t>(widest);
    }

    // Widens widest[c] to the widest text of column c in the rows [firstRow, endRow): row 0
    // in the title font, the others in the cell font. `widest` holds one value per column.
    // A text too short to beat the widest so far, even in its widest bytes, is not measured.
    void widen(const CellTable& table, int firstRow, int endRow, std::vector<int>& widest) const;

private:
    void widenInto(const CellTable& table, int firstRow, int endRow,
                   std::vector<int>& widest) const;
};

} // namespace core
