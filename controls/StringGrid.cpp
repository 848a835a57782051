// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/StringGrid.h"

#include "controls/Fonts.h"
#include "controls/SystemColors.h"
#include "controls/TableAccessible.h"
#include "controls/TextCodec.h"
#include "core/Cp1252.h"
#include "core/SortOrder.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <exception>
#include <numeric>

namespace {
constexpr int kDefaultColWidth = 64;
constexpr int kCellMargin = 2; // text inset from the cell's left edge
constexpr int kLine = 1;       // grid line width
// One row's step down the viewport: the row plus the grid line below it.
constexpr int kPitch = StringGrid::kRowHeight + kLine;
constexpr int kTriangle = 10; // the sort direction triangle, 10 by 10

QColor lineColor()
{
    return {192, 192, 192};
}
QColor highlight()
{
    return {0, 120, 215};
}

// The advance of every byte when drawn in the font, read through Windows-1252.
std::array<int, 256> advances(const QFont& font)
{
    const QFontMetrics fm(font);
    // The table is indexed by byte value, so measuring a text needs no decoding: each byte's
    // Windows-1252 character is measured once here.
    std::array<int, 256> result{};
    for (int b = 0; b < 256; ++b)
        result[static_cast<size_t>(b)] = fm.horizontalAdvance(
            QChar(static_cast<char16_t>(core::cp1252ToUnicode(static_cast<unsigned char>(b)))));
    return result;
}

// The first bytes of a text that fill `width` pixels (and a few more for the last partly
// visible character), at most kMaxMeasuredBytes: a huge text is never handed to the painter.
std::string_view visiblePrefix(const std::array<int, 256>& adv, std::string_view text, int width)
{
    // The loop stops at the first byte that takes the sum past width, and two more bytes cover the
    // character it cut. With every advance 7 and a width of 20, three bytes reach 21, so five
    // bytes are returned.
    const size_t limit = std::min(text.size(), StringGrid::kMaxMeasuredBytes);
    int w = 0;
    size_t n = 0;
    while (n < limit && w <= width)
        w += adv[static_cast<unsigned char>(text[n++])];
    return text.substr(0, std::min(limit, n + 2));
}

int clampToInt(int64_t v)
{
    // Half the int range leaves room to add or subtract a viewport width afterwards without
    // overflow.
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2));
}
} // namespace

// A new grid holds 5 by 5 cells with default widths; the advance tables are filled before anything
// is measured or painted.
StringGrid::StringGrid(QWidget* parent) : QAbstractScrollArea(parent), table_(5, 5)
{
    setFont(fonts::gridFont(false));
    titleFont_ = fonts::gridFont(true);
    bodyAdvances_ = advances(font());
    titleAdvances_ = advances(titleFont_);
    selection_.setCounts(table_.colCount(), table_.rowCount());
    widths_.assign(5, kDefaultColWidth);
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::PointingHandCursor);
    setCursor(Qt::PointingHandCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent fills every exposed area itself.
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    scrollTimer_.setInterval(kScrollInterval);
    // While selecting, the timer extends the selection step by step whenever the pointer is
    // outside the cells.
    connect(&scrollTimer_, &QTimer::timeout, this, &StringGrid::autoScrollStep);
    // Builds lefts_ and the scroll ranges from the widths.
    widthsChanged();
}

StringGrid::~StringGrid() = default;

// ---- content --------------------------------------------------------------------------------

bool StringGrid::refuseChange() const
{
    // A worker reading the table would read freed or moved cells: the caller must have kept
    // the window from changing the table while it reads.
    Q_ASSERT_X(readers_ == 0, "StringGrid", "the table changes while a worker reads it");
    // In builds without assertions the change is refused instead, and each caller returns without
    // touching the table.
    return readers_ > 0;
}

void StringGrid::setColCount(int cols)
{
    if (refuseChange())
        return;
    // At least one column is kept. New columns get the default width, and the sort mark is dropped
    // if its column was removed.
    cols = std::max(cols, 1);
    table_.resize(cols, table_.rowCount());
    ++tableVersion_;
    widths_.resize(static_cast<size_t>(cols), kDefaultColWidth);
    if (sortCol_ >= cols)
        sortCol_ = -1;
    // lefts_ must match the new column count before countsChanged repaints and measures the view.
    widthsChanged();
    countsChanged();
}

void StringGrid::setRowCount(int rows)
{
    if (refuseChange())
        return;
    // Two rows at least: the title row and one data row.
    rows = std::max(rows, 2);
    table_.resize(table_.colCount(), rows);
    ++tableVersion_;
    countsChanged();
}

void StringGrid::setCellEx(int col, int row, std::string_view text)
{
    // Cells outside the table are ignored.
    if (col < 0 || row < 0 || col >= colCount() || row >= rowCount())
        return;
    if (readers_ > 0) {
        // Another thread may be reading the table; painting writes again afterwards.
        writesRefused_ = true;
        return;
    }
    table_.setCell(col, row, text);
    // Only a cell in the last shown view is repainted; the title row counts as shown whenever its
    // column is.
    if (col >= shownView_.left && col <= shownView_.right &&
        (row == 0 || (row >= shownView_.top && row <= shownView_.bottom)))
        updateCells({col, row, col, row});
}

void StringGrid::setTable(core::CellTable table, TableLoad load)
{
    if (refuseChange())
        return;
    table_ = std::move(table);
    ++tableVersion_;
    // A table smaller than one column and two rows is grown to that size.
    if (table_.colCount() < 1 || table_.rowCount() < 2)
        table_.resize(std::max(table_.colCount(), 1), std::max(table_.rowCount(), 2));
    // With ThroughOneColumn the selection passes through a one-column count before it takes the
    // new table's counts.
    if (load == TableLoad::ThroughOneColumn)
        selection_.setCounts(1, selection_.rowCount());
    selection_.setCounts(table_.colCount(), table_.rowCount());
    widths_.resize(static_cast<size_t>(table_.colCount()), kDefaultColWidth);
    // The sort mark belonged to the old table.
    sortCol_ = -1;
    widthsChanged();
    updateScrollBars();
    viewport()->update();
    emit tableReplaced();
}

void StringGrid::setAutoSize(bool on)
{
    autoSize_ = on;
    // Fitting uses no minimum and adds 10 pixels to each column.
    if (on)
        fitColumns(0, 10);
}

void StringGrid::fitColumns(int minWidth, int extra)
{
    std::vector<int> widest(static_cast<size_t>(colCount()), 0);
    // textWidths() carries both fonts' advance tables and the limits into the measuring of the
    // whole table.
    textWidths().widen(table_, 0, rowCount(), widest);
    fitColumnsTo(widest, minWidth, extra);
}

core::TextWidths StringGrid::textWidths() const
{
    core::TextWidths measure;
    measure.body = advances(font());
    measure.title = advances(titleFont_);
    measure.limit = kMaxColWidth;
    measure.maxBytes = kMaxMeasuredBytes;
    return measure;
}

void StringGrid::fitColumnsTo(const std::vector<int>& widest, int minWidth, int extra)
{
    // The advance tables that painting reads are refreshed too, so a font set since construction
    // is measured and drawn alike.
    bodyAdvances_ = advances(font());
    titleAdvances_ = advances(titleFont_);
    for (size_t c = 0; c < widths_.size(); ++c) {
        const int w = c < widest.size() ? std::clamp(widest[c], 0, kMaxColWidth) : 0;
        // Text width plus both margins, raised to minWidth, plus extra, then capped: widest 50
        // with minWidth 0 and extra 10 gives 54 + 10 = 64. A column without a measured width gets
        // only the margins and the extra.
        widths_[c] = std::min(std::max(w + 2 * kCellMargin, minWidth) + extra, kMaxColWidth);
    }
    widthsChanged();
    viewport()->update();
}

int StringGrid::colWidth(int col) const
{
    // Returns 0 out of range, so cellRect can be asked for the position just past the last column.
    return col >= 0 && col < colCount() ? widths_[static_cast<size_t>(col)] : 0;
}

void StringGrid::setColWidth(int col, int width)
{
    if (col < 0 || col >= colCount())
        return;
    widths_[static_cast<size_t>(col)] = std::clamp(width, 0, kMaxColWidth);
    widthsChanged();
    viewport()->update();
}

bool StringGrid::canSort(int col) const
{
    // Sorting needs at least two data rows below the title row.
    return col >= 0 && col < colCount() && rowCount() >= 3;
}

bool StringGrid::nextSortAscending(int col) const
{
    // A click on the sorted column reverses its order; any other column starts ascending.
    return sortCol_ == col ? !sortAscending_ : true;
}

std::vector<int> StringGrid::sortOrder(int col, bool ascending, core::Progress* progress) const
{
    // Asked to stop, the sort ends with core::Abort after a while of comparing.
    const int rows = rowCount();
    // Data rows only, numbered from 1: four table rows give the order 1, 2, 3. An invalid column
    // returns that order unchanged.
    std::vector<int> order(static_cast<size_t>(std::max(rows - 1, 0)));
    std::iota(order.begin(), order.end(), 1);
    if (col < 0 || col >= colCount())
        return order;
    // core::sortOrder works with indices from 0, so each index is shifted by one to reach the
    // table row and back.
    const std::vector<size_t> sorted = core::sortOrder(
        order.size(), [&](size_t i) { return table_.cell(col, static_cast<int>(i) + 1); },
        ascending, progress);
    for (size_t i = 0; i < sorted.size(); ++i)
        order[i] = static_cast<int>(sorted[i]) + 1;
    return order;
}

void StringGrid::applySortOrder(int col, bool ascending, const std::vector<int>& order)
{
    // The order must be a permutation of every data row: of size rowCount() - 1, holding each of 1
    // to rowCount() - 1 once. Anything else changes nothing.
    if (refuseChange() || !canSort(col) || order.size() != static_cast<size_t>(rowCount() - 1))
        return;
    std::vector<bool> seen(order.size(), false);
    for (int row : order) {
        if (row < 1 || row >= rowCount() || seen[static_cast<size_t>(row - 1)])
            return;
        seen[static_cast<size_t>(row - 1)] = true;
    }
    sortAscending_ = ascending;
    sortCol_ = col;
    const GridRect before = selection();
    table_.permuteRows(1, order);
    ++tableVersion_;
    viewport()->update();
    // The texts of the selected columns moved to other rows.
    selectionChanged(selection_.moveTo(selection_.current()),
                     {{before.left, 1, before.right, rowCount() - 1}});
}

void StringGrid::sortByColumn(int col)
{
    if (!canSort(col))
        return;
    const bool ascending = nextSortAscending(col);
    // Captured before reading, to tell whether the table changed while the order was computed.
    const uint64_t version = tableVersion_;
    std::vector<int> order;
    // Exceptions other than core::Abort reach the caller.
    try {
        readTable([&](core::Progress& progress) { order = sortOrder(col, ascending, &progress); },
                  sortRunner_);
    } catch (const core::Abort&) {
        return; // stopped: the rows stay as they were
    }
    // The order belongs to the table it was computed from.
    if (tableVersion_ == version)
        applySortOrder(col, ascending, order);
}

void StringGrid::readTable(const TableWork& work, const LongWorkRunner& runner)
{
    // readers_ counts nested reads; changes are refused while it is above 0.
    ++readers_;
    std::exception_ptr failure;
    try {
        if (runner) {
            runner(work);
        } else {
            core::NoProgress here;
            work(here);
        }
    } catch (...) {
        // The failure is held so the count is lowered before the exception is rethrown.
        failure = std::current_exception();
    }
    // Only the outermost read ends the refusal, and any cell writes dropped meanwhile are shown by
    // a full repaint.
    if (--readers_ == 0 && writesRefused_) {
        writesRefused_ = false;
        viewport()->update();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void StringGrid::moveColumn(int from, int to)
{
    if (refuseChange() || from < 0 || to < 0 || from >= colCount() || to >= colCount() ||
        from == to)
        return;
    table_.moveColumn(from, to);
    ++tableVersion_;
    // Widths travel with their column, just as the cells do in the table.
    const int width = widths_[static_cast<size_t>(from)];
    widths_.erase(widths_.begin() + from);
    widths_.insert(widths_.begin() + to, width);
    // The sort mark follows the moved column and shifts with the columns in between: moving 1 to 3
    // makes a sorted column 2 into column 1, and moving 3 to 1 makes column 1 into column 2.
    if (sortCol_ == from)
        sortCol_ = to;
    else if (sortCol_ >= 0 && from < to && sortCol_ > from && sortCol_ <= to)
        --sortCol_;
    else if (sortCol_ >= 0 && to < from && sortCol_ >= to && sortCol_ < from)
        ++sortCol_;
    widthsChanged();
    viewport()->update();
    // Texts moved between the columns from `from` to `to`, within every row.
    const GridRect before = selection();
    selectionChanged(selection_.columnMoved(from, to),
                     {{std::min(from, to), before.top, std::max(from, to), before.bottom}});
}

// ---- geometry -------------------------------------------------------------------------------

int StringGrid::columnLeft(int col) const
{
    // lefts_ has colCount() + 1 entries, so the clamp lets colCount() give the right end of the
    // last column, grid line included.
    return clampToInt(lefts_[static_cast<size_t>(std::clamp(col, 0, colCount()))] -
                      horizontalScrollBar()->value());
}

int StringGrid::topRow() const
{
    // The vertical value is the first data row at the top; the title row above it is always drawn.
    return std::max(1, verticalScrollBar()->value());
}

void StringGrid::setTopRow(int row)
{
    verticalScrollBar()->setValue(row);
}

int StringGrid::fullRows() const
{
    // These are the rows wholly visible below the title row, never fewer than one: with a pitch of
    // 20 and a viewport 105 high, that is (105 - 20) / 20 = 4.
    return std::max(1, (viewport()->height() - kPitch) / kPitch);
}

QRect StringGrid::cellRect(int col, int row) const
{
    // The title row is fixed at 0 and topRow sits one pitch below it; rows above topRow get
    // negative positions.
    const int y = row == 0 ? 0 : kPitch * (1 + row - topRow());
    return {columnLeft(col), y, colWidth(col), kRowHeight};
}

GridRect StringGrid::dataView() const
{
    const int vw = viewport()->width();
    const int vh = viewport()->height();
    GridRect view{0, topRow(), -1, topRow() - 1};
    // bottom includes a partly visible last row. A viewport no taller than the title row leaves
    // the data rows empty, with bottom one less than top.
    if (vh > kPitch)
        view.bottom = std::min(rowCount() - 1, topRow() + (vh - kPitch - 1) / kPitch);
    const int64_t hval = horizontalScrollBar()->value();
    int c = 0;
    // left is the first column whose right edge passes the scroll position, and right is the last
    // column that starts before the viewport's right edge; an empty range has right = left - 1.
    while (c < colCount() && lefts_[static_cast<size_t>(c) + 1] - kLine <= hval)
        ++c;
    view.left = c;
    while (c < colCount() && lefts_[static_cast<size_t>(c)] < hval + vw)
        ++c;
    view.right = c - 1;
    return view;
}

bool StringGrid::isInView(int col, int row) const
{
    const GridRect view = dataView();
    if (col < view.left || col > view.right)
        return false;
    return row == 0 || (row >= view.top && row <= view.bottom);
}

int StringGrid::columnAtX(int x) const
{
    const int64_t abs = int64_t(x) + horizontalScrollBar()->value();
    if (abs < 0)
        return -1;
    // upper_bound finds the first left edge beyond the position, so the column before it contains
    // x, with the grid line after each column included. Past the last column it gives colCount(),
    // and so -1.
    const auto it = std::upper_bound(lefts_.begin(), lefts_.end(), abs);
    const int col = static_cast<int>(it - lefts_.begin()) - 1;
    return col < colCount() ? col : -1;
}

QPoint StringGrid::cellAt(const QPoint& pos) const
{
    int row = -1;
    // The title row spans the first pitch; a negative y or a row past the table gives -1.
    if (pos.y() >= 0 && pos.y() < kPitch)
        row = 0;
    else if (pos.y() >= kPitch)
        row = (pos.y() - kPitch) / kPitch + topRow();
    if (row >= rowCount())
        row = -1;
    return {pos.x() >= 0 ? columnAtX(pos.x()) : -1, row};
}

void StringGrid::scrollToCell(int col, int row)
{
    // Scrolls only as far as needed to make the row one of the full rows.
    if (row >= 1) {
        if (row < topRow())
            setTopRow(row);
        else if (row >= topRow() + fullRows())
            setTopRow(row - fullRows() + 1);
    }
    if (col >= 0 && col < colCount()) {
        const int64_t x0 = lefts_[static_cast<size_t>(col)];
        const int64_t x1 = x0 + colWidth(col) + kLine;
        QScrollBar* h = horizontalScrollBar();
        const int vw = viewport()->width();
        // A hidden left edge is scrolled into view. Otherwise a right edge past the view is
        // brought in, but never so far that a column wider than the view loses its left edge.
        if (x0 < h->value())
            h->setValue(clampToInt(x0));
        else if (x1 > int64_t(h->value()) + vw)
            h->setValue(clampToInt(std::min(x0, x1 - vw)));
    }
}

void StringGrid::widthsChanged()
{
    // Prefix sums of width plus grid line, in 64 bits to hold many wide columns: widths 64 and 64
    // give 0, 65, 130.
    lefts_.assign(widths_.size() + 1, 0);
    for (size_t c = 0; c < widths_.size(); ++c)
        lefts_[c + 1] = lefts_[c] + int64_t(widths_[c]) + kLine;
    updateScrollBars();
}

void StringGrid::countsChanged()
{
    // The selection is clipped to the new counts.
    selectionChanged(selection_.setCounts(colCount(), rowCount()));
    updateScrollBars();
    viewport()->update();
}

void StringGrid::updateScrollBars()
{
    // The horizontal range lets the table's right end reach the viewport's. The vertical range
    // ends where the last row is the last full row: 100 rows and 10 full rows give a top of at
    // most 90, showing rows 90 to 99.
    const int64_t total = lefts_.empty() ? 0 : lefts_.back();
    horizontalScrollBar()->setRange(
        0, static_cast<int>(std::clamp<int64_t>(total - viewport()->width(), 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(1, std::max(1, rowCount() - fullRows()));
    verticalScrollBar()->setPageStep(fullRows());
    verticalScrollBar()->setSingleStep(1);
    // shownView_ follows every change of the layout.
    viewChanged();
}

void StringGrid::updateCells(const GridRect& rect)
{
    const GridRect view = dataView();
    // The rectangle is clipped to the view, so no area outside the viewport is asked to repaint.
    const int left = std::max(rect.left, view.left);
    const int right = std::min(rect.right, view.right);
    if (left > right)
        return;
    QRect area;
    if (rect.top == 0)
        area |= QRect(columnLeft(left), 0, columnLeft(right + 1) - columnLeft(left), kPitch);
    // Data rows start at 1, so the title row is covered only by the strip above.
    const int top = std::max({rect.top, view.top, 1});
    const int bottom = std::min(rect.bottom, view.bottom);
    if (top <= bottom) {
        const QRect a = cellRect(left, top);
        const QRect b = cellRect(right, bottom);
        // The area includes the grid lines to the right of and below the cells.
        area |= QRect(a.topLeft(), QPoint(b.right() + kLine, b.bottom() + kLine));
    }
    if (!area.isEmpty())
        viewport()->update(area);
}

// ---- selection ------------------------------------------------------------------------------

void StringGrid::viewChanged()
{
    // Cached for setCellEx and dataAreaEnd, which use the view last laid out rather than computing
    // it afresh.
    shownView_ = dataView();
}

void StringGrid::selectRange(QPoint current, QPoint anchor)
{
    // The two steps are reported as one change, from the state before the move to the state after
    // the extension, so each cell repaints once.
    const SelectionChange moved = selection_.moveTo({current.x(), current.y()});
    const SelectionChange extended = selection_.extendTo({anchor.x(), anchor.y()});
    selectionChanged({moved.before, extended.after, moved.oldCurrent, extended.newCurrent});
    scrollToCell(selection_.current().col, selection_.current().row);
}

void StringGrid::selectionChanged(const SelectionChange& change, std::vector<GridRect> moved)
{
    if (change.changed()) {
        // The old current cell is repainted as well, to clear its focus rectangle.
        updateCells(change.before);
        updateCells(change.after);
        updateCells({change.oldCurrent.col, change.oldCurrent.row, change.oldCurrent.col,
                     change.oldCurrent.row});
        TableAccessible::currentOrSelectionChanged(this, change.oldCurrent != change.newCurrent);
    }
    std::vector<GridRect> cells = change.flipped();
    cells.insert(cells.end(), moved.begin(), moved.end());
    // Reports cover data cells only: the title row and anything outside the table are cut off, and
    // nothing is emitted when no part remains.
    const GridRect table{0, 1, colCount() - 1, rowCount() - 1};
    std::vector<GridRect> inside;
    for (const GridRect& rect : cells) {
        const GridRect part = rectIntersection(rect, table);
        if (!part.isEmpty())
            inside.push_back(part);
    }
    if (!inside.empty())
        emit selectedStateChanged(inside);
}

// ---- painting -------------------------------------------------------------------------------

void StringGrid::drawSortTriangle(QPainter& p, const QRect& cell) const
{
    // The triangle stands 3 pixels from the cell's right edge, centred vertically; when ascending
    // it points up, when descending it points down.
    const int x = cell.right() - kTriangle - 3;
    const int y = cell.top() + (cell.height() - kTriangle) / 2;
    QPolygon tri;
    if (sortAscending_)
        tri << QPoint(x + kTriangle / 2, y) << QPoint(x + kTriangle - 1, y + kTriangle - 1)
            << QPoint(x, y + kTriangle - 1);
    else
        tri << QPoint(x, y) << QPoint(x + kTriangle - 1, y)
            << QPoint(x + kTriangle / 2, y + kTriangle - 1);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 192, 192));
    p.drawPolygon(tri);
    // Raised: light edges towards the top left, dark towards the bottom right.
    const QColor light = syscolors::btnHighlight();
    const QColor dark(128, 128, 128);
    // Ascending, the left slope is light and the right slope and base are dark; descending, the
    // top and the left slope are light and the right slope is dark.
    if (sortAscending_) {
        p.setPen(light);
        p.drawLine(tri[0], tri[2]);
        p.setPen(dark);
        p.drawLine(tri[0], tri[1]);
        p.drawLine(tri[1], tri[2]);
    } else {
        p.setPen(light);
        p.drawLine(tri[0], tri[1]);
        p.drawLine(tri[0], tri[2]);
        p.setPen(dark);
        p.drawLine(tri[1], tri[2]);
    }
    p.restore();
}

void StringGrid::drawCellItself(QPainter& p, int col, int row, const QRect& rect,
                                const GridDrawState& state) const
{
    // Title cells take the face colour before any selection colour.
    const QColor back = state.fixed      ? syscolors::btnFace()
                        : state.selected ? highlight()
                                         : syscolors::window();
    p.fillRect(rect, back);
    p.setPen(lineColor());
    // The grid lines lie just outside rect, in the kLine gap to the right and below.
    p.drawLine(rect.right() + 1, rect.top(), rect.right() + 1, rect.bottom() + 1);
    p.drawLine(rect.left(), rect.bottom() + 1, rect.right() + 1, rect.bottom() + 1);
    QRect textRect = rect.adjusted(kCellMargin, 0, -kCellMargin, 0);
    const bool sorted = state.fixed && col == sortCol_;
    // The sort column's title leaves room for the triangle and a 4-pixel gap.
    if (sorted)
        textRect.setRight(textRect.right() - kTriangle - 4);
    p.setFont(state.fixed ? titleFont_ : font());
    p.setPen(state.selected ? QColor(Qt::white) : syscolors::windowText());
    // Only the visible prefix is decoded and drawn, measured with the table for the font in use.
    const std::string_view text = visiblePrefix(state.fixed ? titleAdvances_ : bodyAdvances_,
                                                table_.cell(col, row), textRect.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               textcodec::decode(text));
    if (sorted)
        drawSortTriangle(p, rect);
}

void StringGrid::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), syscolors::window());
    const GridRect sel = selection();
    const GridRect view = dataView();
    // The title row comes first, then each data row in view.
    std::vector<int> rows{0};
    for (int r = view.top; r <= view.bottom; ++r)
        rows.push_back(r);
    for (int r : rows) {
        for (int c = view.left; c <= view.right; ++c) {
            const QRect rect = cellRect(c, r);
            // Cells whose rectangle, grid lines included, misses the exposed area are skipped.
            if (!rect.adjusted(0, 0, kLine, kLine).intersects(event->rect()))
                continue;
            GridDrawState state;
            state.fixed = r == 0;
            state.selected = r > 0 && sel.contains(c, r);
            state.focused = hasFocus() && currentCell() == QPoint(c, r);
            drawCellItself(p, c, r, rect, state);
            // Listeners paint over the default cell through the painter, before the focus
            // rectangle is drawn.
            emit drawCell(c, r, rect, state, &p);
            if (state.focused) {
                p.setPen(QPen(syscolors::windowText(), 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(rect.adjusted(1, 1, -2, -2));
            }
        }
    }
    // A column drag shows a 3-pixel marker: at the target's right edge when moving right, at its
    // left edge when moving left.
    if (titlePressCol_ >= 0 && dropCol_ >= 0 && dropCol_ != titlePressCol_) {
        // Where the dragged column will land.
        const int x =
            dropCol_ > titlePressCol_ ? columnLeft(dropCol_ + 1) - kLine : columnLeft(dropCol_);
        p.fillRect(QRect(x - 1, 0, 3, viewport()->height()), QColor(0, 0, 0));
    }
}

// ---- mouse ----------------------------------------------------------------------------------

void StringGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint cell = cellAt(pos);
    lastPointer_ = pos;
    // A press on a title starts a possible column drag; dropCol_ equal to the pressed column means
    // no move yet.
    if (event->button() == Qt::LeftButton && cell.x() >= 0 && cell.y() == 0) {
        titlePressCol_ = cell.x();
        dropCol_ = cell.x();
    } else if (event->button() == Qt::LeftButton && cell.x() >= 0 && cell.y() >= 1) {
        if (event->modifiers() & Qt::ShiftModifier)
            selectionChanged(selection_.extendTo({cell.x(), cell.y()}));
        else
            selectionChanged(selection_.moveTo({cell.x(), cell.y()}));
        scrollToCell(cell.x(), cell.y());
        // Moves with the button held now extend the selection.
        selecting_ = true;
    }
    // Emitted for every press, with any button, after the grid has handled it.
    emit mouseDown(event->button(), event->modifiers(), pos);
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click leaves the selection as it is.
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

QPoint StringGrid::dataAreaEnd() const
{
    // Right of the last wholly visible column (or the table's end), below the last wholly
    // visible row (or the table's last row).
    const GridRect view = shownView_;
    // right starts at the table's end and is cut back to the left edge of the first column that
    // reaches past the viewport.
    int right = columnLeft(colCount()) - kLine;
    for (int c = std::max(view.left, 0); c <= view.right; ++c)
        if (columnLeft(c + 1) - kLine > viewport()->width()) {
            right = columnLeft(c) - kLine;
            if (right <= 0) // one column wider than the view
                right = viewport()->width();
            break;
        }
    // bottom counts the title row plus the full rows, or the rows left from topRow if fewer: 5
    // rows with topRow 1 and 10 full rows give 1 + 4 = 5 pitches.
    const int bottom = kPitch * (1 + std::min(fullRows(), rowCount() - topRow()));
    return {right, bottom};
}

void StringGrid::dragTo(const QPoint& pos)
{
    const QPoint end = dataAreaEnd();
    // Outside the wholly shown cells, the timer extends the selection each tick instead.
    if (pos.x() < 0 || pos.x() >= end.x() || pos.y() < kPitch || pos.y() >= end.y()) {
        if (!scrollTimer_.isActive())
            scrollTimer_.start();
        return;
    }
    scrollTimer_.stop();
    const QPoint cell = cellAt(pos);
    if (cell.x() < 0 || cell.y() < 1)
        return;
    if (cell != anchorCell())
        selectionChanged(selection_.extendTo({cell.x(), cell.y()}));
    scrollToCell(cell.x(), cell.y());
}

void StringGrid::autoScrollStep()
{
    if (!selecting_) {
        scrollTimer_.stop();
        return;
    }
    const QPoint pos = lastPointer_;
    const QPoint under = cellAt(pos);
    const QPoint end = dataAreaEnd();
    QPoint a = anchorCell();
    // Beyond an edge, the anchor steps one cell that way each tick; otherwise it follows the
    // pointer's cell. An anchor at (2, 7) with the pointer below the cells in column 3 becomes (3,
    // 8).
    if (pos.x() < 0)
        a.rx() -= 1;
    else if (pos.x() >= end.x())
        a.rx() += 1;
    else if (under.x() >= 0)
        a.setX(under.x());
    if (pos.y() < kPitch)
        a.ry() -= 1;
    else if (pos.y() >= end.y())
        a.ry() += 1;
    else if (under.y() >= 1)
        a.setY(under.y());
    a.setX(std::clamp(a.x(), 0, colCount() - 1));
    a.setY(std::clamp(a.y(), 1, rowCount() - 1));
    if (a != anchorCell())
        selectionChanged(selection_.extendTo({a.x(), a.y()}));
    scrollToCell(a.x(), a.y());
}

void StringGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    lastPointer_ = pos;
    if (titlePressCol_ >= 0) {
        // Left of the grid drops at column 0, and past the last column at the last; no selection
        // happens during a title drag.
        int col = pos.x() < 0 ? 0 : columnAtX(pos.x());
        if (col < 0)
            col = colCount() - 1;
        if (col != dropCol_) {
            dropCol_ = col;
            viewport()->update();
        }
        return;
    }
    if (selecting_)
        dragTo(pos);
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    selecting_ = false;
    scrollTimer_.stop();
    if (titlePressCol_ < 0 || event->button() != Qt::LeftButton)
        return;
    const int from = titlePressCol_;
    const int to = dropCol_;
    // The drag state ends first, so even a refused move clears the marker.
    titlePressCol_ = -1;
    dropCol_ = -1;
    viewport()->update();
    // While work reads the table, a column move or a sort by the user is refused.
    if (readers_ > 0)
        return;
    const QPoint cell = cellAt(event->position().toPoint());
    // A drop on another column moves the pressed column there; a release back on the pressed title
    // sorts by that column.
    if (to >= 0 && to != from)
        moveColumn(from, to);
    else if (cell.y() == 0 && cell.x() == from)
        sortByColumn(cell.x());
}

// ---- keyboard and focus ---------------------------------------------------------------------

void StringGrid::keyPressEvent(QKeyEvent* event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // With Shift the anchor moves from where it stands; otherwise the current cell moves and the
    // selection follows it.
    QPoint p = extend ? anchorCell() : currentCell();
    switch (event->key()) {
    case Qt::Key_Left:
        p.rx() -= 1;
        break;
    case Qt::Key_Right:
        p.rx() += 1;
        break;
    case Qt::Key_Up:
        p.ry() -= 1;
        break;
    case Qt::Key_Down:
        p.ry() += 1;
        break;
    case Qt::Key_PageUp:
        p.ry() -= fullRows();
        break;
    case Qt::Key_PageDown:
        p.ry() += fullRows();
        break;
    case Qt::Key_Home:
        p.setX(0);
        // Control with Home or End also goes to the first or last data row.
        if (ctrl)
            p.setY(1);
        break;
    case Qt::Key_End:
        p.setX(colCount() - 1);
        if (ctrl)
            p.setY(rowCount() - 1);
        break;
    default:
        // Other keys go to the scroll area.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    p.setX(std::clamp(p.x(), 0, colCount() - 1));
    // Rows are kept from 1 up, so the keyboard never reaches the title row.
    p.setY(std::clamp(p.y(), 1, rowCount() - 1));
    if (extend)
        selectionChanged(selection_.extendTo({p.x(), p.y()}));
    else
        selectionChanged(selection_.moveTo({p.x(), p.y()}));
    scrollToCell(p.x(), p.y());
    event->accept();
}

void StringGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    const QPoint c = currentCell();
    // The focus rectangle is drawn only while the grid has the focus, so the current cell repaints
    // when the focus is gained and when it is lost.
    updateCells({c.x(), c.y(), c.x(), c.y()});
}

void StringGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    const QPoint c = currentCell();
    updateCells({c.x(), c.y(), c.x(), c.y()});
}

void StringGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The full row count and the horizontal range depend on the viewport size.
    updateScrollBars();
}

void StringGrid::scrollContentsBy(int, int)
{
    // Cells are placed from the scroll values, so the whole viewport repaints instead of having
    // its pixels moved by the deltas.
    viewChanged();
    viewport()->update();
}
