// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CellTable.h"
#include "core/Marker.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

namespace core {

// Builds a table row by row, for loading a whole file at once.
class CellTable::Builder {
public:
    // Rows before firstRow stay empty. The builder takes over `buffer`: fields later
    // given as views into buffer() may be kept without copying them. The builder takes
    // at most memoryLimit bytes more than the buffer (its bookkeeping, copied texts and
    // the finished table's handles): an allocation beyond it throws TooLarge before it
    // is made.
    explicit Builder(int firstRow, std::string buffer = {}, size_t memoryLimit = SIZE_MAX);
    // A builder over `size` bytes at `base` that it does not own yet: they stay where they
    // are and may still be arriving, and a field is given only once its bytes are there.
    // Before finish(), adopt() hands the builder those bytes.
    Builder(int firstRow, const char* base, size_t size, size_t memoryLimit = SIZE_MAX);
    Builder(Builder&&) noexcept = default;
    Builder& operator=(Builder&&) noexcept = default;

    // The bytes may change in place (fields are cut there), the size may not.
    std::string& buffer() { return buffer_; }

    // Takes over the bytes the fields were cut from: the same bytes as at `base`, though
    // not necessarily in the same place.
    void adopt(std::string buffer);

    // A builder for the rows that follow this one's, to be cut by another thread from the
    // same bytes, from byte `from` on (after every field kept so far). It may take half of
    // the memory this one may still take. append() takes its rows back.
    Builder tail(size_t from);
    // Adds the ended rows of a builder made by tail() after this one's ended rows; this
    // one has no row begun. Fields of a row the tail did not end are dropped.
    void append(Builder&& tail);

    // The next field of the current row. A view into buffer() is kept where it is when it
    // starts after every field kept so far, and then owns the byte after it unless the
    // next field starts there; any other text is copied. The bytes of kept fields must
    // not change afterwards.
    void addField(std::string_view text)
    {
        ++rowFields_;
        if (fields_.size() == fields_.capacity())
            growFields();
        const size_t n = text.size();
        const auto at =
            reinterpret_cast<uintptr_t>(text.data()) - reinterpret_cast<uintptr_t>(base());
        // The common case, a field cut from the buffer after the last one kept, is kept
        // here; everything else (empty, copied, too long) takes the slow way.
        if (n == 0 || at < keptEnd_ || at >= bufferLimit_ || n > bufferLimit_ - at ||
            n > kMaxLength) {
            addOther(text);
            return;
        }
        if (text.back() == kMarker)
            mayHoldMarks_ = true;
        keep(at, n);
    }
    // The fields given so far, and the text of one of them. The fields of the current row
    // are the last ones; ending a row may move the fields before it.
    size_t fieldCount() const { return fields_.size(); }
    std::string_view field(size_t i) const
    {
        const uint64_t h = fields_[i];
        const size_t length = lengthOf(h);
        if (!length)
            return {};
        const uint32_t offset = offsetOf(h);
        return {offset < bufferLimit_ ? base() + offset
                                      : overflow_.data() + (offset - bufferLimit_),
                length};
    }

    // Ends the current row (also an empty one).
    void endRow()
    {
        if (rowsEnded_ != 0 && uniform_ && rowFields_ == uniformWidth_) {
            ++rowsEnded_;
            rowFields_ = 0;
            return;
        }
        endOtherRow();
    }

    // Columns: at least minCols and the widest row; rows: at least minRows and
    // firstRow + the rows ended. Fields of a row not ended are dropped.
    CellTable finish(int minCols, int minRows) &&;

    // The table would take more memory than the builder may take.
    class TooLarge : public std::bad_alloc {
    public:
        const char* what() const noexcept override;
    };

private:
    // Room for n more values in a growing array, counted against the limit first.
    template <typename T> void roomFor(detail::PodArray<T>& array, size_t n);
    void charge(size_t bytes);
    // Keeps the buffer's bytes [at, at + n) as the next field.
    void keep(size_t at, size_t n)
    {
        // The previous kept field's spare byte is this field's first byte.
        if (spareOwner_ != SIZE_MAX && at == keptEnd_) {
            fields_[spareOwner_] &= ~kSpareBit;
            --liveBuffer_;
        }
        const size_t end = at + n;
        const bool spare = end < bufferLimit_;
        spareOwner_ = spare ? fields_.size() : SIZE_MAX;
        fields_.push(makeHandle(at, n, spare));
        liveBuffer_ += n + (spare ? 1 : 0);
        keptEnd_ = end;
    }
    void growFields();
    void addOther(std::string_view text);
    void endOtherRow();
    // Reserves room for the fields and rows of `bytes` bytes of text.
    void reserveFor(size_t bytes);
    const char* base() const { return borrowed_ ? borrowed_ : buffer_.data(); }

    int firstRow_;
    std::string buffer_;
    // The bytes the fields are cut from until they are adopted; null: buffer_'s.
    const char* borrowed_ = nullptr;
    size_t lent_ = 0;                   // a tail: the limit it took from the builder it follows
    size_t limit_;                      // bytes the builder may still take
    size_t spent_ = 0;                  // bytes taken so far
    size_t bufferLimit_ = 0;            // buffer bytes fields may be kept in
    detail::PodArray<uint64_t> fields_; // handles of all fields, row after row
    // Fields per ended row. While every row has as many fields as the first, they are
    // not written down: uniformWidth_ and rowsEnded_ tell all.
    detail::PodArray<uint32_t> widths_;
    size_t rowsEnded_ = 0;
    size_t uniformWidth_ = 0;
    bool uniform_ = true;
    // Empty handles before the first row's fields: the rows before firstRow, at the first
    // row's width, so a table of rows of one width needs no moving at the end.
    size_t gap_ = 0;
    detail::PodArray<char> overflow_;
    size_t rowFields_ = 0; // fields of the current row
    size_t maxWidth_ = 0;
    size_t keptEnd_ = 0;           // end of the last field kept in the buffer
    size_t spareOwner_ = SIZE_MAX; // field owning the byte at keptEnd_
    size_t liveBuffer_ = 0;
    size_t liveOverflow_ = 0;
    bool mayHoldMarks_ = false;
};

} // namespace core
