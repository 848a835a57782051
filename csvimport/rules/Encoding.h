// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace csv {

// The character set of a file, as the import settings choose it.
enum class Charset {
    Automatic,   // UTF-8 when the bytes say so (looksLikeUtf8), else Windows-1252
    Windows1252, // the bytes are the cell texts, unchanged
    Utf8,        // converted to Windows-1252 before the file is cut
};

// How many bytes from the start are below 0x80: the same in Windows-1252 and in UTF-8.
size_t asciiLength(std::string_view bytes);

// Whether "Automatic" takes the bytes as UTF-8: they start with the UTF-8 byte-order mark, or
// they are valid UTF-8 holding at least one multi-byte sequence. One pass that stops at the
// first byte that is not valid UTF-8, so a Windows-1252 text is told apart at its first
// accented letter. `cutShort`: the bytes are only the start of a file, so a sequence cut off
// at their end counts as valid.
bool looksLikeUtf8(std::string_view bytes, bool cutShort = false);

// looksLikeUtf8 for a text read piece by piece: feed every piece in order (a sequence may be
// split between pieces), then ask the answer. Stops looking at the first byte that is not
// valid UTF-8.
class Utf8Detector {
public:
    // Looks at the next piece; false once the answer is known and no more pieces are needed.
    bool feed(std::string_view piece);
    // Whether the whole text fed is taken as UTF-8.
    bool isUtf8() const;
    // Whether the text fed is valid so far but ends inside a sequence (a text cut short).
    bool endsInsideSequence() const;

private:
    unsigned char start_[3] = {};
    size_t started_ = 0; // bytes of the text's start seen, up to 3, to find a byte-order mark
    bool bom_ = false;
    bool invalid_ = false;
    bool multiByte_ = false;
    unsigned char carry_[4] = {};
    size_t carried_ = 0; // bytes of a sequence cut off at the end of the last piece
};

// Whether the bytes are to be converted from UTF-8 under `charset`.
bool isUtf8(std::string_view bytes, Charset charset, bool cutShort = false);

// Turns UTF-8 into Windows-1252 text, piece by piece. A byte-order mark at the start is
// dropped; a character that Windows-1252 holds becomes its byte; any other character folds
// as typed text does in the student list (a letter with a combining mark is composed first,
// then the plain letter, else '?'); every byte that does not start a valid sequence becomes
// one '?'. A sequence may be split between pieces. Never writes more bytes than it has read.
class Utf8ToCp1252 {
public:
    // Converts one piece and appends the result to `out`.
    void feed(std::string_view piece, std::string& out);
    // Writes what is still held back: the last character, or an incomplete sequence as '?'.
    void finish(std::string& out);

    // Converts a whole text in its own buffer, which only shrinks.
    static void convertInPlace(std::string& bytes);

private:
    // Converts n bytes from `in` to `out`, which may be `in` itself for a fresh converter;
    // returns the number of bytes written.
    size_t convert(const char* in, size_t n, char* out);
    size_t flush(char* out);

    char32_t held_ = 0; // the last character, kept until no combining mark follows it
    bool holding_ = false;
    bool started_ = false; // a first character was read: a byte-order mark is no longer dropped
    unsigned char carry_[4] = {};
    size_t carried_ = 0; // bytes of a sequence cut off at the end of the last piece
};

// The text of a file as Windows-1252 bytes under `charset`: unchanged when it is not UTF-8,
// else converted in place.
std::string toCp1252(std::string bytes, Charset charset);

} // namespace csv
