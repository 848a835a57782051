// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/rules/Cutter.h"

#include <algorithm>

namespace csv {

Cutter::Cutter(const ImportChoices& choices, bool trimParts)
    : fixed_(choices.fixedWidth), trim_(trimParts), automatic_(choices.automatic)
{
    if (fixed_) {
        // Splits at 0 or below are dropped, and the rest are sorted and deduplicated. For example,
        // {10, 0, 5, 10} becomes {5, 10}, giving three columns.
        for (int split : choices.splits)
            if (split > 0)
                splits_.push_back(split);
        std::sort(splits_.begin(), splits_.end());
        splits_.erase(std::unique(splits_.begin(), splits_.end()), splits_.end());
    } else if (!automatic_) {
        // With an automatic choice, separator_ stays empty until chooseSeparator() is called.
        separator_ = choices.separator;
    }
}

void Cutter::chooseSeparator(std::string_view firstTwo)
{
    // Fixed-width mode and a separator chosen by the user keep what the constructor set.
    if (fixed_ || !automatic_)
        return;
    ImportChoices choices;
    separator_ = separatorFor(firstTwo, choices);
}

} // namespace csv
