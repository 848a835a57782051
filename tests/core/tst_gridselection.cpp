// SPDX-License-Identifier: GPL-3.0-or-later
// The grid's selection on its own: current cell, anchor, Shift-extend, clamping to new counts,
// column moves, and the cells whose selected state a change flips.
#include "core/GridSelection.h"

#include <QTest>
#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

Q_DECLARE_METATYPE(GridCell)
Q_DECLARE_METATYPE(GridRect)

namespace {

using Cells = std::set<std::pair<int, int>>;

Cells cellsOf(const std::vector<GridRect>& rects)
{
    Cells cells;
    for (const GridRect& r : rects)
        for (int row = r.top; row <= r.bottom; ++row)
            for (int col = r.left; col <= r.right; ++col)
                cells.insert({col, row});
    return cells;
}

Cells cellsOf(const GridRect& rect)
{
    return cellsOf(std::vector<GridRect>{rect});
}

// A selection in a table of cols x rows with the current cell at `current` and the anchor
// at `anchor`.
GridSelection selectionOf(int cols, int rows, GridCell current, GridCell anchor)
{
    GridSelection s;
    s.setCounts(cols, rows);
    s.moveTo(current);
    s.extendTo(anchor);
    return s;
}

} // namespace

class TestGridSelection : public QObject {
    Q_OBJECT

private slots:
    void startsAtTheFirstDataCell()
    {
        GridSelection s;
        QCOMPARE(s.current(), (GridCell{0, 1}));
        QCOMPARE(s.anchor(), (GridCell{0, 1}));
        QCOMPARE(s.rect(), (GridRect{0, 1, 0, 1}));
    }

    // Moves and Shift-extends; every corner is clamped into the data area, never the title
    // row, and the current cell always lies inside.
    void moveAndExtend_data()
    {
        QTest::addColumn<GridCell>("moveTo");
        QTest::addColumn<GridCell>("extendTo");
        QTest::addColumn<GridCell>("current");
        QTest::addColumn<GridRect>("rect");
        QTest::newRow("down and right")
            << GridCell{1, 2} << GridCell{3, 5} << GridCell{1, 2} << GridRect{1, 2, 3, 5};
        QTest::newRow("up and left of the current cell")
            << GridCell{3, 5} << GridCell{1, 2} << GridCell{3, 5} << GridRect{1, 2, 3, 5};
        QTest::newRow("anchor into the title row stops at row 1")
            << GridCell{2, 4} << GridCell{2, 0} << GridCell{2, 4} << GridRect{2, 1, 2, 4};
        QTest::newRow("beyond the last row and column")
            << GridCell{2, 4} << GridCell{99, 99} << GridCell{2, 4} << GridRect{2, 4, 4, 9};
        QTest::newRow("current cell clamped too")
            << GridCell{-3, -3} << GridCell{0, 1} << GridCell{0, 1} << GridRect{0, 1, 0, 1};
    }
    void moveAndExtend()
    {
        QFETCH(GridCell, moveTo);
        QFETCH(GridCell, extendTo);
        QFETCH(GridCell, current);
        QFETCH(GridRect, rect);
        GridSelection s;
        s.setCounts(5, 10);
        s.moveTo(moveTo);
        const SelectionChange change = s.extendTo(extendTo);
        QCOMPARE(s.current(), current);
        QCOMPARE(s.rect(), rect);
        QVERIFY(s.rect().contains(s.current().col, s.current().row));
        QCOMPARE(change.after, rect);
        QCOMPARE(change.newCurrent, current);
    }

    // A change of either count keeps the current cell's numbers (moved inside) and reduces
    // the selection to it; the same counts leave the selection alone.
    void counts_data()
    {
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("rows");
        QTest::addColumn<GridCell>("current");
        QTest::addColumn<GridRect>("rect");
        // Before: 6 x 10, current (3, 4), anchor (4, 6).
        QTest::newRow("same counts") << 6 << 10 << GridCell{3, 4} << GridRect{3, 4, 4, 6};
        QTest::newRow("more rows") << 6 << 20 << GridCell{3, 4} << GridRect{3, 4, 3, 4};
        QTest::newRow("more columns") << 7 << 10 << GridCell{3, 4} << GridRect{3, 4, 3, 4};
        QTest::newRow("fewer rows") << 6 << 3 << GridCell{3, 2} << GridRect{3, 2, 3, 2};
        QTest::newRow("fewer columns") << 2 << 10 << GridCell{1, 4} << GridRect{1, 4, 1, 4};
        QTest::newRow("below the minimum: 1 x 2")
            << 0 << 0 << GridCell{0, 1} << GridRect{0, 1, 0, 1};
    }
    void counts()
    {
        QFETCH(int, cols);
        QFETCH(int, rows);
        QFETCH(GridCell, current);
        QFETCH(GridRect, rect);
        GridSelection s = selectionOf(6, 10, {3, 4}, {4, 6});
        s.setCounts(cols, rows);
        QCOMPARE(s.current(), current);
        QCOMPARE(s.rect(), rect);
        QCOMPARE(s.colCount(), std::max(cols, 1));
        QCOMPARE(s.rowCount(), std::max(rows, 2));
    }

    // A column move keeps the selection unless the current cell's column shifts; then the
    // current cell follows its column and the selection is reduced to it.
    void columnMoves_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<GridCell>("current");
        QTest::addColumn<GridRect>("rect");
        // Before: 5 x 10, current (1, 2), anchor (2, 4).
        QTest::newRow("right of the current column")
            << 3 << 2 << GridCell{1, 2} << GridRect{1, 2, 2, 4};
        QTest::newRow("no move at all") << 2 << 2 << GridCell{1, 2} << GridRect{1, 2, 2, 4};
        QTest::newRow("the current column itself")
            << 1 << 4 << GridCell{4, 2} << GridRect{4, 2, 4, 2};
        QTest::newRow("a column moved across it to the left")
            << 3 << 0 << GridCell{2, 2} << GridRect{2, 2, 2, 2};
        QTest::newRow("a column moved across it to the right")
            << 0 << 3 << GridCell{0, 2} << GridRect{0, 2, 0, 2};
    }
    void columnMoves()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(GridCell, current);
        QFETCH(GridRect, rect);
        GridSelection s = selectionOf(5, 10, {1, 2}, {2, 4});
        s.columnMoved(from, to);
        QCOMPARE(s.current(), current);
        QCOMPARE(s.rect(), rect);
    }

    // The flipped cells are exactly the symmetric difference of the two rectangles, each
    // cell once.
    void flipped_data()
    {
        QTest::addColumn<GridRect>("before");
        QTest::addColumn<GridRect>("after");
        QTest::newRow("same") << GridRect{1, 1, 3, 3} << GridRect{1, 1, 3, 3};
        QTest::newRow("one row more") << GridRect{0, 1, 2, 1000} << GridRect{0, 1, 2, 1001};
        QTest::newRow("disjoint") << GridRect{0, 1, 1, 2} << GridRect{3, 5, 4, 6};
        QTest::newRow("crossing") << GridRect{2, 1, 3, 8} << GridRect{0, 4, 6, 5};
        QTest::newRow("inside") << GridRect{0, 1, 9, 9} << GridRect{4, 4, 5, 5};
        QTest::newRow("corner overlap") << GridRect{0, 1, 4, 4} << GridRect{3, 3, 7, 7};
    }
    void flipped()
    {
        QFETCH(GridRect, before);
        QFETCH(GridRect, after);
        const SelectionChange change{before, after, {}, {}};
        const std::vector<GridRect> rects = change.flipped();
        Cells expected;
        const Cells a = cellsOf(before);
        const Cells b = cellsOf(after);
        std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(),
                                      std::inserter(expected, expected.end()));
        QCOMPARE(cellsOf(rects), expected);
        size_t total = 0;
        for (const GridRect& r : rects) {
            QVERIFY(!r.isEmpty());
            total += cellsOf(r).size();
        }
        QCOMPARE(total, expected.size()); // no cell twice
    }

    // Growing a long selection by one row flips one row, not the whole selection.
    void growingFlipsOnlyTheNewRow()
    {
        GridSelection s = selectionOf(8, 1'000'000, {0, 1}, {7, 500'000});
        const SelectionChange change = s.extendTo({7, 500'001});
        QCOMPARE(change.flipped(), (std::vector<GridRect>{{0, 500'001, 7, 500'001}}));
    }
};

QTEST_MAIN(TestGridSelection)
#include "tst_gridselection.moc"
