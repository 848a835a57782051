// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PodArray.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

// The texts of a rectangular table, addressed (column, row) from 0. Texts are byte strings,
// stored and returned unchanged.
//
// Texts live in two byte arenas: the buffer a Builder adopted (a loaded file, whose fields
// are kept where they were cut) and an overflow arena for texts written later. Every cell is
// an 8-byte handle into them, so a table costs little more than its texts. A cell may own one
// spare byte after its text: marking a cell (one byte more) and unmarking it (one byte less)
// then happen in place.
class CellTable {
public:
    CellTable() = default;
    CellTable(int cols, int rows);
    CellTable(const CellTable&) = default;
    CellTable& operator=(const CellTable&) = default;
    // The moved-from table is empty, 0 x 0.
    CellTable(CellTable&& other) noexcept;
    CellTable& operator=(CellTable&& other) noexcept;

    int colCount() const { return cols_; }
    int rowCount() const { return rows_; }

    // Changes the counts; every cell that remains keeps its text at its (column, row), new
    // cells are empty.
    void resize(int cols, int rows);

    // The stored text; empty outside the table. Valid until the next change of the table.
    std::string_view cell(int col, int row) const
    {
        if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
            return {};
        return textOf(handles_[static_cast<size_t>(row) * static_cast<size_t>(cols_) +
                               static_cast<size_t>(col)]);
    }
    // Nothing happens outside the table. `text` may be a view into this table. A text of
    // 2^31 bytes or more throws std::length_error.
    void setCell(int col, int row, std::string_view text);

    // Every cell empty, counts kept.
    void clearCells();

    // Moves the texts of column `from`, in every row, to column `to`; the columns between
    // shift by one towards `from`.
    void moveColumn(int from, int to);

    // Rows first, first+1, ... receive the rows order[0], order[1], ... (a permutation of
    // first .. first+order.size()-1). Every text moves with its row. An order that is no such
    // permutation of rows of the table changes nothing.
    void permuteRows(int first, const std::vector<int>& order);

    // Calls visit(col, row, text) for every cell of the rows from firstRow on whose text is
    // longer than bound[col] bytes, row after row and left to right in each row; visit returns
    // the column's new bound. `bound` holds a bound for every column. Reads only the cells'
    // lengths until one is longer, so a pass over a large table costs little.
    template <typename Visit>
    void visitLonger(int firstRow, std::vector<size_t>& bound, Visit&& visit) const
    {
        visitLonger(firstRow, rows_, bound, std::forward<Visit>(visit));
    }
    // The same for the rows [firstRow, endRow).
    template <typename Visit>
    void visitLonger(int firstRow, int endRow, std::vector<size_t>& bound, Visit&& visit) const
    {
        firstRow = std::max(firstRow, 0);
        endRow = std::min(endRow, rows_);
        if (firstRow >= endRow || cols_ == 0 || bound.size() < static_cast<size_t>(cols_))
            return;
        const size_t cols = static_cast<size_t>(cols_);
        size_t* b = bound.data();
        const uint64_t* h = handles_.data() + static_cast<size_t>(firstRow) * cols;
        for (int row = firstRow; row < endRow; ++row, h += cols)
            for (size_t c = 0; c < cols; ++c)
                if (lengthOf(h[c]) > b[c])
                    b[c] = visit(static_cast<int>(c), row, textOf(h[c]));
    }

    // Bytes the table holds on the heap, texts and bookkeeping together.
    size_t memoryUsage() const;

    // False guarantees that no cell ends with the marker byte (core/Marker.h): no text
    // stored since the table was built or cleared ended with it. True means some may.
    bool mayHoldMarks() const { return mayHoldMarks_; }

    // Builds a table row by row, for loading a whole file at once (core/CellTableBuilder.h).
    class Builder;

private:
    friend class Builder;

    // A handle: bits 0-31 offset, 32-62 length, 63 one spare byte after the text. Offsets
    // below bufferLimit_ are in buffer_, the others in overflow_ (from bufferLimit_ on).
    static constexpr uint64_t kSpareBit = uint64_t(1) << 63;
    static constexpr size_t kMaxLength = 0x7FFFFFFF;
    static constexpr uint64_t kSpace = uint64_t(1) << 32; // offsets and owned ends below
    static constexpr size_t kMaxBuffer = size_t(1) << 31;

    static uint32_t offsetOf(uint64_t h) { return static_cast<uint32_t>(h); }
    static size_t lengthOf(uint64_t h) { return static_cast<size_t>((h >> 32) & kMaxLength); }
    static size_t ownedOf(uint64_t h) { return lengthOf(h) + static_cast<size_t>(h >> 63); }
    static uint64_t makeHandle(uint64_t offset, uint64_t length, bool spare)
    {
        return offset | (length << 32) | (spare ? kSpareBit : 0);
    }

    const char* bytesAt(uint32_t offset) const
    {
        return offset < bufferLimit_ ? buffer_.data() + offset
                                     : overflow_.data() + (offset - bufferLimit_);
    }
    char* bytesAt(uint32_t offset)
    {
        return offset < bufferLimit_ ? buffer_.data() + offset
                                     : overflow_.data() + (offset - bufferLimit_);
    }
    std::string_view textOf(uint64_t h) const
    {
        const size_t length = lengthOf(h);
        return length ? std::string_view(bytesAt(offsetOf(h)), length) : std::string_view("", 0);
    }

    // Forgets the bytes a handle owns (they become garbage).
    void release(uint64_t h);
    // Copies text to the end of the overflow arena with a spare byte; returns its handle.
    uint64_t append(std::string_view text);
    // Compacts the arenas when their garbage outweighs the live texts.
    void collectGarbage();
    // Copies every live text of the overflow arena (and, when `all`, of the buffer too) into
    // a new overflow arena.
    void compact(bool all);

    int cols_ = 0;
    int rows_ = 0;
    detail::PodArray<uint64_t> handles_; // row-major
    std::string buffer_;
    size_t bufferLimit_ = 0;
    detail::PodArray<char> overflow_;
    size_t liveBuffer_ = 0;   // bytes of buffer_ owned by cells
    size_t liveOverflow_ = 0; // bytes of overflow_ owned by cells
    bool mayHoldMarks_ = false;
};

} // namespace core
