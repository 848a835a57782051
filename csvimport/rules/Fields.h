// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace csv {

// Cuts lines into fields by a separator, rewriting each line's bytes in place (the quote
// rules only ever shrink a field). Linear in the line's length; no allocation for a field
// unless it holds a 0x0B byte.
class FieldCutter {
public:
    // Cuts the line [begin, end) with separator `sep` (none: the whole line is one field) and
    // calls onField(std::string_view) for every field in order. A field is a view into the line,
    // or, when it held a 0x0B byte, into a scratch text that is valid until the next field.
    // A line ending with the separator has no empty last field; an empty line has no field.
    template <typename Emit>
    void cut(char* begin, char* end, std::optional<char> sep, Emit&& onField);

    // Cuts exactly as cut() does, by the rules alone: no shortcut for fields without quotes.
    template <typename Emit>
    void cutByRules(char* begin, char* end, std::optional<char> sep, Emit&& onField);

    // The field's text after the quote and 0x0B rules: each pair of double quotes becomes
    // one, every other double quote is removed, every 0x0B becomes CR LF.
    std::string_view clean(char* begin, char* end);

    // Whether some line since this cutter was made went by the rules, which may change the
    // line's bytes in place; lines cut without them are left as they were.
    bool usedRules() const { return usedRules_; }

private:
    static char* find(char* from, char* end, char c)
    {
        void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
        return hit ? static_cast<char*>(hit) : nullptr;
    }
    // The closing quote of a field whose opening quote was removed and whose rest is
    // [from, end): the last quote of the first odd run of quotes followed by another byte,
    // else the last byte when it is a quote; nullptr when there is none.
    static char* closingQuote(char* from, char* end);
    // Emits the fields of [p, end) cut at s, up to the field where a double quote or a 0x0B
    // byte turns up (such fields need the rules); returns where that field starts, or nullptr
    // when the whole line was cut. s is neither of those two bytes.
    template <typename Emit> static char* cutPlain(char* p, char* end, char s, Emit& onField);

    std::string scratch_;
    bool usedRules_ = false;
};

template <typename Emit> char* FieldCutter::cutPlain(char* p, char* end, char s, Emit& onField)
{
    char* field = p;
    char* q = p;
    auto fieldEndsAt = [&](char* sepAt) {
        onField(std::string_view(field, static_cast<size_t>(sepAt - field)));
        field = sepAt + 1;
    };
#if defined(__SSE2__)
    // Sixteen bytes at a time: a bit per separator, and whether a quote or 0x0B is among them.
    const __m128i seps = _mm_set1_epi8(s);
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i vts = _mm_set1_epi8('\x0b');
    for (; end - q >= 16; q += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        auto at = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, seps)));
        const auto special = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, quotes), _mm_cmpeq_epi8(block, vts))));
        if (special)
            at &= (1u << std::countr_zero(special)) - 1;
        for (; at; at &= at - 1)
            fieldEndsAt(q + std::countr_zero(at));
        if (special)
            return field;
    }
#endif
    for (; q != end; ++q) {
        const char c = *q;
        if (c == s)
            fieldEndsAt(q);
        else if (c == '"' || c == '\x0b')
            return field;
    }
    if (field != end)
        onField(std::string_view(field, static_cast<size_t>(end - field)));
    return nullptr;
}

template <typename Emit>
void FieldCutter::cut(char* p, char* end, std::optional<char> sep, Emit&& onField)
{
    // Fields without a double quote or 0x0B byte are cut as they are, in one pass, up to the
    // field where such a byte turns up; the rules take the line from there.
    if (sep && *sep != '"' && *sep != '\x0b') {
        p = cutPlain(p, end, *sep, onField);
        if (!p)
            return;
    }
    usedRules_ = true;
    cutByRules(p, end, sep, onField);
}

template <typename Emit>
void FieldCutter::cutByRules(char* p, char* end, std::optional<char> sep, Emit&& onField)
{
    const bool hasSep = sep.has_value();
    const char s = sep.value_or('\0');
    if (hasSep) {
        // The rest of the line contains the separator as long as it starts at or before the
        // line's last separator.
        char* lastSep = nullptr;
        for (char* q = end; q != p;) {
            if (*--q == s) {
                lastSep = q;
                break;
            }
        }
        while (lastSep && p <= lastSep) {
            if (*p == '"') {
                char* rest = p + 1;
                if (char* close = closingQuote(rest, end)) {
                    onField(clean(rest, close));
                    // Whatever follows the closing quote up to and including the next
                    // separator is dropped; without one, the rest of the line is.
                    char* next = find(close + 1, end, s);
                    p = next ? next + 1 : end;
                } else {
                    onField(std::string_view());
                    char* next = find(rest, end, s);
                    p = next ? next + 1 : end;
                }
            } else {
                char* next = find(p, end, s);
                onField(clean(p, next));
                p = next + 1;
            }
        }
    }
    if (p == end)
        return;
    if (*p == '"')
        ++p;
    if (p != end && end[-1] == '"')
        --end;
    onField(clean(p, end));
}

// Cuts a fixed-width line at split positions (ascending; a split at n falls after the n-th
// byte) into splits.size() + 1 parts and calls onField(std::string_view) for each. A line too
// short for a split gives short or empty parts. With `trim`, every part loses its leading
// and trailing spaces and control characters (bytes up to 0x20, and 0x7F).
template <typename Emit>
void cutFixed(std::string_view line, const std::vector<int>& splits, bool trim, Emit&& onField)
{
    auto part = [&](size_t from, size_t to) {
        std::string_view text = line.substr(from, to - from);
        if (trim) {
            // Spaces and control characters, DEL included.
            const auto blank = [](char c) {
                return static_cast<unsigned char>(c) <= ' ' || c == '\x7f';
            };
            while (!text.empty() && blank(text.front()))
                text.remove_prefix(1);
            while (!text.empty() && blank(text.back()))
                text.remove_suffix(1);
        }
        onField(text);
    };
    size_t from = 0;
    for (int split : splits) {
        const size_t to = std::max(from, std::min(line.size(), static_cast<size_t>(split)));
        part(from, to);
        from = to;
    }
    part(from, line.size());
}

} // namespace csv
