// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Input.h"
#include "csvimport/rules/Lines.h"

#include <cstring>
#include <string>
#include <string_view>

namespace cli {

// The lines of an input, cut as the import cuts a whole file but read piece by piece: memory
// holds the longest line plus a fixed buffer, whatever the input's size. Separator mode: a
// line ends at CR LF, a lone LF or a lone CR, and a NUL byte ends the text; fixed-width mode:
// a line ends at CR (with a LF right after it), and 0x1A ends the text.
class LineStream {
public:
    LineStream(Input& input, bool fixedWidth, size_t bufferSize = size_t{1} << 20);

    // The start of the text, holding at least its first two whole lines (all of the text when
    // it has fewer), for the automatic choice of the separator. Reads no further than needed.
    std::string_view head();

    // Calls line(char* begin, char* end) for every line from the current position on, in
    // order. The line's bytes may be changed in place; they are valid until the call returns.
    template <typename Line> void each(Line&& line);

private:
    // Reads more of the input behind what is held, moving the held bytes to the front and
    // growing the buffer when it is full. Sets ended_ at the end of the input or the text.
    void readMore();
    // The end of the last line end in [begin_, end_) that no byte still to come can change;
    // begin_ when there is none.
    size_t safeEnd() const;

    Input& input_;
    bool fixed_;
    std::string buffer_;
    size_t begin_ = 0; // held bytes not yet given out as lines: [begin_, end_)
    size_t end_ = 0;
    bool ended_ = false;
};

template <typename Line> void LineStream::each(Line&& line)
{
    const auto lines = [&](size_t from, size_t to) {
        const std::string_view text(buffer_.data() + from, to - from);
        std::string_view piece;
        if (fixed_) {
            csv::FixedLineReader reader(text);
            while (reader.next(piece)) {
                char* begin = buffer_.data() + (piece.data() - buffer_.data());
                line(begin, begin + piece.size());
            }
        } else {
            csv::LineReader reader(text);
            while (reader.next(piece)) {
                char* begin = buffer_.data() + (piece.data() - buffer_.data());
                line(begin, begin + piece.size());
            }
        }
    };
    while (true) {
        if (ended_) {
            lines(begin_, end_);
            begin_ = end_;
            return;
        }
        const size_t safe = safeEnd();
        if (safe != begin_) {
            lines(begin_, safe);
            begin_ = safe;
        }
        readMore();
    }
}

} // namespace cli
