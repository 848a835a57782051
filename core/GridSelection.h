// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The selection of a grid with one title row, without any window system: plain C++.
#include <vector>

// A cell, (column, row) from 0; row 0 is the title row.
struct GridCell {
    int col = 0;
    int row = 1;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// A rectangle of cells, all bounds inclusive; empty when left > right or top > bottom.
struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool contains(int col, int row) const
    {
        return col >= left && col <= right && row >= top && row <= bottom;
    }
    bool isEmpty() const { return left > right || top > bottom; }
    friend bool operator==(const GridRect&, const GridRect&) = default;
};

// The cells of `a` that are not in `b`, as at most four disjoint rectangles (none empty).
std::vector<GridRect> rectDifference(const GridRect& a, const GridRect& b);
// The overlap of two rectangles; empty when they do not meet.
GridRect rectIntersection(const GridRect& a, const GridRect& b);

// What one change of the selection did.
struct SelectionChange {
    GridRect before;
    GridRect after;
    GridCell oldCurrent;
    GridCell newCurrent;
    bool changed() const { return before != after || oldCurrent != newCurrent; }
    // The cells whose selected state changed: in one of the rectangles but not in both.
    std::vector<GridRect> flipped() const;
};

// A rectangle of data cells spanned by the current cell and the anchor, inside a table of
// colCount() columns and rowCount() rows. The current cell always lies inside it and the
// title row never does. A new selection is cell (0, 1) of a 1 x 2 table.
class GridSelection {
public:
    GridCell current() const { return current_; }
    GridCell anchor() const { return anchor_; }
    GridRect rect() const;
    bool contains(int col, int row) const { return rect().contains(col, row); }
    int colCount() const { return cols_; }
    int rowCount() const { return rows_; }

    // The cell moved into the data area: columns 0 .. colCount() - 1, rows 1 .. rowCount() - 1.
    GridCell clamped(GridCell cell) const;

    // The current cell and the anchor both become `cell`: the selection is that one cell.
    SelectionChange moveTo(GridCell cell);
    // Only the anchor moves to `cell`; the selection spans from the current cell to it.
    SelectionChange extendTo(GridCell cell);
    // The table's counts become cols x rows (at least 1 x 2). A change of either count keeps
    // the current cell at its column and row numbers, moved inside, and reduces the
    // selection to it; unchanged counts leave the selection as it is.
    SelectionChange setCounts(int cols, int rows);
    // Column `from` moved to place `to`, the columns between shifting by one. The selection
    // stays where it is unless the current cell's column shifted: then the current cell
    // follows its column and the selection is reduced to it.
    SelectionChange columnMoved(int from, int to);

private:
    SelectionChange set(GridCell current, GridCell anchor);

    int cols_ = 1;
    int rows_ = 2;
    GridCell current_;
    GridCell anchor_;
};
