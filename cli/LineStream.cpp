// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LineStream.h"

#include <algorithm>
#include <cstring>

namespace cli {

// At least one byte, because an empty buffer would double to zero, ask the input for 0 bytes, and
// be taken as the end.
LineStream::LineStream(Input& input, csv::Cutter& cutter, size_t bufferSize)
    : input_(input), cutter_(cutter), buffer_(std::max<size_t>(bufferSize, 1), '\0')
{
}

void LineStream::readMore()
{
    if (ended_)
        return;
    // Uncut bytes move to the front first, so the buffer only grows when they fill it: when one
    // line is longer than the whole buffer.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(buffer_.size() * 2);
    const size_t got = input_.read(buffer_.data() + end_, buffer_.size() - end_);
    const std::string_view fresh(buffer_.data() + end_, got);
    // Only the first piece decides whether the file is empty.
    if (!read_) {
        read_ = true;
        empty_ = csv::isEmptyFile(fresh);
    }
    if (got == 0) {
        ended_ = true;
        return;
    }
    // Nothing after the byte that ends the text is read.
    if (const size_t stop = csv::textEndIn(fresh, cutter_.fixedWidth()); stop != fresh.npos) {
        end_ += stop;
        ended_ = true;
        return;
    }
    end_ += got;
}

bool LineStream::emptyFile()
{
    if (!read_)
        readMore();
    return empty_;
}

std::string_view LineStream::firstTwoLines()
{
    for (;;) {
        const std::string_view held(buffer_.data() + begin_, end_ - begin_);
        // ended_ tells csv::firstTwoLines that no more bytes will come. Until it returns lines,
        // another piece is read.
        if (const auto head = csv::firstTwoLines(held, ended_))
            return *head;
        readMore();
    }
}

} // namespace cli
