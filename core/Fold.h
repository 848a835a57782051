// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace core {

// The byte a character becomes in Windows-1252 text, as the student list takes typed text in:
// its own byte when the code page holds it; else, for a letter with a plain form without its
// accent or stroke, that form (Ł -> L, ş -> s, ǻ -> å); else '?'.
unsigned char foldToCp1252(char32_t codePoint);

// The canonical composition of a character and a following combining mark (e + U+0308 -> ë),
// or 0 when the two do not compose.
char32_t composeCanonical(char32_t base, char32_t mark);

} // namespace core
