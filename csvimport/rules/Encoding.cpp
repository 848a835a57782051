// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/rules/Encoding.h"

#include "core/Fold.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace csv {

namespace {

constexpr int kInvalid = -1;
constexpr int kIncomplete = -2;

// The length (1 to 4) of the well-formed UTF-8 sequence at p, with its code point in cp;
// kInvalid when the byte at p starts none (overlong forms, surrogates and code points above
// U+10FFFF included); kIncomplete when the bytes end before a sequence that is valid so far.
int decodeOne(const unsigned char* p, size_t avail, char32_t& cp)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    int len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return kInvalid;
    }
    for (int k = 1; k < len; ++k) {
        if (static_cast<size_t>(k) >= avail)
            return kIncomplete;
        const unsigned char b = p[k];
        if (b < lo || b > hi)
            return kInvalid;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return len;
}

// The length of the run of ASCII bytes at the start of s.
size_t asciiRun(const unsigned char* s, size_t n)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    size_t i = 0;
    // Long runs a block of four words at a time, then word by word up to the first high byte.
    while (i + 32 <= n) {
        std::uint64_t words[4];
        std::memcpy(words, s + i, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & kHighBits)
            break;
        i += 32;
    }
    while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        if (word & kHighBits)
            break;
        i += 8;
    }
    while (i < n && s[i] < 0x80)
        ++i;
    return i;
}

constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
constexpr char32_t kBomCodePoint = 0xFEFF;
// Combining marks start here; nothing below composes with a preceding character.
constexpr char32_t kFirstMark = 0x0300;

} // namespace

bool looksLikeUtf8(std::string_view bytes, bool cutShort)
{
    Utf8Detector detector;
    detector.feed(bytes);
    return detector.isUtf8() || (cutShort && detector.endsInsideSequence());
}

size_t asciiLength(std::string_view bytes)
{
    return asciiRun(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool Utf8Detector::feed(std::string_view piece)
{
    if (bom_ || invalid_)
        return false;
    const auto* s = reinterpret_cast<const unsigned char*>(piece.data());
    const size_t n = piece.size();
    for (size_t k = 0; started_ < 3 && k < n; ++k)
        start_[started_++] = s[k];
    if (started_ == 3 && std::memcmp(start_, kBom, 3) == 0) {
        bom_ = true;
        return false;
    }
    size_t i = 0;
    if (carried_ > 0) {
        // Complete the sequence the last piece ended in.
        unsigned char joined[4];
        std::memcpy(joined, carry_, carried_);
        const size_t taken = std::min(n, 4 - carried_);
        std::memcpy(joined + carried_, s, taken);
        char32_t cp;
        const int len = decodeOne(joined, carried_ + taken, cp);
        if (len == kInvalid) {
            invalid_ = true;
            return false;
        }
        if (len == kIncomplete) {
            std::memcpy(carry_ + carried_, s, taken);
            carried_ += taken;
            return true;
        }
        multiByte_ = true;
        i = static_cast<size_t>(len) - carried_;
        carried_ = 0;
    }
    while (i < n) {
        i += asciiRun(s + i, n - i);
        if (i >= n)
            break;
        char32_t cp;
        const int len = decodeOne(s + i, n - i, cp);
        if (len == kInvalid) {
            invalid_ = true;
            return false;
        }
        if (len == kIncomplete) {
            carried_ = n - i;
            std::memcpy(carry_, s + i, carried_);
            return true;
        }
        multiByte_ = true;
        i += static_cast<size_t>(len);
    }
    return true;
}

bool Utf8Detector::endsInsideSequence() const
{
    return !bom_ && !invalid_ && carried_ > 0;
}

bool Utf8Detector::isUtf8() const
{
    // A sequence cut off by the end of the text is not valid UTF-8.
    return bom_ || (!invalid_ && carried_ == 0 && multiByte_);
}

bool isUtf8(std::string_view bytes, Charset charset, bool cutShort)
{
    switch (charset) {
    case Charset::Windows1252:
        return false;
    case Charset::Utf8:
        return true;
    case Charset::Automatic:
        break;
    }
    return looksLikeUtf8(bytes, cutShort);
}

size_t Utf8ToCp1252::flush(char* out)
{
    if (!holding_)
        return 0;
    holding_ = false;
    *out = static_cast<char>(core::foldToCp1252(held_));
    return 1;
}

size_t Utf8ToCp1252::convert(const char* in, size_t n, char* out)
{
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    size_t w = 0;
    const auto put = [&](char32_t cp) {
        if (!started_) {
            started_ = true;
            if (cp == kBomCodePoint)
                return;
        }
        if (holding_ && cp >= kFirstMark) {
            if (const char32_t composed = core::composeCanonical(held_, cp)) {
                held_ = composed;
                return;
            }
        }
        w += flush(out + w);
        held_ = cp;
        holding_ = true;
    };
    const auto bad = [&] {
        started_ = true;
        w += flush(out + w);
        out[w++] = '?';
    };

    size_t i = 0;
    if (carried_ > 0) {
        // Finish the sequence cut off at the end of the last piece: the carried bytes with
        // enough of this piece for any sequence that starts among them.
        unsigned char joined[8];
        std::memcpy(joined, carry_, carried_);
        const size_t take = std::min<size_t>(n, 4);
        std::memcpy(joined + carried_, s, take);
        const size_t total = carried_ + take;
        size_t p = 0;
        while (p < carried_) {
            char32_t cp;
            const int len = decodeOne(joined + p, total - p, cp);
            if (len == kIncomplete) {
                // The piece was too short to end it: carry all that is left.
                carried_ = total - p;
                std::memmove(carry_, joined + p, carried_);
                return w;
            }
            if (len == kInvalid) {
                bad();
                ++p;
            } else {
                put(cp);
                p += static_cast<size_t>(len);
            }
        }
        i = p - carried_;
        carried_ = 0;
    }

    while (i < n) {
        const size_t run = asciiRun(s + i, n - i);
        if (run > 0) {
            // No combining mark follows within the run, so all but its last byte go out as
            // they are; the last one is held back in case a mark follows it.
            put(s[i]);
            if (run > 1) {
                w += flush(out + w);
                std::memmove(out + w, s + i + 1, run - 2);
                w += run - 2;
                held_ = s[i + run - 1];
                holding_ = true;
            }
            i += run;
            continue;
        }
        char32_t cp;
        const int len = decodeOne(s + i, n - i, cp);
        if (len == kIncomplete) {
            carried_ = n - i;
            std::memcpy(carry_, s + i, carried_);
            break;
        }
        if (len == kInvalid) {
            bad();
            ++i;
        } else {
            put(cp);
            i += static_cast<size_t>(len);
        }
    }
    return w;
}

void Utf8ToCp1252::feed(std::string_view piece, std::string& out)
{
    const size_t from = out.size();
    out.resize(from + piece.size() + sizeof carry_ + 1);
    const size_t written = convert(piece.data(), piece.size(), out.data() + from);
    out.resize(from + written);
}

void Utf8ToCp1252::finish(std::string& out)
{
    char tail[1 + sizeof carry_];
    size_t w = flush(tail);
    // A sequence that never ended: one '?' for each of its bytes.
    for (size_t k = 0; k < carried_; ++k)
        tail[w++] = '?';
    carried_ = 0;
    out.append(tail, w);
}

void Utf8ToCp1252::convertInPlace(std::string& bytes)
{
    Utf8ToCp1252 converter;
    // Every byte written stands for at least one byte read before it, so the text can be
    // overwritten as it is read, and what is still held at the end fits behind it.
    size_t w = converter.convert(bytes.data(), bytes.size(), bytes.data());
    w += converter.flush(bytes.data() + w);
    for (size_t k = 0; k < converter.carried_; ++k)
        bytes[w++] = '?';
    bytes.resize(w);
}

std::string toCp1252(std::string bytes, Charset charset)
{
    if (isUtf8(bytes, charset))
        Utf8ToCp1252::convertInPlace(bytes);
    return bytes;
}

} // namespace csv
