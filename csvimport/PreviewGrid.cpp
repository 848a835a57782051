// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/PreviewGrid.h"

#include "controls/TextCodec.h"
#include "csvimport/SplitRuler.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {
// All positions are in pixels. Column edges are measured from the data's origin, before horizontal
// scrolling.
constexpr int kOrigin = 4;     // where character 0 starts
constexpr int kCellMargin = 3; // text inset of a separated cell
// Caps the width of a separated column, so that one very long cell cannot stretch the scroll range
// without limit.
constexpr int kMaxColumnWidth = 2000;

// The text to draw for cell bytes: control bytes are shown as a middle dot, so every byte
// takes exactly one character's width.
QString shown(std::string_view bytes)
{
    // Text is decoded from bytes first, and then each control character is replaced. This keeps
    // the fixed-width columns aligned with the ruler's character positions.
    QString text = textcodec::decode(bytes);
    for (QChar& ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            ch = QChar(0x00b7);
    return text;
}
} // namespace

PreviewGrid::PreviewGrid(QWidget* parent)
    : QAbstractScrollArea(parent), ruler_(new SplitRuler(this))
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    setFont(mono);
    const QFontMetrics fm(mono);
    // The width of '0' is used as the width of every monospaced character. It is kept at least 1,
    // so that splits and column edges stay apart.
    charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
    rowHeight_ = fm.height() + 4;
    ruler_->setObjectName(QStringLiteral("ruler"));
    ruler_->setMetrics(kOrigin, charWidth_);
    ruler_->setEnabled(false);
    // The top viewport margin reserves a strip for the ruler, which layoutRuler places there.
    setViewportMargins(0, ruler_->sizeHint().height(), 0, 0);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layoutRuler();
}

QSize PreviewGrid::sizeHint() const
{
    // Room for the ruler, ten text rows and 24 more pixels.
    return {620, ruler_->sizeHint().height() + 10 * rowHeight_ + 24};
}

int PreviewGrid::columnLeft(int c) const
{
    // The index is clamped, so asking for an edge past the end (paintEvent asks for c + 1) returns
    // the last edge. This requires lefts_ to be non-empty, and both show functions ensure that.
    c = std::clamp(c, 0, static_cast<int>(lefts_.size()) - 1);
    return lefts_[static_cast<size_t>(c)];
}

void PreviewGrid::showSeparated(core::CellTable table)
{
    table_ = std::move(table);
    fixed_ = false;
    const QFontMetrics fm(font());
    // lefts_ holds each column's left edge plus one final edge after the last column. Each column
    // takes its widest cell plus the margins, at least 10 and at most 2000 pixels, plus 1 for its
    // border. For example, a widest cell of 50 pixels advances the next edge by 57.
    lefts_.assign(1, 0);
    for (int c = 0; c < table_.colCount(); ++c) {
        int widest = 0;
        for (int r = 0; r < table_.rowCount(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(shown(table_.cell(c, r))));
        const int width = std::min(std::max(widest + 2 * kCellMargin, 10), kMaxColumnWidth);
        lefts_.push_back(lefts_.back() + width + 1);
    }
    updateScrollBars();
    viewport()->update();
}

void PreviewGrid::showFixed(core::CellTable table, int chars)
{
    table_ = std::move(table);
    fixed_ = true;
    // Edges sit at character positions. With splits {5, 12}, 42 characters and charWidth 8, lefts_
    // becomes 4, 44, 100, 340. The last edge also covers a split that lies beyond `chars`.
    lefts_.assign(1, kOrigin);
    for (int split : ruler_->splits())
        lefts_.push_back(kOrigin + split * charWidth_);
    lefts_.push_back(kOrigin +
                     std::max(chars, lefts_.size() > 1 ? ruler_->splits().back() : 0) * charWidth_);
    ruler_->setLength(chars);
    updateScrollBars();
    viewport()->update();
}

void PreviewGrid::updateScrollBars()
{
    // The content is as wide as the last edge plus the origin on the right. The vertical range
    // counts rows, leaving the rows that fit in the viewport.
    const int total = lefts_.back() + kOrigin;
    QScrollBar* bar = horizontalScrollBar();
    bar->setRange(0, std::max(0, total - viewport()->width()));
    bar->setPageStep(viewport()->width());
    bar->setSingleStep(charWidth_);
    verticalScrollBar()->setRange(
        0, std::max(0, table_.rowCount() - viewport()->height() / rowHeight_));
    // The ruler is shifted by the same pixel offset as the cells, so its marks stay aligned with
    // the columns.
    ruler_->setOffset(bar->value());
}

void PreviewGrid::layoutRuler()
{
    // Places the ruler in the margin strip directly above the viewport, at the viewport's width.
    const QRect area = viewport()->geometry();
    ruler_->setGeometry(area.left(), area.top() - ruler_->sizeHint().height(), area.width(),
                        ruler_->sizeHint().height());
}

void PreviewGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutRuler();
    updateScrollBars();
}

// The scroll deltas are ignored. The ruler and the painting read the scroll bars' current values
// directly.
void PreviewGrid::scrollContentsBy(int, int)
{
    ruler_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void PreviewGrid::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const QPalette& pal = palette();
    const bool enabled = isEnabled();
    p.fillRect(event->rect(), pal.color(QPalette::Base));
    p.setFont(font());
    const int dx = -horizontalScrollBar()->value();
    const int firstRow = verticalScrollBar()->value();
    const QColor lines = fixed_ ? QColor(200, 0, 0) : QColor(192, 192, 192);
    const int width = viewport()->width();
    const int height = viewport()->height();
    for (int c = 0; c < table_.colCount(); ++c) {
        const int left = columnLeft(c) + dx;
        const int right = columnLeft(c + 1) + dx;
        // Columns wholly outside the visible width are skipped, and rows below the viewport end
        // the inner loop.
        if (right < 0 || left > width)
            continue;
        p.setPen(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        for (int r = firstRow; r < table_.rowCount(); ++r) {
            const int y = (r - firstRow) * rowHeight_;
            if (y > height)
                break;
            // Fixed cells have no inset, so that characters line up with the ruler. Separated
            // cells are inset by the margin, and the pixel kept for the border is left out.
            const QRect cell = fixed_ ? QRect(left, y, right - left, rowHeight_)
                                      : QRect(left + kCellMargin, y,
                                              right - left - 1 - 2 * kCellMargin, rowHeight_);
            p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       shown(table_.cell(c, r)));
        }
    }
    // Column borders; in fixed-width mode these are the splits, drawn through the preview.
    p.setPen(lines);
    // In fixed mode the outer edges get no line. Only edges 1 through colCount − 1 are drawn, and
    // these are the splits when the table has one more column than there are splits. In separated
    // mode every column's right border is drawn, one pixel left of the next edge.
    const int columnsEnd = fixed_ ? table_.colCount() - 1 : table_.colCount();
    for (int c = 1; c <= columnsEnd; ++c) {
        const int x = columnLeft(c) + dx - (fixed_ ? 0 : 1);
        if (x >= 0 && x <= width)
            p.drawLine(x, 0, x, height);
    }
    if (!fixed_) {
        p.setPen(QColor(224, 224, 224));
        // Row separators are drawn only in separated mode and end at the right edge of the last
        // column.
        for (int r = 1; r <= table_.rowCount() - firstRow; ++r)
            p.drawLine(0, r * rowHeight_ - 1, std::min(width, columnLeft(table_.colCount()) + dx),
                       r * rowHeight_ - 1);
    }
}
