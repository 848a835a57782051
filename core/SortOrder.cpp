// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SortOrder.h"

#include "core/NaturalOrder.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>

namespace core {

namespace {

// Each text's place among the distinct texts in order (texts that compare equal share one), or
// false when there are too many distinct texts for that to pay. A column with few distinct
// texts (a group, first names) then compares each distinct text only a few times.
bool rankDistinctTexts(const std::vector<std::string_view>& texts, std::vector<int>& rank)
{
    const size_t limit = texts.size() / 16 + 16;
    std::unordered_map<std::string_view, int> distinct;
    rank.resize(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto it = distinct.try_emplace(texts[i], static_cast<int>(distinct.size())).first;
        if (distinct.size() > limit)
            return false;
        rank[i] = it->second;
    }
    std::vector<std::string_view> keys(distinct.size());
    for (const auto& [text, id] : distinct)
        keys[static_cast<size_t>(id)] = text;
    std::vector<int> byText(keys.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(), [&](int a, int b) {
        return naturalLess(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
    });
    std::vector<int> place(keys.size(), 0);
    for (size_t k = 0; k < byText.size(); ++k) {
        const bool same = k > 0 && naturalCompare(keys[static_cast<size_t>(byText[k - 1])],
                                                  keys[static_cast<size_t>(byText[k])]) == 0;
        place[static_cast<size_t>(byText[k])] =
            same ? place[static_cast<size_t>(byText[k - 1])] : static_cast<int>(k);
    }
    for (int& r : rank)
        r = place[static_cast<size_t>(r)];
    return true;
}

} // namespace

std::vector<size_t> sortOrder(std::vector<std::string_view> texts, bool ascending,
                              Progress* progress)
{
    uint32_t comparisons = 0;
    const auto poll = [&] {
        if (progress && (++comparisons & 0xffff) == 0)
            progress->checkCancelled();
    };
    for (std::string_view& text : texts)
        text = unmark(text);
    std::vector<size_t> order(texts.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::vector<int> rank;
    if (rankDistinctTexts(texts, rank)) {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            poll();
            return ascending ? rank[a] < rank[b] : rank[a] > rank[b];
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            poll();
            const int cmp = naturalCompare(texts[a], texts[b]);
            return ascending ? cmp < 0 : cmp > 0;
        });
    }
    return order;
}

} // namespace core
