// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TextWidths.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace core {

int TextWidths::width(const Advances& advances, std::string_view text) const
{
    // Four sums side by side: a width is wanted for millions of cells after a load. Advances
    // are small, so the sums of maxBytes of them stay far from overflowing.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = std::min(text.size(), maxBytes);
    int64_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        w0 += advances[p[i]];
        w1 += advances[p[i + 1]];
        w2 += advances[p[i + 2]];
        w3 += advances[p[i + 3]];
    }
    for (; i < n; ++i)
        w0 += advances[p[i]];
    const int64_t w = w0 + w1 + w2 + w3;
    return w > limit ? limit + 1 : static_cast<int>(w);
}

void TextWidths::widen(const CellTable& table, int firstRow, int endRow,
                       std::vector<int>& widest) const
{
    const int cols = table.colCount();
    if (widest.size() < static_cast<size_t>(cols))
        widest.resize(static_cast<size_t>(cols), 0);
    // Measured into a copy of this thread's own, written back at the end: two threads that
    // widen results lying side by side would otherwise fight over one cache line.
    std::vector<int> result(widest);
    widenInto(table, firstRow, endRow, result);
    widest = std::move(result);
}

void TextWidths::widenInto(const CellTable& table, int firstRow, int endRow,
                           std::vector<int>& widest) const
{
    const int cols = table.colCount();
    firstRow = std::max(firstRow, 0);
    if (firstRow == 0 && endRow > 0) {
        for (int c = 0; c < cols; ++c) {
            int& w = widest[static_cast<size_t>(c)];
            w = std::max(w, width(title, table.cell(c, 0)));
        }
        firstRow = 1;
    }
    const CellWidth cellWidth(*this);
    std::vector<size_t> bound(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c)
        bound[static_cast<size_t>(c)] = cellWidth.lengthBound(widest[static_cast<size_t>(c)]);
    table.visitLonger(firstRow, endRow, bound, [&](int c, int, std::string_view text) {
        int& w = widest[static_cast<size_t>(c)];
        const int measured = cellWidth(text);
        if (measured <= w)
            return bound[static_cast<size_t>(c)];
        w = measured;
        return cellWidth.lengthBound(w);
    });
}

TextWidths::CellWidth::CellWidth(const TextWidths& widths)
    : widths_(widths), widestByte_(widths.widestByte())
{
    // The pairs' sums must fit; with any advance outside 0..32767 every byte is looked up
    // alone.
    const Advances& body = widths.body;
    const auto [least, most] = std::minmax_element(body.begin(), body.end());
    if (*least < 0 || *most > 0x7FFF)
        return;
    pairs_.resize(0x10000);
    for (size_t second = 0; second < 256; ++second)
        for (size_t first = 0; first < 256; ++first)
            pairs_[first | second << 8] = static_cast<uint16_t>(body[first] + body[second]);
}

int TextWidths::widestByte() const
{
    return std::max(*std::max_element(body.begin(), body.end()), 0);
}

} // namespace core
