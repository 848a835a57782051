// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace csv {

// The text of a file in separator mode: every byte before the first NUL.
std::string_view textBeforeNul(std::string_view bytes);

// The text of a file in fixed-width mode: every byte before the first 0x1A.
std::string_view textBeforeEof(std::string_view bytes);

// The byte that ends the text: NUL in separator mode, 0x1A in fixed-width mode. Nothing after
// it is read or cut.
constexpr char textEndByte(bool fixedWidth)
{
    return fixedWidth ? '\x1a' : '\0';
}
// Where the text ends in `bytes`: at the first text-ending byte; npos when none is there.
size_t textEndIn(std::string_view bytes, bool fixedWidth);

// Whether a file's bytes are empty for the import: no bytes, or a NUL first. In separator mode
// that is exactly a text without a line; in fixed-width mode a text that 0x1A ends at once is
// not empty, it has no line but still its columns.
bool isEmptyFile(std::string_view start);

// The end of the whole lines of a text that is still arriving, whose first `limit` bytes are
// known: just after the last line end in [from, limit) that no byte still to come can change
// (a CR as the last known byte may still get its LF); `from` when there is none. With `last`,
// nothing more comes: limit ends the last line. Separator mode: CR LF, LF and CR end lines;
// fixed-width mode: only CR, with a LF right after it.
size_t wholeLinesEnd(const char* bytes, size_t from, size_t limit, bool last, bool fixedWidth);

// The start of a separator-mode text the automatic separator is chosen from: its first two
// lines with their line ends, cut before a NUL (all of the text when it has fewer lines).
// `bytes` is the start of the file, and `all` says whether the whole file is in it; empty
// while the bytes do not yet tell where the second line ends.
std::optional<std::string_view> firstTwoLines(std::string_view bytes, bool all);

// Cuts a text into lines in separator mode. A line ends at CR LF, at a lone LF or at a lone
// CR; LF CR is two line ends with an empty line between them. The last line needs no line
// end, and a line end at the very end adds no empty line. Linear in the text's length.
class LineReader {
public:
    explicit LineReader(std::string_view text);

    // The next line without its line end; false when there is none.
    bool next(std::string_view& line);
    // Where the next line starts.
    size_t offset() const { return static_cast<size_t>(pos_ - begin_); }

private:
    const char* begin_;
    const char* pos_;
    const char* end_;
};

// Cuts a text into lines in fixed-width mode: a line ends at CR, a LF right after that CR
// belongs to the line end, and a LF anywhere else is an ordinary byte. A line end at the
// very end adds no empty line.
class FixedLineReader {
public:
    explicit FixedLineReader(std::string_view text);
    bool next(std::string_view& line);

private:
    const char* pos_;
    const char* end_;
};

} // namespace csv
