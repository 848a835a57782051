// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LineStream.h"

#include <algorithm>

namespace cli {

LineStream::LineStream(Input& input, bool fixedWidth, size_t bufferSize)
    : input_(input), fixed_(fixedWidth), buffer_(std::max<size_t>(bufferSize, 1), '\0')
{
}

void LineStream::readMore()
{
    if (ended_)
        return;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    const size_t got = input_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
        ended_ = true;
        return;
    }
    // The text ends at its first NUL (fixed width: 0x1A); nothing after it is read.
    const char stop = fixed_ ? '\x1A' : '\0';
    if (const void* hit = std::memchr(buffer_.data() + end_, stop, got)) {
        end_ = static_cast<size_t>(static_cast<const char*>(hit) - buffer_.data());
        ended_ = true;
        return;
    }
    end_ += got;
}

size_t LineStream::safeEnd() const
{
    // A LF always ends a line where it stands; a CR only once the next byte is known, since a
    // LF right after it belongs to the same line end. In fixed-width mode only a CR ends a line.
    const char* data = buffer_.data();
    for (size_t i = end_; i > begin_;) {
        const char c = data[--i];
        if (c == '\n' && !fixed_)
            return i + 1;
        if (c == '\r' && i + 1 < end_)
            return (fixed_ && data[i + 1] == '\n') ? i + 2 : i + 1;
    }
    return begin_;
}

std::string_view LineStream::head()
{
    while (!ended_) {
        // Three lines seen means the first two have their ends.
        csv::LineReader reader(std::string_view(buffer_.data() + begin_, end_ - begin_));
        std::string_view line;
        int count = 0;
        while (count < 3 && reader.next(line))
            ++count;
        if (count == 3)
            break;
        readMore();
    }
    return {buffer_.data() + begin_, end_ - begin_};
}

} // namespace cli
