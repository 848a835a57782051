// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GridSelection.h"

#include <algorithm>

// The bounds are combined without any check, so rectangles that do not meet give a rectangle whose
// left exceeds its right or whose top exceeds its bottom; isEmpty() is how callers tell.
GridRect rectIntersection(const GridRect& a, const GridRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

std::vector<GridRect> rectDifference(const GridRect& a, const GridRect& b)
{
    if (a.isEmpty())
        return {};
    const GridRect common = rectIntersection(a, b);
    if (common.isEmpty())
        return {a};
    // The bands above and below span the full width of `a`, and the side pieces span only the
    // overlap's rows, so no two parts share a cell. For a = (0,0,4,4) and b = (2,2,9,9), the
    // overlap is (2,2,4,4), which gives the band (0,0,4,1) and the left piece (0,2,1,4).
    std::vector<GridRect> parts;
    // Full-width bands above and below the overlap, then what lies left and right of it.
    if (a.top < common.top)
        parts.push_back({a.left, a.top, a.right, common.top - 1});
    if (common.bottom < a.bottom)
        parts.push_back({a.left, common.bottom + 1, a.right, a.bottom});
    if (a.left < common.left)
        parts.push_back({a.left, common.top, common.left - 1, common.bottom});
    if (common.right < a.right)
        parts.push_back({common.right + 1, common.top, a.right, common.bottom});
    return parts;
}

std::vector<GridRect> SelectionChange::flipped() const
{
    // Cells that left the selection lie outside `after`, and cells that entered lie outside
    // `before`, so the two lists never overlap.
    std::vector<GridRect> cells = rectDifference(before, after);
    const std::vector<GridRect> entered = rectDifference(after, before);
    cells.insert(cells.end(), entered.begin(), entered.end());
    return cells;
}

GridRect GridSelection::rect() const
{
    return {std::min(current_.col, anchor_.col), std::min(current_.row, anchor_.row),
            std::max(current_.col, anchor_.col), std::max(current_.row, anchor_.row)};
}

GridCell GridSelection::clamped(GridCell cell) const
{
    // Rows start at 1, which keeps the title row out. cols_ >= 1 and rows_ >= 2 keep both ranges
    // non-empty for std::clamp.
    return {std::clamp(cell.col, 0, cols_ - 1), std::clamp(cell.row, 1, rows_ - 1)};
}

SelectionChange GridSelection::set(GridCell current, GridCell anchor)
{
    // The old rectangle and current cell are taken before either cell is clamped, so the change
    // records both states.
    SelectionChange change{rect(), {}, current_, {}};
    current_ = clamped(current);
    anchor_ = clamped(anchor);
    change.after = rect();
    change.newCurrent = current_;
    return change;
}

SelectionChange GridSelection::moveTo(GridCell cell)
{
    return set(cell, cell);
}

SelectionChange GridSelection::extendTo(GridCell cell)
{
    return set(current_, cell);
}

SelectionChange GridSelection::setCounts(int cols, int rows)
{
    cols = std::max(cols, 1);
    rows = std::max(rows, 2);
    const bool changed = cols != cols_ || rows != rows_;
    const GridRect before = rect();
    const GridCell oldCurrent = current_;
    cols_ = cols;
    rows_ = rows;
    // set() clamps both cells into the new counts. before and oldCurrent are overwritten because
    // set() read them after the counts had already changed.
    SelectionChange change = changed ? set(current_, current_) : set(current_, anchor_);
    change.before = before;
    change.oldCurrent = oldCurrent;
    return change;
}

SelectionChange GridSelection::columnMoved(int from, int to)
{
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    if (from == to || current_.col < low || current_.col > high)
        return set(current_, anchor_);
    int col = current_.col;
    // With from = 1 and to = 4, a current cell in column 1 goes to 4, and one in column 3 goes to
    // 2.
    if (col == from)
        col = to;
    else
        col += from < to ? -1 : 1;
    return moveTo({col, current_.row});
}
