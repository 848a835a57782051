// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Marker.h"
#include "core/Progress.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace core {

// The one sort order of cells, the grid's and pluvana-lijst's alike: natural order
// (naturalCompare) of the texts without their marker, stable, so texts that compare equal
// keep the order they had, in either direction.

// The positions of `texts` in that order (the first is the position of the text sorted first).
// With `progress`, the sort polls it for a stop now and then and ends with core::Abort then.
std::vector<size_t> sortOrder(std::vector<std::string_view> texts, bool ascending = true,
                              Progress* progress = nullptr);

// The positions 0 .. count-1 in that order of text(position).
template <typename Text>
std::vector<size_t> sortOrder(size_t count, Text&& text, bool ascending = true,
                              Progress* progress = nullptr)
{
    std::vector<std::string_view> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i)
        texts.push_back(text(i));
    return sortOrder(std::move(texts), ascending, progress);
}

} // namespace core
