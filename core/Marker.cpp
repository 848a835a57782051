// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Marker.h"

namespace core {

std::string mark(std::string_view text)
{
    std::string result(text);
    if (!isMarked(text))
        result.push_back(kMarker);
    return result;
}

std::string alignedMark(std::string_view text, bool selected, bool titleRow)
{
    // A selected title cell keeps its text, trailing marker too; an unselected cell loses at most
    // one trailing marker.
    if (selected)
        return titleRow ? std::string(text) : mark(text);
    return std::string(unmark(text));
}

} // namespace core
