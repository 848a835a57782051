// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Input.h"
#include "csvimport/rules/Cutter.h"

#include <string>
#include <string_view>

namespace cli {

// An input fed piece by piece to the import's cutter: memory holds the longest line plus a
// fixed buffer, whatever the input's size. Reading stops at the byte that ends the text; the
// lines and fields are the cutter's, exactly those of the whole text.
class LineStream {
public:
    LineStream(Input& input, csv::Cutter& cutter, size_t bufferSize = size_t{1} << 20);

    // The text's first two lines, for the automatic choice of the separator (csv::firstTwoLines).
    // Reads no further than needed.
    std::string_view firstTwoLines();

    // Whether the input is empty for the import (csv::isEmptyFile). Reads its first piece.
    bool emptyFile();

    // Cuts every line from the current position on: field(std::string_view) for each field,
    // row() after each line's fields. A field is valid until the next one.
    template <typename Field, typename Row> void each(Field&& field, Row&& row);

    // Whether a field's bytes lie in the buffer (else in the cutter's scratch text).
    bool holds(const char* at) const
    {
        return at >= buffer_.data() && at < buffer_.data() + buffer_.size();
    }

private:
    // Reads more of the input behind what is held, moving the held bytes to the front and
    // growing the buffer when it is full. Sets ended_ at the end of the input or the text.
    void readMore();

    Input& input_;
    csv::Cutter& cutter_;
    std::string buffer_;
    size_t begin_ = 0; // held bytes not yet cut: [begin_, end_)
    size_t end_ = 0;
    bool ended_ = false;
    bool read_ = false;  // the first piece was read
    bool empty_ = false; // what emptyFile() says, once read_
};

template <typename Field, typename Row> void LineStream::each(Field&& field, Row&& row)
{
    const auto rowOnly = [&](std::string_view) {
        row();
    };
    while (true) {
        const size_t whole = cutter_.wholeLinesEnd(buffer_.data(), begin_, end_, ended_);
        if (whole != begin_) {
            char* const data = buffer_.data();
            cutter_.cut(data + begin_, data + whole, field, rowOnly);
            begin_ = whole;
        }
        if (ended_)
            return;
        readMore();
    }
}

} // namespace cli
