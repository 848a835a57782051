// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CellTable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

    // Measures many texts in the cell font: two bytes at a time, from a table of the advances
    // of every pair of bytes (made once, 128 KB).
    class CellWidth {
    public:
        explicit CellWidth(const TextWidths& widths);
        // width(body, text).
        int operator()(std::string_view text) const
        {
            if (pairs_.empty())
                return widths_.width(widths_.body, text);
            const uint16_t* pair = pairs_.data();
            const auto* p = reinterpret_cast<const unsigned char*>(text.data());
            const size_t n = std::min(text.size(), widths_.maxBytes);
            int64_t w0 = 0, w1 = 0;
            size_t i = 0;
            for (; i + 8 <= n; i += 8) {
                uint64_t eight;
                std::memcpy(&eight, p + i, 8); // the byte order does not change the sum
                w0 += pair[eight & 0xFFFF] + pair[(eight >> 32) & 0xFFFF];
                w1 += pair[(eight >> 16) & 0xFFFF] + pair[eight >> 48];
            }
            for (; i + 2 <= n; i += 2)
                w0 += pair[p[i] | p[i + 1] << 8];
            if (i < n)
                w1 += widths_.body[p[i]];
            const int64_t w = w0 + w1;
            return w > widths_.limit ? widths_.limit + 1 : static_cast<int>(w);
        }
        // lengthBound(width, widestByte()).
        size_t lengthBound(int width) const { return widths_.lengthBound(width, widestByte_); }

    private:
        const TextWidths& widths_;
        std::vector<uint16_t> pairs_; // empty when a pair's sum may not fit: bytes one by one
        int widestByte_;
    };

    // Widens widest[c] to the widest text of column c in the rows [firstRow, endRow): row 0
    // in the title font, the others in the cell font. `widest` holds one value per column.
    // A text too short to beat the widest so far, even in its widest bytes, is not measured.
    void widen(const CellTable& table, int firstRow, int endRow, std::vector<int>& widest) const;

private:
    void widenInto(const CellTable& table, int firstRow, int endRow,
                   std::vector<int>& widest) const;
};

} // namespace core
