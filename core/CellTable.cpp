// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CellTable.h"

#include "core/CellTableBuilder.h"
#include "core/Diagnostics.h"
#include "core/Marker.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace core {

const char* CellTable::Builder::TooLarge::what() const noexcept
{
    return msg::kTableTooLargeForMemory;
}

namespace {

// True when p points into [begin, begin + size).
bool pointsInto(const char* p, const char* begin, size_t size)
{
    // Comparing as integers: once u >= b holds, the unsigned difference checks the upper bound in
    // one step, and a null begin never matches.
    const auto u = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(begin);
    return begin && u >= b && u - b < size;
}

} // namespace

CellTable::CellTable(int cols, int rows)
{
    resize(cols, rows);
}

CellTable::CellTable(CellTable&& other) noexcept
    : cols_(std::exchange(other.cols_, 0)), rows_(std::exchange(other.rows_, 0)),
      handles_(std::move(other.handles_)), buffer_(std::move(other.buffer_)),
      bufferLimit_(std::exchange(other.bufferLimit_, 0)), overflow_(std::move(other.overflow_)),
      liveBuffer_(std::exchange(other.liveBuffer_, 0)),
      liveOverflow_(std::exchange(other.liveOverflow_, 0)),
      mayHoldMarks_(std::exchange(other.mayHoldMarks_, false))
{
    // A moved-from string is only left valid, not empty; clearing it keeps the moved-from table's
    // buffer consistent with its zeroed counts.
    other.buffer_.clear();
}

CellTable& CellTable::operator=(CellTable&& other) noexcept
{
    if (this != &other) {
        // The old contents end up in the temporary and are freed when it goes out of scope.
        CellTable moved(std::move(other));
        std::swap(cols_, moved.cols_);
        std::swap(rows_, moved.rows_);
        handles_.swap(moved.handles_);
        buffer_.swap(moved.buffer_);
        std::swap(bufferLimit_, moved.bufferLimit_);
        overflow_.swap(moved.overflow_);
        std::swap(liveBuffer_, moved.liveBuffer_);
        std::swap(liveOverflow_, moved.liveOverflow_);
        std::swap(mayHoldMarks_, moved.mayHoldMarks_);
    }
    return *this;
}

void CellTable::resize(int cols, int rows)
{
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    const size_t oldCols = static_cast<size_t>(cols_);
    const size_t newCols = static_cast<size_t>(cols);
    const size_t keptRows = static_cast<size_t>(std::min(rows, rows_));
    const size_t keptCols = std::min(oldCols, newCols);
    const size_t total = newCols * static_cast<size_t>(rows);

    // The texts of dropped cells become garbage.
    for (size_t r = keptCols == oldCols ? keptRows : 0; r < static_cast<size_t>(rows_); ++r) {
        const size_t from = r < keptRows ? keptCols : 0;
        for (size_t c = from; c < oldCols; ++c)
            release(handles_[r * oldCols + c]);
    }

    // Growing by half at least, so that adding rows one by one stays linear.
    if (total > handles_.capacity())
        handles_.reserve(std::max(total, handles_.capacity() + handles_.capacity() / 2));
    uint64_t* h;
    if (newCols == oldCols) {
        h = handles_.data();
    } else if (newCols < oldCols) {
        // Rows move towards the front, the first one stays.
        h = handles_.data();
        // Shrinking columns packs each row front to back. A row's new start never lies after its
        // old start, so no row is overwritten before it has moved.
        for (size_t r = 1; r < keptRows; ++r)
            std::memmove(h + r * newCols, h + r * oldCols, newCols * sizeof(uint64_t));
    } else {
        // Rows move towards the back: last row first.
        handles_.resize(std::max(total, handles_.size()));
        h = handles_.data();
        for (size_t r = keptRows; r-- > 0;) {
            std::memmove(h + r * newCols, h + r * oldCols, oldCols * sizeof(uint64_t));
            std::memset(h + r * newCols + oldCols, 0, (newCols - oldCols) * sizeof(uint64_t));
        }
    }
    // Handles past the kept rows are zeroed. These are the dropped rows and any new rows, so new
    // cells start empty.
    const size_t keptEnd = std::min(keptRows * newCols, handles_.size());
    if (handles_.size() > keptEnd)
        std::memset(h + keptEnd, 0, (handles_.size() - keptEnd) * sizeof(uint64_t));
    handles_.resize(total);
    // Capacity is given back only when it is more than twice what is needed plus 64, so small
    // shrinks do not reallocate.
    if (handles_.capacity() > 2 * total + 64)
        handles_.setCapacity(total);
    cols_ = cols;
    rows_ = rows;
    // The texts released above may now leave enough garbage to warrant compaction.
    collectGarbage();
}

void CellTable::setCell(int col, int row, std::string_view text)
{
    // Positions outside the table are ignored silently; an over-long text throws before anything
    // changes.
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        return;
    if (text.size() > kMaxLength)
        throw std::length_error(msg::kCellTextTooLong);
    // mayHoldMarks_ is only ever set here; it is cleared only by clearCells().
    if (isMarked(text))
        mayHoldMarks_ = true;
    const size_t index =
        static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
    const uint64_t h = handles_[index];
    const size_t owned = ownedOf(h);
    // The bytes a handle owns are its text plus, with the spare bit, one byte more. A text that
    // fits reuses them. For example, if a cell owns 6 bytes (5 characters plus a spare) and gets 4
    // characters, it keeps the spare, loses 1 byte and now owns 5. With 6 characters it fills the
    // spare and loses nothing.
    if (owned > 0 && text.size() <= owned) {
        // In place: a prefix (unmarking) needs no copy, a text one byte longer (marking)
        // fills the spare byte.
        const uint32_t offset = offsetOf(h);
        char* bytes = bytesAt(offset);
        // The text may be a prefix of the cell's own bytes, so memmove is used, and the copy is
        // skipped when it already starts there.
        if (!text.empty() && text.data() != bytes)
            std::memmove(bytes, text.data(), text.size());
        const bool spare = owned > text.size();
        const size_t lost = owned - text.size() - (spare ? 1 : 0);
        (offset < bufferLimit_ ? liveBuffer_ : liveOverflow_) -= lost;
        handles_[index] = makeHandle(offset, text.size(), spare);
        return;
    }
    release(h);
    // The handle is zeroed before append(). A compaction inside append() then neither copies the
    // released bytes nor leaves the cell holding a stale handle if append() throws.
    handles_[index] = 0;
    if (!text.empty())
        handles_[index] = append(text);
    collectGarbage();
}

void CellTable::clearCells()
{
    if (handles_.size())
        std::memset(handles_.data(), 0, handles_.size() * sizeof(uint64_t));
    // Swapping with an empty string releases the buffer's memory rather than just its length. The
    // handles stay, so the table keeps its size with every cell empty.
    std::string().swap(buffer_);
    bufferLimit_ = 0;
    overflow_.clear();
    liveBuffer_ = 0;
    liveOverflow_ = 0;
    mayHoldMarks_ = false;
}

void CellTable::moveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from >= cols_ || to >= cols_ || from == to)
        return;
    const size_t cols = static_cast<size_t>(cols_);
    const size_t f = static_cast<size_t>(from);
    const size_t t = static_cast<size_t>(to);
    uint64_t* row = handles_.data();
    // Each row's handles are rotated by one between the two columns. For example, moving column 1
    // to column 3 makes columns 1..3 hold the old columns 2, 3 and 1.
    for (int r = 0; r < rows_; ++r, row += cols) {
        const uint64_t moved = row[f];
        if (f < t)
            std::memmove(row + f, row + f + 1, (t - f) * sizeof(uint64_t));
        else
            std::memmove(row + t + 1, row + t, (f - t) * sizeof(uint64_t));
        row[t] = moved;
    }
}

void CellTable::permuteRows(int first, const std::vector<int>& order)
{
    const size_t n = order.size();
    // After this permutation, row first+k holds what was row order[k]. The order must name each
    // row of [first, first+n) exactly once.
    if (n == 0 || first < 0 || first > rows_ || n > static_cast<size_t>(rows_ - first))
        return;
    // Checked first: a wrong order leaves the table as it was.
    std::vector<bool> done(n);
    for (int row : order) {
        const long long i = static_cast<long long>(row) - first;
        if (i < 0 || i >= static_cast<long long>(n) || done[static_cast<size_t>(i)])
            return;
        done[static_cast<size_t>(i)] = true;
    }
    if (cols_ == 0)
        return;
    std::fill(done.begin(), done.end(), false);

    // Follow each cycle of the permutation, holding one row aside.
    const size_t cols = static_cast<size_t>(cols_);
    const size_t rowBytes = cols * sizeof(uint64_t);
    uint64_t* base = handles_.data() + static_cast<size_t>(first) * cols;
    std::vector<uint64_t> held(cols);
    // Take order [2,0,1] with first 0. Row 0 is held aside, row 0 takes old row 2, row 2 takes old
    // row 1, and the cycle closes with row 1 taking the held old row 0.
    for (size_t start = 0; start < n; ++start) {
        if (done[start])
            continue;
        done[start] = true;
        size_t src = static_cast<size_t>(order[start] - first);
        if (src == start)
            continue;
        std::memcpy(held.data(), base + start * cols, rowBytes);
        size_t dst = start;
        while (src != start) {
            std::memcpy(base + dst * cols, base + src * cols, rowBytes);
            done[src] = true;
            dst = src;
            src = static_cast<size_t>(order[dst] - first);
        }
        std::memcpy(base + dst * cols, held.data(), rowBytes);
    }
}

size_t CellTable::memoryUsage() const
{
    // A capacity of 15 or less is taken to live inside the string object itself; larger buffers
    // count their capacity plus the terminator.
    const size_t buffer = buffer_.capacity() > 15 ? buffer_.capacity() + 1 : 0;
    return handles_.capacity() * sizeof(uint64_t) + buffer + overflow_.capacity();
}

void CellTable::release(uint64_t h)
{
    const size_t owned = ownedOf(h);
    // Released bytes only leave the live counts. They stay in place as garbage until a compaction
    // drops them.
    if (owned)
        (offsetOf(h) < bufferLimit_ ? liveBuffer_ : liveOverflow_) -= owned;
}

uint64_t CellTable::append(std::string_view text)
{
    // Each appended text takes one more byte for its terminator. That byte is owned as the spare.
    const size_t need = text.size() + 1;
    std::string held;
    // kSpace bounds the offsets a handle can hold. The copied texts are squeezed first, and the
    // shared buffer is folded in only when that is not enough.
    if (bufferLimit_ + overflow_.size() + need > kSpace) {
        // Compacting moves the texts, so a text of this table is held aside first.
        if (pointsInto(text.data(), buffer_.data(), buffer_.size()) ||
            pointsInto(text.data(), overflow_.data(), overflow_.size())) {
            held.assign(text);
            text = held;
        }
        compact(false);
        if (bufferLimit_ + overflow_.size() + need > kSpace)
            compact(true);
        if (bufferLimit_ + overflow_.size() + need > kSpace)
            throw std::length_error(msg::kCellTextsTooLarge);
    }
    const char* from = text.data();
    // Without a compaction, the text may still lie in overflow_. extend() can reallocate it, so
    // the source is found again by its offset afterwards.
    const bool inOverflow = pointsInto(from, overflow_.data(), overflow_.size());
    const size_t at = inOverflow ? static_cast<size_t>(from - overflow_.data()) : 0;
    const size_t pos = overflow_.size();
    char* to = overflow_.extend(need);
    if (inOverflow)
        from = overflow_.data() + at;
    std::memcpy(to, from, text.size());
    to[text.size()] = '\0';
    liveOverflow_ += need;
    return makeHandle(bufferLimit_ + pos, text.size(), true);
}

void CellTable::collectGarbage()
{
    // Compaction runs only when garbage exceeds the live bytes plus a slack that grows with the
    // cell count. For example, with 100 handles, 1000 live buffer bytes and a 10000-byte buffer,
    // the 9000 garbage bytes exceed 5196, so everything is compacted.
    const size_t slack = handles_.size() + 4096;
    if (bufferLimit_ && bufferLimit_ - liveBuffer_ > liveBuffer_ + slack)
        compact(true);
    else if (overflow_.size() - liveOverflow_ > liveOverflow_ + slack)
        compact(false);
}

void CellTable::compact(bool all)
{
    // The arena is sized to the live bytes plus an eighth and 64 bytes, leaving room for appends
    // after it.
    const size_t live = liveOverflow_ + (all ? liveBuffer_ : 0);
    detail::PodArray<char> arena;
    arena.setCapacity(live + live / 8 + 64);
    // A partial compaction keeps buffer_ and bufferLimit_, so moved texts keep offsets above
    // bufferLimit_. A full one moves every text and starts offsets at 0.
    const size_t base = all ? 0 : bufferLimit_;
    uint64_t* h = handles_.data();
    for (size_t i = 0, n = handles_.size(); i < n; ++i) {
        const size_t owned = ownedOf(h[i]);
        if (!owned) {
            // A handle owning no bytes is an empty cell and is normalised to 0.
            h[i] = 0;
            continue;
        }
        const uint32_t offset = offsetOf(h[i]);
        if (!all && offset < bufferLimit_)
            continue;
        const size_t pos = arena.size();
        std::memcpy(arena.extend(owned), bytesAt(offset), owned);
        h[i] = makeHandle(base + pos, lengthOf(h[i]), (h[i] & kSpareBit) != 0);
    }
    overflow_ = std::move(arena);
    if (all) {
        std::string().swap(buffer_);
        bufferLimit_ = 0;
        // After a full compaction everything live is in overflow_. Otherwise overflow_ now holds
        // exactly liveOverflow_ bytes, so that count is unchanged.
        liveOverflow_ += liveBuffer_;
        liveBuffer_ = 0;
    }
}

CellTable::Builder::Builder(int firstRow, std::string buffer, size_t memoryLimit)
    : firstRow_(std::max(firstRow, 0)), buffer_(std::move(buffer)), limit_(memoryLimit),
      bufferLimit_(std::min(buffer_.size(), kMaxBuffer))
{
    reserveFor(bufferLimit_);
}

// These bytes are borrowed, not owned. adopt() must hand over an owned copy before finish() is
// called.
CellTable::Builder::Builder(int firstRow, const char* base, size_t size, size_t memoryLimit)
    : firstRow_(std::max(firstRow, 0)), borrowed_(base), limit_(memoryLimit),
      bufferLimit_(std::min(size, kMaxBuffer))
{
    reserveFor(bufferLimit_);
}

void CellTable::Builder::reserveFor(size_t bytes)
{
    // Room for a field per 6 bytes: pages never written are never taken from the system.
    // Reserved room counts against the limit (it takes address space), so with a tight
    // limit less is reserved and the arrays grow as they need.
    const size_t fields = std::min(bytes / 6 + 16, (limit_ - spent_) / 4 / sizeof(uint64_t));
    const size_t rows = std::min(bytes / 32 + 16, (limit_ - spent_) / 16 / sizeof(uint32_t));
    charge(fields * sizeof(uint64_t) + rows * sizeof(uint32_t));
    fields_.reserve(fields);
    widths_.reserve(rows);
}

void CellTable::Builder::adopt(std::string buffer)
{
    // Handles may point anywhere below bufferLimit_, so the adopted bytes must reach at least that
    // far.
    if (buffer.size() < bufferLimit_)
        throw std::logic_error("CellTable::Builder::adopt: fewer bytes than were cut from");
    buffer_ = std::move(buffer);
    borrowed_ = nullptr;
}

CellTable::Builder CellTable::Builder::tail(size_t from)
{
    // The field owning the byte at `from` as its spare gives it up: the tail may keep a field
    // that starts there.
    if (spareOwner_ != SIZE_MAX && from == keptEnd_) {
        fields_[spareOwner_] &= ~kSpareBit;
        --liveBuffer_;
        spareOwner_ = SIZE_MAX;
    }
    // Half the remaining budget is lent to the tail and charged here, so the two builders together
    // stay within this builder's limit.
    const size_t share = (limit_ - spent_) / 2;
    charge(share);
    Builder tail(0, base(), 0, share);
    tail.bufferLimit_ = bufferLimit_;
    // The tail references no bytes before `from` or before what this builder already kept, so the
    // two never own the same byte.
    tail.keptEnd_ = std::max(from, keptEnd_);
    tail.lent_ = share;
    tail.reserveFor(bufferLimit_ - std::min(tail.keptEnd_, bufferLimit_));
    return tail;
}

void CellTable::Builder::append(Builder&& tail)
{
    // The tail's memory is given back as its rows come over.
    spent_ -= std::min(spent_, tail.lent_);
    tail.lent_ = 0;
    // Fields of a row the tail never ended are dropped.
    size_t count = tail.fields_.size();
    for (; tail.rowFields_ > 0; --tail.rowFields_) {
        const uint64_t h = tail.fields_[--count];
        const size_t owned = ownedOf(h);
        if (owned)
            (offsetOf(h) < bufferLimit_ ? tail.liveBuffer_ : tail.liveOverflow_) -= owned;
    }
    // The tail's copied texts follow this builder's.
    const size_t moved = tail.overflow_.size();
    if (bufferLimit_ + overflow_.size() + moved > kSpace)
        throw std::length_error(msg::kCellTextsTooLarge);
    const uint64_t shift = overflow_.size();
    if (moved) {
        roomFor(overflow_, moved);
        std::memcpy(overflow_.extend(moved), tail.overflow_.data(), moved);
    }
    const auto place = [&](uint64_t h) {
        // The two builders share the same base bytes, so handles into them are unchanged. Only
        // handles to copied texts move past this builder's own overflow; empty handles stay 0.
        return shift && lengthOf(h) && offsetOf(h) >= bufferLimit_ ? h + shift : h;
    };
    const size_t first = fields_.size();
    if (rowsEnded_ > 0 && uniform_ && tail.uniform_ && tail.uniformWidth_ == uniformWidth_) {
        // Rows of this builder's one width: the handles come over as they are.
        roomFor(fields_, count);
        uint64_t* to = fields_.extend(count);
        std::memcpy(to, tail.fields_.data(), count * sizeof(uint64_t));
        if (shift)
            for (size_t i = 0; i < count; ++i)
                to[i] = place(to[i]);
        rowsEnded_ += tail.rowsEnded_;
    } else {
        // Row by row, as they would have been added here.
        size_t next = 0;
        for (size_t r = 0; r < tail.rowsEnded_; ++r) {
            const size_t width = tail.uniform_ ? tail.uniformWidth_ : tail.widths_[r];
            for (size_t i = 0; i < width; ++i) {
                if (fields_.size() == fields_.capacity())
                    growFields();
                fields_.push(place(tail.fields_[next++]));
                ++rowFields_;
            }
            endRow();
        }
    }
    // When the copied fields outnumber the tail's, the first endRow() on this builder put the gap
    // of leading rows in front of them. The tail's spare owner then moves by gap_ too.
    const size_t gap = fields_.size() - first == count ? 0 : gap_;
    if (tail.spareOwner_ != SIZE_MAX && tail.spareOwner_ < count) {
        spareOwner_ = first + gap + tail.spareOwner_;
        keptEnd_ = tail.keptEnd_;
    } else if (tail.keptEnd_ > keptEnd_) {
        // The field owning the byte at keptEnd_, if any, keeps it: nothing is cut there now.
        spareOwner_ = SIZE_MAX;
        keptEnd_ = tail.keptEnd_;
    }
    liveBuffer_ += tail.liveBuffer_;
    liveOverflow_ += tail.liveOverflow_;
    mayHoldMarks_ = mayHoldMarks_ || tail.mayHoldMarks_;
    maxWidth_ = std::max(maxWidth_, tail.maxWidth_);
    tail = Builder(0);
}

void CellTable::Builder::charge(size_t bytes)
{
    // Comparing against what is left avoids overflowing spent_ + bytes; spent_ never exceeds
    // limit_.
    if (bytes > limit_ - spent_)
        throw TooLarge();
    spent_ += bytes;
}

template <typename T> void CellTable::Builder::roomFor(detail::PodArray<T>& array, size_t n)
{
    if (array.capacity() - array.size() >= n)
        return;
    // As PodArray::grow grows.
    const size_t want = std::max(array.size() + n, array.capacity() + array.capacity() / 2 + 16);
    charge((want - array.capacity()) * sizeof(T));
    array.grow(n);
}

void CellTable::Builder::growFields()
{
    roomFor(fields_, 1);
}

void CellTable::Builder::addOther(std::string_view text)
{
    const size_t n = text.size();
    if (n == 0) {
        // An empty field takes no bytes; its handle is 0.
        fields_.push(0);
        return;
    }
    if (n > kMaxLength)
        throw std::length_error(msg::kCellTextTooLong);
    if (isMarked(text))
        mayHoldMarks_ = true;
    const auto p = reinterpret_cast<uintptr_t>(text.data());
    const auto base = reinterpret_cast<uintptr_t>(this->base());
    // A text lying wholly inside the shared bytes, past what has been kept and below bufferLimit_,
    // is referenced in place rather than copied.
    if (p >= base && p - base >= keptEnd_ && p - base < bufferLimit_ &&
        n <= bufferLimit_ - (p - base)) {
        keep(p - base, n);
        return;
    }
    if (bufferLimit_ + overflow_.size() + n + 1 > kSpace)
        throw std::length_error(msg::kCellTextsTooLarge);
    roomFor(overflow_, n + 1);
    const size_t pos = overflow_.size();
    char* to = overflow_.extend(n + 1);
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
    liveOverflow_ += n + 1;
    fields_.push(makeHandle(bufferLimit_ + pos, n, true));
}

void CellTable::Builder::endOtherRow()
{
    if (rowFields_ > static_cast<size_t>(INT_MAX))
        throw std::length_error(msg::kTooManyColumns);
    if (rowsEnded_ == 0) {
        uniformWidth_ = rowFields_;
        // The rows before firstRow go in front of the first row now, at its width: while
        // the rows that follow are as wide, every row already lies where the table wants it.
        const size_t first = static_cast<size_t>(firstRow_);
        // The gap goes in only when it fits in a size_t. For example, firstRow_ 2 and a first row
        // of 3 fields insert 6 empty handles and move that row's handles to positions 6..8.
        if (first > 0 && rowFields_ > 0 && first <= SIZE_MAX / sizeof(uint64_t) / rowFields_) {
            const size_t gap = first * rowFields_;
            roomFor(fields_, gap);
            fields_.extend(gap);
            uint64_t* h = fields_.data();
            std::memmove(h + gap, h, rowFields_ * sizeof(uint64_t));
            std::memset(h, 0, gap * sizeof(uint64_t));
            if (spareOwner_ != SIZE_MAX)
                spareOwner_ += gap;
            gap_ = gap;
        }
    } else if (uniform_ && rowFields_ != uniformWidth_) {
        // The first row of another width: the widths so far are written down.
        roomFor(widths_, rowsEnded_ + 1);
        std::fill_n(widths_.extend(rowsEnded_), rowsEnded_, static_cast<uint32_t>(uniformWidth_));
        uniform_ = false;
    }
    if (!uniform_) {
        if (widths_.size() == widths_.capacity())
            roomFor(widths_, 1);
        widths_.push(static_cast<uint32_t>(rowFields_));
    }
    ++rowsEnded_;
    maxWidth_ = std::max(maxWidth_, rowFields_);
    rowFields_ = 0;
}

CellTable CellTable::Builder::finish(int minCols, int minRows) &&
{
    // The handles point into the shared bytes, so the table must own them.
    if (borrowed_)
        throw std::logic_error("CellTable::Builder::finish: the bytes were never adopted");
    // Fields of a row never ended are dropped.
    for (; rowFields_ > 0; --rowFields_) {
        const uint64_t h = fields_[fields_.size() - 1];
        const size_t owned = ownedOf(h);
        if (owned)
            (offsetOf(h) < bufferLimit_ ? liveBuffer_ : liveOverflow_) -= owned;
        fields_.resize(fields_.size() - 1);
    }
    const size_t first = static_cast<size_t>(firstRow_);
    const size_t built = rowsEnded_;
    // The rectangle is as wide as the widest row, or minCols if that is larger, and as tall as the
    // rows placed after firstRow_, or minRows.
    const size_t cols = std::max(maxWidth_, static_cast<size_t>(std::max(minCols, 0)));
    const size_t rows = std::max(static_cast<size_t>(std::max(minRows, 0)), first + built);
    if (rows > static_cast<size_t>(INT_MAX))
        throw std::length_error(msg::kTooManyRows);
    if (cols && rows > SIZE_MAX / sizeof(uint64_t) / cols)
        throw std::length_error(msg::kTooManyCells);
    const size_t total = cols * rows;
    // Only growth beyond the capacity already charged counts against the limit.
    if (total > fields_.capacity())
        charge((total - fields_.capacity()) * sizeof(uint64_t));

    // Rows move from their packed places to their places in the rectangle, last row first:
    // a row's place never lies before its packed place.
    const size_t count = fields_.size();
    fields_.resize(std::max(total, count));
    uint64_t* h = fields_.data();
    size_t srcEnd = count;
    // Rows of one width that started after the gap are in place already.
    const bool inPlace = uniform_ && uniformWidth_ == cols && gap_ == first * cols;
    // For example, take firstRow 1 and rows of widths 2 and 3. The gap puts them at 2..3 and 4..6;
    // then row 1 moves to 6..8, and row 0 moves to 3..4 with slot 5 zeroed.
    for (size_t r = inPlace ? 0 : built; r-- > 0;) {
        const size_t width = uniform_ ? uniformWidth_ : widths_[r];
        const size_t src = srcEnd - width;
        const size_t dst = (first + r) * cols;
        if (dst != src)
            std::memmove(h + dst, h + src, width * sizeof(uint64_t));
        std::memset(h + dst + width, 0, (cols - width) * sizeof(uint64_t));
        srcEnd = src;
    }
    const size_t builtEnd = (first + built) * cols;
    if (total) {
        // The leading rows and any rows added by minRows become empty cells.
        std::memset(h, 0, first * cols * sizeof(uint64_t));
        std::memset(h + builtEnd, 0, (total - builtEnd) * sizeof(uint64_t));
    }
    fields_.setCapacity(total);
    widths_.clear();

    CellTable table;
    table.cols_ = static_cast<int>(cols);
    table.rows_ = static_cast<int>(rows);
    table.handles_ = std::move(fields_);
    // The table's offsets assume buffer_ spans bufferLimit_ bytes, so a shorter adopted buffer is
    // padded out.
    if (buffer_.size() < bufferLimit_)
        buffer_.resize(bufferLimit_);
    table.buffer_ = std::move(buffer_);
    table.bufferLimit_ = bufferLimit_;
    overflow_.setCapacity(overflow_.size());
    table.overflow_ = std::move(overflow_);
    table.liveBuffer_ = liveBuffer_;
    table.liveOverflow_ = liveOverflow_;
    table.mayHoldMarks_ = mayHoldMarks_;
    return table;
}

} // namespace core
