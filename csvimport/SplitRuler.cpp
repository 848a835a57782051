// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/SplitRuler.h"

#include "core/Messages.h"
#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int kRulerHeight = 24;
constexpr int kMarkReach = 4;     // pixels either side of a mark that grab it
constexpr int kDragOffReach = 16; // pixels above or below the ruler that remove a mark
} // namespace

SplitRuler::SplitRuler(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QString::fromUtf8(msg::kRulerHint));
}

QSize SplitRuler::sizeHint() const
{
    return {200, kRulerHeight};
}

void SplitRuler::setMetrics(int origin, int charWidth)
{
    origin_ = origin;
    // The width is kept at least 1 because positionAt() divides by it.
    charWidth_ = std::max(charWidth, 1);
    update();
}

void SplitRuler::setLength(int chars)
{
    length_ = std::max(chars, 0);
    // The cursor stays within 1 to max(length - 1, 1): a length of 10 allows 1 to 9, and any
    // length up to 2 leaves only 1.
    cursor_ = std::clamp(cursor_, 1, std::max(length_ - 1, 1));
    update();
}

void SplitRuler::setOffset(int pixels)
{
    offset_ = pixels;
    update();
}

void SplitRuler::setSplits(std::vector<int> splits)
{
    // splits_ must be ascending and hold each position once, because toggleSplit(), addSplit(),
    // removeSplit() and moveSplit() all search it by binary search.
    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
    splits_ = std::move(splits);
    update();
    announce();
    emit splitsChanged();
}

void SplitRuler::setCursorPosition(int n)
{
    const int clamped = std::clamp(n, 1, std::max(length_ - 1, 1));
    // An unchanged position causes no repaint and no announcement.
    if (clamped == cursor_)
        return;
    cursor_ = clamped;
    update();
    announce();
}

void SplitRuler::toggleSplit(int n)
{
    if (std::binary_search(splits_.begin(), splits_.end(), n))
        removeSplit(n);
    else
        addSplit(n);
}

void SplitRuler::announce()
{
    if (!QAccessible::isActive())
        return;
    // Assistive technology is given the ruler's cursor position as its value.
    QAccessibleValueChangeEvent event(this, cursor_);
    QAccessible::updateAccessibility(&event);
}

int SplitRuler::positionAt(int x) const
{
    // Adding half a character width before the division rounds x to the nearest position. With
    // origin 10, offset 0 and width 8, x = 22 gives (22 - 10 + 4) / 8 = 2, and x = 21 gives 1.
    const int n = (x - origin_ + offset_ + charWidth_ / 2) / charWidth_;
    return std::clamp(n, 0, length_);
}

int SplitRuler::markAt(int x) const
{
    // Only marks closer than kMarkReach + 1 pixels count. Because the comparison is strict, the
    // lower of two equally near marks wins, and -1 means no mark is near.
    int best = -1;
    int bestDistance = kMarkReach + 1;
    for (int split : splits_) {
        const int distance = std::abs(xOf(split) - x);
        if (distance < bestDistance) {
            best = split;
            bestDistance = distance;
        }
    }
    return best;
}

void SplitRuler::addSplit(int n)
{
    // Positions 0 and length_ are rejected, and so is a position that already has a split.
    if (!validPosition(n) || std::binary_search(splits_.begin(), splits_.end(), n))
        return;
    splits_.insert(std::lower_bound(splits_.begin(), splits_.end(), n), n);
    update();
    announce();
    emit splitsChanged();
}

void SplitRuler::removeSplit(int n)
{
    auto it = std::lower_bound(splits_.begin(), splits_.end(), n);
    if (it == splits_.end() || *it != n)
        return;
    splits_.erase(it);
    update();
    announce();
    emit splitsChanged();
}

bool SplitRuler::moveSplit(int from, int to)
{
    // A split is never moved onto another one, so two marks never merge into one.
    if (from == to || !validPosition(to) || std::binary_search(splits_.begin(), splits_.end(), to))
        return false;
    auto it = std::lower_bound(splits_.begin(), splits_.end(), from);
    if (it == splits_.end() || *it != from)
        return false;
    // The old position is erased first, so lower_bound finds the new slot among the remaining
    // splits.
    splits_.erase(it);
    splits_.insert(std::lower_bound(splits_.begin(), splits_.end(), to), to);
    update();
    announce();
    emit splitsChanged();
    return true;
}

void SplitRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    // The whole widget is filled here, which Qt::WA_OpaquePaintEvent in the constructor relies on.
    p.fillRect(rect(), pal.color(QPalette::Base));
    const QColor ink =
        pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    p.setPen(ink);
    p.drawLine(0, height() - 1, width(), height() - 1);
    QFont small = font();
    small.setPixelSize(9);
    p.setFont(small);
    // Only the visible positions, plus one on each side, are drawn, so a partly visible tick at
    // either edge is not lost.
    const int first = std::max(0, positionAt(0) - 1);
    const int last = std::min(length_, positionAt(width()) + 1);
    for (int n = first; n <= last; ++n) {
        const int x = xOf(n);
        // A multiple of 10 gets a tick 9 pixels long, a multiple of 5 gets 6, and any other
        // position gets 3. For example, 15 gets 6.
        const int tick = n % 10 == 0 ? 9 : n % 5 == 0 ? 6 : 3;
        p.drawLine(x, height() - 1 - tick, x, height() - 1);
        if (n % 10 == 0 && n > 0)
            p.drawText(QRect(x - 20, 0, 40, 11), Qt::AlignCenter, QString::number(n));
    }
    // A disabled ruler shows only its scale, without the cursor or the marks.
    if (!isEnabled())
        return;
    if (hasFocus()) {
        const int x = xOf(cursor_);
        p.fillRect(QRect(x - 3, height() - 3, 7, 2), pal.color(QPalette::Highlight));
    }
    p.setRenderHint(QPainter::Antialiasing);
    for (int split : splits_) {
        // A mark dragged off the ruler is hidden to show that releasing the button removes it.
        if (split == dragged_ && draggedOff_)
            continue;
        const int x = xOf(split);
        p.setPen(Qt::NoPen);
        p.setBrush(split == dragged_ ? pal.color(QPalette::Highlight) : ink);
        const QPointF mark[3] = {
            {x - 4.0, height() - 10.0}, {x + 4.0, height() - 10.0}, {double(x), height() - 2.0}};
        p.drawPolygon(mark, 3);
    }
}

void SplitRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    // A press on a mark starts dragging it and moves the cursor there, but leaves the splits
    // unchanged.
    const int mark = markAt(x);
    if (mark >= 0) {
        dragged_ = mark;
        draggedOff_ = false;
        cursor_ = mark;
        update();
        return;
    }
    const int n = positionAt(x);
    if (validPosition(n)) {
        // The cursor is set before addSplit() so that the announcement reports the new position.
        cursor_ = n;
        addSplit(n);
    }
}

void SplitRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (dragged_ < 0)
        return;
    const QPoint pos = event->position().toPoint();
    // The mark counts as off once the pointer is more than kDragOffReach pixels above the top or
    // below the bottom of the ruler.
    const bool off = pos.y() < -kDragOffReach || pos.y() > height() + kDragOffReach;
    if (off != draggedOff_) {
        draggedOff_ = off;
        update();
    }
    if (off)
        return;
    // The position is clamped so that dragging past either end stops at the first or last valid
    // position.
    const int n = std::clamp(positionAt(pos.x()), 1, std::max(length_ - 1, 1));
    // When the target already holds a split, moveSplit() fails and the mark stays where it was.
    if (moveSplit(dragged_, n)) {
        dragged_ = n;
        cursor_ = n;
    }
}

void SplitRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragged_ < 0)
        return;
    // The drag state is copied and then cleared, so the drag ends whether or not the mark is
    // removed.
    const int dragged = dragged_;
    const bool off = draggedOff_;
    dragged_ = -1;
    draggedOff_ = false;
    if (off)
        removeSplit(dragged);
    update();
}

void SplitRuler::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Before a double click, the first click either started dragging a mark or added one under the
    // pointer, so the mark found here is removed. Clearing dragged_ means the second press starts
    // no drag.
    const int mark = markAt(event->position().toPoint().x());
    dragged_ = -1;
    if (mark >= 0)
        removeSplit(mark);
}

void SplitRuler::keyPressEvent(QKeyEvent* event)
{
    const int last = std::max(length_ - 1, 1);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int target = cursor_;
    switch (event->key()) {
    case Qt::Key_Left:
        target = std::max(1, cursor_ - 1);
        break;
    case Qt::Key_Right:
        target = std::min(last, cursor_ + 1);
        break;
    case Qt::Key_Home:
        target = 1;
        break;
    case Qt::Key_End:
        target = last;
        break;
    case Qt::Key_Space:
    case Qt::Key_Insert:
        toggleSplit(cursor_);
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        removeSplit(cursor_);
        return;
    default:
        // Keys not handled here go to QWidget::keyPressEvent.
        QWidget::keyPressEvent(event);
        return;
    }
    // With Ctrl held and a split under the cursor, the split moves with the cursor. If the move
    // fails (for example with splits {5, 6}, the cursor on 5 and Ctrl+Right), the cursor stays
    // too.
    if (ctrl && std::binary_search(splits_.begin(), splits_.end(), cursor_) &&
        !moveSplit(cursor_, target))
        return;
    setCursorPosition(target);
}
