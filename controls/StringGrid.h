// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/CellTable.h"
#include "core/GridSelection.h"
#include "core/Progress.h"
#include "core/TextWidths.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class QPainter;

// What the grid tells about a cell it paints.
struct GridDrawState {
    bool selected = false; // the cell lies inside the selection (never a title cell)
    bool focused = false;  // the grid has the keyboard focus and this is the current cell
    bool fixed = false;    // a title cell
};

// The source grid: a table of byte-string cells with one fixed title row, rectangular range
// selection, sorting by a title click and moving columns by dragging a title. Cells are
// addressed (column, row) from 0; row 0 is the title row.
class StringGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit StringGrid(QWidget* parent = nullptr);
    ~StringGrid() override;

    int colCount() const { return table_.colCount(); }
    void setColCount(int cols);
    int rowCount() const { return table_.rowCount(); }
    void setRowCount(int rows);

    // The stored text, unchanged; empty outside the table.
    std::string_view getCellEx(int col, int row) const { return table_.cell(col, row); }
    // Stores the text and schedules a repaint of that one cell; column widths stay.
    void setCellEx(int col, int row, std::string_view text);

    // How a new table's counts are reached: directly, or (as a load cutting at a separator
    // does) through a table of one column first, which moves the current cell to column 0.
    enum class TableLoad { Direct, ThroughOneColumn };
    // Replaces the whole content at once (an import). Counts change as by setColCount and
    // setRowCount; every cell in view is repainted; tableReplaced() follows.
    void setTable(core::CellTable table, TableLoad load = TableLoad::Direct);
    const core::CellTable& table() const { return table_; }

    // Switching it on fits every column to its widest text plus the cell margin plus 10.
    // No column gets wider than kMaxColWidth; texts are measured up to kMaxMeasuredBytes.
    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }
    // Fits every column to its widest text (title row in the title font) plus the cell
    // margin; a result below minWidth is raised to it; then `extra` pixels are added.
    void fitColumns(int minWidth, int extra);
    // How the grid measures texts in its fonts now: fitColumns' measure, to be taken where
    // the table is built (any thread). Widths are counted up to kMaxColWidth.
    core::TextWidths textWidths() const;
    // fitColumns for widths already measured with textWidths(): the widest text of every
    // column, one value per column.
    void fitColumnsTo(const std::vector<int>& widest, int minWidth, int extra);
    int colWidth(int col) const;
    void setColWidth(int col, int width);
    int rowHeight() const { return kRowHeight; }

    // (column, row) of the current cell, and the selection between it and the anchor.
    QPoint currentCell() const { return {selection_.current().col, selection_.current().row}; }
    QPoint anchorCell() const { return {selection_.anchor().col, selection_.anchor().row}; }
    GridRect selection() const { return selection_.rect(); }
    // Makes the range from `current` to `anchor` (moved into the data area) the selection, as
    // a click on `current` and a Shift+click on `anchor` would.
    void selectRange(QPoint current, QPoint anchor);

    // The area a cell occupies in the viewport, as passed with drawCell.
    QRect cellRect(int col, int row) const;
    // True when some part of the cell lies in the viewport (title cells: their column does).
    bool isInView(int col, int row) const;
    // The data cells wholly or partly in the viewport.
    GridRect dataView() const;
    // The first data row shown below the title row.
    int topRow() const;
    void setTopRow(int row);
    // Scrolls as little as possible so that the cell is wholly in view.
    void scrollToCell(int col, int row);

    // Sorts the data rows by the column's texts in the cells' sort order (core::sortOrder:
    // natural order of the texts without their marker, stable); the next sort by the same
    // column reverses the direction. Needs two data rows or more.
    // The same as applySortOrder(col, asc, sortOrder(col, asc)) with asc = nextSortAscending,
    // the order computed through the long-work runner (readTable).
    void sortByColumn(int col);
    // Whether the data rows can be sorted by the column: it exists, with two data rows or more.
    bool canSort(int col) const;
    // The direction the next sort by the column takes: reversed when it was sorted last.
    bool nextSortAscending(int col) const;
    // The new order of the data rows: entry i is the row that becomes row i + 1. Only reads
    // the table, so it may run on another thread as long as nothing changes the grid then.
    // With `progress`, it polls for a stop now and then and ends with core::Abort then.
    std::vector<int> sortOrder(int col, bool ascending, core::Progress* progress = nullptr) const;
    // Puts the data rows into an order from sortOrder() and records the sort column and its
    // direction; the selection is reduced to the current cell. An order that does not fit
    // the table changes nothing.
    void applySortOrder(int col, bool ascending, const std::vector<int>& order);
    // The column that was sorted last and its direction; -1 when none.
    int sortColumn() const { return sortCol_; }
    bool sortAscending() const { return sortAscending_; }
    // Work that only reads the table and may take long. It may run on another thread, says
    // how far it is and may end with core::Abort when it is asked to stop.
    using TableWork = std::function<void(core::Progress&)>;
    // Runs such work and returns once it has ended, passing on whatever it throws: the
    // window's runner runs it on a worker while the window keeps painting.
    using LongWorkRunner = std::function<void(const TableWork&)>;
    // The runner of the sort's order; without one the order is computed at once.
    void setLongWorkRunner(LongWorkRunner runner) { sortRunner_ = std::move(runner); }
    // Runs the work through `runner` (none: at once, here). The table does not change while
    // the work reads it: a text written meanwhile (painting brings a cell's mark in line) is
    // not stored, and every cell in view is painted again once the work has ended, so that
    // painting writes it then.
    void readTable(const TableWork& work, const LongWorkRunner& runner);
    // True while work started by readTable may be reading the table.
    // While it is, every change of the table (setTable, the counts, a sort, a column move) is
    // refused: a debug build stops at the assertion, others leave the table as it is.
    bool isBeingRead() const { return readers_ > 0; }
    // Changes whenever the table's content is replaced, resized or reordered (not by setCellEx):
    // a result computed from the table is applied only while it still has the same version.
    uint64_t tableVersion() const { return tableVersion_; }
    // Moves column `from`, every row's text with it, to place `to`. The selection stays
    // unless the current cell's column shifts: then the current cell follows its column and
    // the selection is reduced to it.
    void moveColumn(int from, int to);

    static constexpr int kRowHeight = 22;
    static constexpr int kScrollInterval = 60; // ms between automatic steps while dragging
    static constexpr int kMaxColWidth = 4000;
    static constexpr size_t kMaxMeasuredBytes = 8192;

signals:
    // Raised for every cell painted, after the cell itself was drawn and before the focus
    // rectangle. Writing cells from here only schedules their repaint.
    void drawCell(int col, int row, const QRect& rect, GridDrawState state, QPainter* canvas);
    // Raised for every mouse press the grid reports, after it has updated the selection.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    // The data cells, in view or not, whose selected state changed, or that received texts
    // from cells of a different selected state (a sort or a column move): disjoint or not,
    // never empty, inside the table. Raised once per change, after the grid is updated.
    void selectedStateChanged(const std::vector<GridRect>& cells);
    // Every text was replaced at once (setTable); the selection is what selection() says.
    void tableReplaced();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int columnLeft(int col) const;
    int columnAtX(int x) const;
    int fullRows() const;
    QPoint cellAt(const QPoint& viewportPos) const;
    void countsChanged();
    void widthsChanged();
    void updateScrollBars();
    void selectionChanged(const SelectionChange& change, std::vector<GridRect> moved = {});
    void updateCells(const GridRect& rect);
    QPoint dataAreaEnd() const;
    void dragTo(const QPoint& pos);
    void autoScrollStep();
    void drawSortTriangle(QPainter& p, const QRect& cell) const;
    void drawCellItself(QPainter& p, int col, int row, const QRect& rect,
                        const GridDrawState& state) const;
    void viewChanged();

    core::CellTable table_;
    GridSelection selection_;
    std::vector<int> widths_;
    std::vector<int64_t> lefts_; // x of each column's left edge in the whole table, and the end
    std::array<int, 256> bodyAdvances_{};
    std::array<int, 256> titleAdvances_{};
    LongWorkRunner sortRunner_;
    bool refuseChange() const;

    int readers_ = 0; // readTable calls under way
    uint64_t tableVersion_ = 0;
    bool writesRefused_ = false; // a text was written while the table was being read
    bool selecting_ = false;
    bool autoSize_ = false;
    int titlePressCol_ = -1; // the title pressed, while a column drag may run
    int dropCol_ = -1;
    int sortCol_ = -1;
    bool sortAscending_ = true;
    QPoint lastPointer_;
    QTimer scrollTimer_;
    GridRect shownView_{0, 1, -1, 0}; // the data cells in view when last looked
    QFont titleFont_;
};
