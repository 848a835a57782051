// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace core {

// A hint for a large block that is filled once and then read: back it with large pages where
// the system offers them, which makes touching it the first time far cheaper. Blocks smaller
// than a few large pages, and systems without them, are left as they are.
void adviseLargePages(void* data, size_t size);

// Switches the advice off and on (on at start), to measure what it brings.
void setLargePagesAdvice(bool on);

// The memory this process can still take before the system runs short or the process meets
// its address-space limit, whichever comes first; SIZE_MAX when neither is known.
size_t memoryLeft();

} // namespace core
