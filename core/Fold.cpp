// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Fold.h"

#include "core/Cp1252.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace core {

namespace {

struct FoldEntry {
    std::uint32_t codePoint;
    std::uint8_t byte;
};

struct ComposeEntry {
    std::uint32_t base;
    std::uint32_t mark;
    std::uint32_t composed;
};

#include "core/FoldTables.inc"

} // namespace

namespace {

unsigned char lookUp(char32_t codePoint)
{
    const int own = unicodeToCp1252(codePoint);
    if (own >= 0)
        return static_cast<unsigned char>(own);
    const auto* it =
        std::lower_bound(std::begin(kFold), std::end(kFold), codePoint,
                         [](const FoldEntry& entry, char32_t cp) { return entry.codePoint < cp; });
    if (it != std::end(kFold) && it->codePoint == codePoint)
        return it->byte;
    return '?';
}

// Every letter with a plain form lies below this; the bytes of the code points below it are
// looked up once, so that converting a long text costs one index per character.
constexpr char32_t kDirect = 0x3000;

const std::array<unsigned char, kDirect>& directTable()
{
    static const std::array<unsigned char, kDirect> table = [] {
        std::array<unsigned char, kDirect> bytes{};
        for (char32_t cp = 0; cp < kDirect; ++cp)
            bytes[cp] = lookUp(cp);
        return bytes;
    }();
    return table;
}

} // namespace

unsigned char foldToCp1252(char32_t codePoint)
{
    if (codePoint < kDirect)
        return directTable()[codePoint];
    return lookUp(codePoint);
}

char32_t composeCanonical(char32_t base, char32_t mark)
{
    const auto* it =
        std::lower_bound(std::begin(kCompose), std::end(kCompose), ComposeEntry{base, mark, 0},
                         [](const ComposeEntry& a, const ComposeEntry& b) {
                             return a.base != b.base ? a.base < b.base : a.mark < b.mark;
                         });
    if (it != std::end(kCompose) && it->base == base && it->mark == mark)
        return it->composed;
    return 0;
}

} // namespace core
