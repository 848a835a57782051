// SPDX-License-Identifier: GPL-3.0-or-later
// Cell marking: a data cell carries the marker at the end of its text exactly while it is
// selected. Painting brings each painted cell in line; every change of the selection brings
// the cells it concerns in line, in view or not; every press in the grid first removes all
// marks and the selection gets them back.
#include "ui/TfMain.h"

#include "controls/StringGrid.h"
#include "controls/SystemColors.h"
#include "core/Marker.h"

#include <QPainter>

namespace {

// The one rule: a data cell is marked exactly when it lies inside the selection.
void alignMarks(StringGrid& grid, const GridRect& cells, const GridRect& selection)
{
    for (int r = std::max(cells.top, 1); r <= cells.bottom && r < grid.rowCount(); ++r) {
        for (int c = std::max(cells.left, 0); c <= cells.right && c < grid.colCount(); ++c) {
            const std::string_view text = grid.getCellEx(c, r);
            const bool selected = selection.contains(c, r);
            if (selected != core::isMarked(text))
                grid.setCellEx(c, r, core::alignedMark(text, selected, false));
        }
    }
}

} // namespace

void TfMain::GridDrawCell(int ACol, int ARow, const QRect& Rect, const GridDrawState& State,
                          QPainter* Canvas)
{
    const std::string_view text = Grid->getCellEx(ACol, ARow);
    if (State.selected) {
        if (ARow != 0 && !core::isMarked(text))
            Grid->setCellEx(ACol, ARow, core::mark(text));
    } else if (core::isMarked(text)) {
        Grid->setCellEx(ACol, ARow, core::unmark(text));
    }

    // The raised frame: light left and top, dark right and bottom.
    const int L = Rect.left();
    const int T = Rect.top();
    const int r = Rect.left() + Rect.width() - 1;
    const int b = Rect.top() + Rect.height() - 1;
    Canvas->setPen(QPen(syscolors::btnHighlight(), 1));
    Canvas->drawLine(L, b, L, T + 1);
    Canvas->drawLine(L, T, r - 1, T);
    Canvas->setPen(QPen(syscolors::btnShadow(), 1));
    Canvas->drawLine(r, T, r, b);
    Canvas->drawLine(r - 1, b, L, b);
}

void TfMain::GridMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&)
{
    // Every mark goes (one trailing marker per cell); the selected cells get theirs back.
    const GridRect selection = Grid->selection();
    for (int r = 1; r < Grid->rowCount(); ++r) {
        for (int c = 0; c < Grid->colCount(); ++c) {
            const std::string_view text = Grid->getCellEx(c, r);
            const bool selected = selection.contains(c, r);
            if (!core::isMarked(text)) {
                if (selected)
                    Grid->setCellEx(c, r, core::mark(text));
            } else if (const std::string_view plain = core::unmark(text);
                       !selected || core::isMarked(plain)) {
                Grid->setCellEx(c, r, plain);
            }
        }
    }
}

void TfMain::GridSelectedStateChanged(const std::vector<GridRect>& Cells)
{
    const GridRect selection = Grid->selection();
    for (const GridRect& cells : Cells)
        alignMarks(*Grid, cells, selection);
}

void TfMain::GridTableReplaced()
{
    // A new table holds no marks unless some of its texts end with the marker byte; then
    // those count only where the selection lies.
    const GridRect selection = Grid->selection();
    if (Grid->table().mayHoldMarks())
        alignMarks(*Grid, {0, 1, Grid->colCount() - 1, Grid->rowCount() - 1}, selection);
    else
        alignMarks(*Grid, selection, selection);
}
