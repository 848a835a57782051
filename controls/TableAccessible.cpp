// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/TableAccessible.h"

#include "controls/StringGrid.h"
#include "controls/TextCodec.h"
#include "core/Marker.h"

#include <QPointer>
#include <algorithm>
#include <limits>

namespace {

// Selections of whole huge tables are reported in part: a screen reader asks for the cells
// one by one, and a list of millions would stall it.
constexpr int kMaxSelectedCells = 10000;

// Packs a cell address into one key for cells_: the row goes in the high 32 bits and the column in
// the low 32 bits. For example, column 3 and row 2 give 0x0000000200000003. indexOfChild splits
// keys back apart the same way. gridCell rejects negative addresses before a key is made.
quint64 keyOf(int col, int row)
{
    return (static_cast<quint64>(static_cast<quint32>(row)) << 32) | static_cast<quint32>(col);
}

// One cell, or a title cell (a column header), of a TableAccessible's widget.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // The widget is held through a QPointer. Once the widget is destroyed, owner() returns null
    // and every method below falls back to its empty answer.
    CellAccessible(QWidget* widget, int col, int row) : widget_(widget), col_(col), row_(row) {}

    // Looks up the table's interface anew on each call rather than storing it. The result is null
    // when the widget is gone or its interface is not a TableAccessible.
    TableAccessible* owner() const
    {
        if (!widget_)
            return nullptr;
        return dynamic_cast<TableAccessible*>(QAccessible::queryAccessibleInterface(widget_));
    }
    // Row 0 is a title only when the table reports a title row; otherwise it is an ordinary data
    // cell.
    bool isTitle() const
    {
        const TableAccessible* t = owner();
        return t && t->hasTitleRow() && row_ == 0;
    }

    // QAccessibleInterface
    bool isValid() const override
    {
        // Checks the address against the current counts. A cell that was cached before the table
        // shrank then reports itself invalid instead of reading outside the table.
        const TableAccessible* t = owner();
        return t && col_ < t->gridColumns() && row_ < t->gridRows();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        const TableAccessible* t = owner();
        return t ? t->window() : nullptr;
    }
    QAccessibleInterface* parent() const override { return owner(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Both Name and Value give the cell's text; every other text kind is empty.
    QString text(QAccessible::Text t) const override
    {
        const TableAccessible* tab = owner();
        if (!tab || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return tab->cellText(col_, row_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    // cellRect is in viewport coordinates. It is mapped to global screen coordinates, which is the
    // form accessibility clients expect.
    QRect rect() const override
    {
        const TableAccessible* t = owner();
        if (!t || !t->viewport())
            return {};
        const QRect r = t->cellRect(col_, row_);
        return QRect(t->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override
    {
        return isTitle() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    // A cell whose rectangle misses the viewport is flagged invisible. Title cells get only that
    // flag. Data cells are also selectable, and checkable with their marker as the checked state.
    // The current cell is active, and it is focused only while the widget holds the keyboard
    // focus.
    QAccessible::State state() const override
    {
        QAccessible::State st;
        const TableAccessible* t = owner();
        if (!t)
            return st;
        if (!t->viewport() || !t->viewport()->rect().intersects(t->cellRect(col_, row_)))
            st.invisible = true;
        if (isTitle())
            return st;
        st.selectable = true;
        st.focusable = true;
        st.selected = isSelected();
        st.checkable = true;
        st.checked = t->cellMarked(col_, row_);
        if (t->currentCell() == QPoint(col_, row_)) {
            st.active = true;
            st.focused = widget_->hasFocus();
        }
        return st;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // A title cell is a header of the table, not one of its cells.
        if (type == QAccessible::TableCellInterface && !isTitle())
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        // selectionRect() is a null QRect when nothing is selected, so contains() is false then.
        const TableAccessible* t = owner();
        return t && t->selectionRect().contains(col_, row_);
    }
    // Returns the cached title cell of the same column, so every cell of a column shares one
    // header instance.
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        const TableAccessible* t = owner();
        if (!t || !t->hasTitleRow())
            return {};
        return {t->gridCell(col_, 0)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return col_; }
    // Qt counts rows from the first data row, so this is row_ minus firstDataRow(). Without an
    // owner, the grid row is returned unchanged.
    int rowIndex() const override
    {
        const TableAccessible* t = owner();
        return t ? row_ - t->firstDataRow() : row_;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return owner(); }

private:
    QPointer<QWidget> widget_;
    int col_;
    int row_;
};

} // namespace

TableAccessible::TableAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Table) {}

// Every cell interface made by gridCell stays registered until here. The cache never drops entries
// when the table shrinks.
TableAccessible::~TableAccessible()
{
    for (const QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
}

// Returns at once when no accessibility client is listening, so grid updates cost only this check.
// SelectionWithin is sent each time. A Focus event for the current cell follows only when the
// current cell moved and focusChild finds one, which needs the widget to hold focus.
void TableAccessible::currentOrSelectionChanged(QWidget* table, bool currentMoved)
{
    if (!QAccessible::isActive())
        return;
    auto* iface = dynamic_cast<TableAccessible*>(QAccessible::queryAccessibleInterface(table));
    if (!iface)
        return;
    QAccessibleEvent selection(iface, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&selection);
    if (!currentMoved)
        return;
    if (QAccessibleInterface* cell = iface->focusChild()) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// Creates cell interfaces lazily and registers each one once; later calls for the same address
// return the registered instance. An address outside the current counts yields null.
QAccessibleInterface* TableAccessible::gridCell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= gridColumns() || row >= gridRows())
        return nullptr;
    const quint64 key = keyOf(col, row);
    const auto found = cells_.constFind(key);
    if (found != cells_.cend())
        return QAccessible::accessibleInterface(*found);
    auto* cell = new CellAccessible(widget(), col, row);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

void* TableAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::Role TableAccessible::role() const
{
    return QAccessible::Table;
}

// The children are the cells, row by row, the title row first.
int TableAccessible::childCount() const
{
    // The product is taken in 64 bits so that, say, 100000 columns by 100000 rows do not overflow
    // int. The result is then clamped to the largest int.
    const qint64 cells = static_cast<qint64>(gridColumns()) * gridRows();
    return static_cast<int>(std::min<qint64>(cells, std::numeric_limits<int>::max()));
}

// Children are numbered row by row. With 3 columns, index 7 is column 1 of row 2. An index past
// the last row yields null from gridCell.
QAccessibleInterface* TableAccessible::child(int index) const
{
    const int cols = gridColumns();
    if (index < 0 || cols <= 0)
        return nullptr;
    return gridCell(index % cols, index / cols);
}

int TableAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Data cells expose the table-cell interface, so their index is computed by reversing
    // rowIndex. Title cells expose none, which is why the loop below searches the cache for them.
    auto* cell = child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
    if (cell && cell->table() == this)
        return (cell->rowIndex() + firstDataRow()) * gridColumns() + cell->columnIndex();
    // A title cell: found among the cells made so far.
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child) {
            // Undoes keyOf: the high half of the key is the row and the low half is the column.
            const int row = static_cast<int>(it.key() >> 32);
            const int col = static_cast<int>(it.key() & 0xFFFFFFFFu);
            return row * gridColumns() + col;
        }
    }
    return -1;
}

// Takes global screen coordinates and answers only for points inside the viewport.
QAccessibleInterface* TableAccessible::childAt(int x, int y) const
{
    QWidget* view = viewport();
    if (!view || gridRows() == 0 || gridColumns() == 0)
        return nullptr;
    const QPoint pos = view->mapFromGlobal(QPoint(x, y));
    if (!view->rect().contains(pos))
        return nullptr;
    const int first = firstDataRow();
    // The column is found by its x range on a row that exists: the first data row, or the last row
    // when there is none.
    int col = -1;
    for (int c = 0; c < gridColumns() && col < 0; ++c) {
        const QRect r = cellRect(c, std::min(first, gridRows() - 1));
        if (pos.x() >= r.left() && pos.x() <= r.right())
            col = c;
    }
    if (col < 0)
        return nullptr;
    // The title row is checked first because it sits above the data rows.
    if (hasTitleRow() && cellRect(col, 0).contains(pos))
        return gridCell(col, 0);
    // Data rows lie below each other: the last one that starts at or above the point.
    int lo = first;
    int hi = gridRows() - 1;
    while (lo < hi) {
        // Rounding mid up makes lo = mid always move forward. With lo 4 and hi 5, rounding down
        // would pick 4 again and loop forever whenever row 4's top is at or above the point.
        const int mid = lo + (hi - lo + 1) / 2;
        if (cellRect(col, mid).top() <= pos.y())
            lo = mid;
        else
            hi = mid - 1;
    }
    // The final contains() rejects points below the last row or between cells.
    return cellRect(col, lo).contains(pos) ? gridCell(col, lo) : nullptr;
}

QAccessibleInterface* TableAccessible::focusChild() const
{
    const QPoint current = currentCell();
    // There is no focus child while the widget lacks focus or when there is no current cell
    // (negative column).
    if (!widget()->hasFocus() || current.x() < 0)
        return nullptr;
    return gridCell(current.x(), current.y());
}

QAccessibleInterface* TableAccessible::cellAt(int row, int column) const
{
    // Qt passes a data-relative row first. It is turned into a grid address in gridCell's (column,
    // row) order.
    return gridCell(column, row + firstDataRow());
}

int TableAccessible::selectedCellCount() const
{
    const QRect sel = selectionRect();
    // Counts the whole rectangle, even though selectedCells lists at most kMaxSelectedCells
    // entries.
    return sel.isEmpty() ? 0 : sel.width() * sel.height();
}

QList<QAccessibleInterface*> TableAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    const QRect sel = selectionRect();
    // Walks the selection row by row and stops at the cap. A huge selection therefore lists only
    // its first rows.
    for (int row = sel.top(); row <= sel.bottom() && cells.size() < kMaxSelectedCells; ++row)
        for (int col = sel.left(); col <= sel.right() && cells.size() < kMaxSelectedCells; ++col)
            if (QAccessibleInterface* cell = gridCell(col, row))
                cells << cell;
    return cells;
}

bool TableAccessible::selectRow(int row)
{
    // Selects the full width of one data row. Negative rows and rows past the end are refused.
    const int gridRow = row + firstDataRow();
    if (row < 0 || gridRow >= gridRows() || gridColumns() <= 0)
        return false;
    return selectCells(QRect(0, gridRow, gridColumns(), 1));
}

bool TableAccessible::selectColumn(int column)
{
    // rowCount() counts data rows only, so the range runs from the first data row to the last row.
    if (column < 0 || column >= gridColumns() || rowCount() <= 0)
        return false;
    return selectCells(QRect(column, firstDataRow(), 1, rowCount()));
}

QString TableAccessible::columnDescription(int column) const
{
    // The title text serves as the column's description; without a title row it is empty.
    return hasTitleRow() && column >= 0 && column < gridColumns() ? cellText(column, 0) : QString();
}

int TableAccessible::rowCount() const
{
    // Data rows only, never below zero.
    return std::max(0, gridRows() - firstDataRow());
}

// A column or row counts as selected when every one of its data cells is.
int TableAccessible::selectedColumnCount() const
{
    return static_cast<int>(selectedColumns().size());
}

int TableAccessible::selectedRowCount() const
{
    const QRect sel = selectionRect();
    // Only a selection spanning every column selects rows. For example, columns 0 to 4 of a
    // 5-column grid over rows 3 to 6 count as 4 rows.
    return !sel.isEmpty() && sel.left() == 0 && sel.right() == gridColumns() - 1 ? sel.height() : 0;
}

QList<int> TableAccessible::selectedColumns() const
{
    QList<int> columns;
    for (int c = 0; c < gridColumns(); ++c)
        if (isColumnSelected(c))
            columns << c;
    return columns;
}

QList<int> TableAccessible::selectedRows() const
{
    QList<int> rows;
    const QRect sel = selectionRect();
    // Returns data-relative row indices, capped like selectedCells.
    if (selectedRowCount() > 0)
        for (int r = sel.top(); r <= sel.bottom() && rows.size() < kMaxSelectedCells; ++r)
            rows << r - firstDataRow();
    return rows;
}

bool TableAccessible::isColumnSelected(int column) const
{
    const QRect sel = selectionRect();
    // A column counts as selected only when the selection runs from the first data row down to the
    // last row.
    return !sel.isEmpty() && column >= sel.left() && column <= sel.right() &&
           sel.top() == firstDataRow() && sel.bottom() == gridRows() - 1;
}

bool TableAccessible::isRowSelected(int row) const
{
    const QRect sel = selectionRect();
    const int gridRow = row + firstDataRow();
    return !sel.isEmpty() && gridRow >= sel.top() && gridRow <= sel.bottom() && sel.left() == 0 &&
           sel.right() == gridColumns() - 1;
}

GridAccessible::GridAccessible(StringGrid* grid) : TableAccessible(grid) {}

StringGrid* GridAccessible::grid() const
{
    // The constructor only accepts a StringGrid, so the widget is always one.
    return static_cast<StringGrid*>(widget());
}

int GridAccessible::gridColumns() const
{
    return grid()->colCount();
}

int GridAccessible::gridRows() const
{
    return grid()->rowCount();
}

QString GridAccessible::cellText(int col, int row) const
{
    // Title cells are never marked: their bytes are spoken as they are.
    const std::string_view bytes = grid()->getCellEx(col, row);
    // Data cells have their marker removed by core::unmark before the bytes are decoded to a
    // QString.
    return textcodec::decode(row > 0 ? core::unmark(bytes) : bytes);
}

bool GridAccessible::cellMarked(int col, int row) const
{
    // The title row is never reported as marked, whatever its bytes hold.
    return row > 0 && core::isMarked(grid()->getCellEx(col, row));
}

QRect GridAccessible::cellRect(int col, int row) const
{
    return grid()->cellRect(col, row);
}

QWidget* GridAccessible::viewport() const
{
    return grid()->viewport();
}

QPoint GridAccessible::currentCell() const
{
    return grid()->currentCell();
}

QRect GridAccessible::selectionRect() const
{
    const GridRect sel = grid()->selection();
    // A GridRect whose right lies before its left, or whose bottom lies above its top, means no
    // selection and becomes a null QRect. Otherwise its corners are inclusive, matching QRect's
    // two-point constructor.
    if (sel.right < sel.left || sel.bottom < sel.top)
        return {};
    return QRect(QPoint(sel.left, sel.top), QPoint(sel.right, sel.bottom));
}

bool GridAccessible::selectCells(const QRect& range)
{
    if (range.isEmpty())
        return false;
    // The top-left corner becomes the current cell and the bottom-right the anchor. selectRange
    // moves both into the data area, so a range touching the title row is still accepted.
    grid()->selectRange(range.topLeft(), range.bottomRight());
    return true;
}
