// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/rules/Lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace csv {

namespace {
// Returns end, not null, when c is absent, so callers can slice up to the result directly.
const char* find(const char* from, const char* end, char c)
{
    const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
}
// The first CR or LF in [from, end), or end.
const char* findLineEnd(const char* from, const char* end)
{
#if defined(__SSE2__)
    // Compares 16 bytes at once with CR and LF. The lowest set bit of the mask is the first line
    // end; the bytes left after the blocks are checked one by one.
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const auto at = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, crs), _mm_cmpeq_epi8(block, lfs))));
        if (at)
            return from + std::countr_zero(at);
    }
#endif
    for (; from != end; ++from)
        if (*from == '\r' || *from == '\n')
            return from;
    return end;
}

} // namespace

std::string_view textBeforeNul(std::string_view bytes)
{
    const size_t nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

std::string_view textBeforeEof(std::string_view bytes)
{
    const size_t eof = bytes.find('\x1a');
    return eof == std::string_view::npos ? bytes : bytes.substr(0, eof);
}

// npos when the ending byte is absent.
size_t textEndIn(std::string_view bytes, bool fixedWidth)
{
    return bytes.find(textEndByte(fixedWidth));
}

bool isEmptyFile(std::string_view start)
{
    // Only the first byte is looked at; a NUL later on leaves the file non-empty.
    return start.empty() || start.front() == '\0';
}

size_t wholeLinesEnd(const char* bytes, size_t from, size_t limit, bool last, bool fixedWidth)
{
    if (last)
        return limit;
    // Scans backwards. For "a\r\nb\r" with limit 5 in separator mode, the CR at 4 is the last
    // known byte and is skipped. 'b' is passed, and the LF at 2 gives 3.
    for (size_t i = limit; i > from;) {
        const char c = bytes[--i];
        // Looking backwards, the LF of a CR LF pair comes first; in fixed-width mode a LF ends
        // a line only right after a CR.
        if (c == '\n' && !fixedWidth)
            return i + 1;
        if (c == '\r' && i + 1 < limit)
            return (fixedWidth && bytes[i + 1] == '\n') ? i + 2 : i + 1;
    }
    // No line end was found, so there are no whole lines after from.
    return from;
}

std::optional<std::string_view> firstTwoLines(std::string_view bytes, bool all)
{
    // A NUL ends the text there, so everything that counts is already known.
    if (const size_t end = textEndIn(bytes, false); end != std::string_view::npos) {
        bytes = bytes.substr(0, end);
        all = true;
    }
    LineReader lines(bytes.substr(0, wholeLinesEnd(bytes.data(), 0, bytes.size(), all, false)));
    std::string_view line;
    // After the second line, offset() points past its line end, so the result keeps that end.
    const bool two = lines.next(line) && lines.next(line);
    // With fewer than two whole lines and more bytes still to come, the answer is not known yet.
    if (!two && !all)
        return std::nullopt;
    return bytes.substr(0, lines.offset());
}

LineReader::LineReader(std::string_view text)
    : begin_(text.data()), pos_(text.data()), end_(text.data() + text.size())
{
}

bool LineReader::next(std::string_view& line)
{
    if (pos_ == end_)
        return false;
    const char* stop = findLineEnd(pos_, end_);
    line = std::string_view(pos_, static_cast<size_t>(stop - pos_));
    // CR LF is one line end, and is skipped as two bytes. A lone CR or LF is skipped as one, so LF
    // CR yields an empty line between them.
    if (stop == end_)
        pos_ = end_;
    else if (*stop == '\r' && stop + 1 != end_ && stop[1] == '\n')
        pos_ = stop + 2;
    else
        pos_ = stop + 1;
    return true;
}

FixedLineReader::FixedLineReader(std::string_view text)
    : pos_(text.data()), end_(text.data() + text.size())
{
}

bool FixedLineReader::next(std::string_view& line)
{
    if (pos_ == end_)
        return false;
    // Only CR ends a line here; a LF without a CR before it stays in the line.
    const char* stop = find(pos_, end_, '\r');
    line = std::string_view(pos_, static_cast<size_t>(stop - pos_));
    if (stop == end_)
        pos_ = end_;
    else if (stop + 1 != end_ && stop[1] == '\n')
        pos_ = stop + 2;
    else
        pos_ = stop + 1;
    return true;
}

} // namespace csv
