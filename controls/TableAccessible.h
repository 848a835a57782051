// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QRect>
#include <QString>

class StringGrid;

// A grid of cells exposed to assistive technology as a table: rows, columns, a title row as
// the column headers, the current cell as the focus, the selection, and the texts decoded
// from Windows-1252. Subclasses say where the cells come from.
class TableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TableAccessible(QWidget* widget);
    ~TableAccessible() override;

    // The grid's own view, in grid coordinates (column, row from 0, the title row included).
    virtual int gridColumns() const = 0;
    virtual int gridRows() const = 0;
    virtual bool hasTitleRow() const = 0;
    // The text as it is spoken: decoded, without a marker.
    virtual QString cellText(int col, int row) const = 0;
    // Whether the data cell is marked (picked for the list): told as its checked state.
    virtual bool cellMarked(int, int) const { return false; }
    // The cell's area in the widget's viewport.
    virtual QRect cellRect(int col, int row) const = 0;
    virtual QWidget* viewport() const = 0;
    // The current cell, or (-1, -1); the selected data cells as a rectangle, empty when none.
    virtual QPoint currentCell() const { return {-1, -1}; }
    virtual QRect selectionRect() const { return {}; }
    // Makes the data cells of `range` (grid coordinates) the selection; false when the table
    // has no selection of its own.
    virtual bool selectCells(const QRect&) { return false; }

    // Tells assistive technology that a table's current cell or selection changed: the new
    // current cell takes the focus when the table has it.
    static void currentOrSelectionChanged(QWidget* table, bool currentMoved);

    // The cell at a grid position, made once and kept while this interface lives.
    QAccessibleInterface* gridCell(int col, int row) const;

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::Role role() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface: rows count the data rows (the title row gives the headers).
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override { return gridColumns(); }
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    // The selection is one range holding the current cell: selecting a row or a column makes
    // it the whole selection; nothing can be unselected without selecting something else.
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    int firstDataRow() const { return hasTitleRow() ? 1 : 0; }

private:
    mutable QHash<quint64, QAccessible::Id> cells_;
};

// The source grid, named by its accessible name.
class GridAccessible : public TableAccessible {
public:
    explicit GridAccessible(StringGrid* grid);

    int gridColumns() const override;
    int gridRows() const override;
    bool hasTitleRow() const override { return true; }
    QString cellText(int col, int row) const override;
    QRect cellRect(int col, int row) const override;
    QWidget* viewport() const override;
    bool cellMarked(int col, int row) const override;
    QPoint currentCell() const override;
    QRect selectionRect() const override;
    bool selectCells(const QRect& range) override;

private:
    StringGrid* grid() const;
};
