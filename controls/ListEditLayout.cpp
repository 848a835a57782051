// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListEditLayout.h"

#include <QPainter>
#include <QTextOption>
#include <algorithm>

// Why pieces give the rows one layout of the whole line gives: wrapping is greedy, so a row
// depends only on the text from its own start on. A piece is laid out with text after its
// last row; every row of it but the last ends where it ends in the whole line (the text that
// did not fit on it would not fit longer either), so every row start it finds is exact and
// only its last row is left to the next piece.

ListEditLayout::ListEditLayout(const QString& text, const QFont& font, int width, int rowHeight,
                               QPaintDevice* device, int preeditAt, const QString& preedit)
    : text_(text), font_(font), width_(std::max(1, width)), rowHeight_(std::max(1, rowHeight)),
      device_(device), preeditAt_(preedit.isEmpty() ? -1 : preeditAt), preedit_(preedit)
{
    if (preeditAt_ >= 0) {
        // An input method's text being composed: the line in one piece, as it is shown.
        auto layout = layOutText(0, static_cast<int>(text_.size()));
        pieces_.push_back({0, 0, layout->lineCount(), layout});
        rowCount_ = layout->lineCount();
        return;
    }
    layOut(0, 0, {}, {});
    rowCount_ = pieces_.back().firstRow + pieces_.back().rows;
}

std::shared_ptr<QTextLayout> ListEditLayout::layOutText(int from, int to) const
{
    auto layout = std::make_shared<QTextLayout>(text_.mid(from, to - from), font_, device_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (preeditAt_ >= 0)
        layout->setPreeditArea(preeditAt_, preedit_);
    layout->beginLayout();
    int row = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, row * rowHeight_));
        ++row;
    }
    layout->endLayout();
    return layout;
}

int ListEditLayout::layOut(int column, int row, const std::vector<int>& olds,
                           const std::vector<int>& looks)
{
    const int length = static_cast<int>(text_.size());
    size_t next = 0; // the first of `olds` not passed yet
    for (;;) {
        while (next < olds.size() && olds[next] < column)
            ++next;
        if (next < olds.size() && olds[next] == column)
            return static_cast<int>(next);
        // A piece reaches just past the next place where the old rows may start again, when
        // that is near, so that finding the place ends the work.
        int end = std::min(length, column + kPiece);
        if (next < olds.size() && olds[next] + looks[next] - column <= 2 * kPiece)
            end = std::min(length, olds[next] + looks[next]);
        if (length - end < kPiece / 2)
            end = length;
        std::shared_ptr<QTextLayout> layout = layOutText(column, end);
        // A piece needs a row besides its last, whose end is not known yet.
        while (end < length && layout->lineCount() < 2) {
            end = std::min(length, column + 2 * (end - column));
            layout = layOutText(column, end);
        }
        const int lines = layout->lineCount();
        int kept = end == length ? lines : lines - 1;
        int stop = -1;
        for (int i = 1; i < lines && next < olds.size(); ++i) {
            const int start = column + layout->lineAt(i).textStart();
            while (next < olds.size() && olds[next] < start)
                ++next;
            if (next < olds.size() && olds[next] == start) {
                kept = i;
                stop = static_cast<int>(next);
                break;
            }
        }
        pieces_.push_back({column, row, kept, layout});
        row += kept;
        if (stop >= 0 || end == length)
            return stop;
        column += layout->lineAt(lines - 1).textStart();
    }
}

void ListEditLayout::edit(const QString& text, int column, int removed, int inserted)
{
    if (preeditAt_ >= 0) {
        *this = ListEditLayout(text, font_, width_, rowHeight_, device_, preeditAt_, preedit_);
        return;
    }
    const int delta = inserted - removed;
    // A row before the edit's may take in a word the edit made room for; the rows before it
    // stay as they are.
    const int from = std::max(0, rowOf(column) - 1);
    const auto first = static_cast<size_t>(&pieceOfRow(from) - pieces_.data());
    text_ = text;
    // The old pieces after the edit: where their first rows start, the rest may wrap as before.
    std::vector<int> olds;
    std::vector<int> looks;
    std::vector<size_t> which;
    for (size_t p = first + 1; p < pieces_.size(); ++p) {
        if (pieces_[p].start < column + removed)
            continue;
        olds.push_back(pieces_[p].start + delta);
        looks.push_back(pieces_[p].layout->lineAt(0).textLength());
        which.push_back(p);
    }
    std::vector<Piece> old = std::move(pieces_);
    pieces_.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(first));
    const int stop = layOut(old[first].start, old[first].firstRow, olds, looks);
    if (stop >= 0) {
        int row = pieces_.empty() ? 0 : pieces_.back().firstRow + pieces_.back().rows;
        for (size_t p = which[static_cast<size_t>(stop)]; p < old.size(); ++p) {
            Piece piece = old[p];
            piece.start += delta;
            piece.firstRow = row;
            row += piece.rows;
            pieces_.push_back(std::move(piece));
        }
    }
    rowCount_ = pieces_.back().firstRow + pieces_.back().rows;
}

const ListEditLayout::Piece& ListEditLayout::pieceOfRow(int row) const
{
    const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), row,
                                     [](int r, const Piece& p) { return r < p.firstRow; });
    return it == pieces_.begin() ? pieces_.front() : *(it - 1);
}

const ListEditLayout::Piece& ListEditLayout::pieceOfColumn(int column) const
{
    const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), column,
                                     [](int c, const Piece& p) { return c < p.start; });
    return it == pieces_.begin() ? pieces_.front() : *(it - 1);
}

QTextLine ListEditLayout::textLine(int row) const
{
    row = std::clamp(row, 0, rowCount_ - 1);
    const Piece& piece = pieceOfRow(row);
    return piece.layout->lineAt(row - piece.firstRow);
}

int ListEditLayout::rowOf(int column) const
{
    const Piece& piece = pieceOfColumn(column);
    const QTextLine line = piece.layout->lineForTextPosition(column - piece.start);
    const int row = line.isValid() ? line.lineNumber() : piece.rows - 1;
    return piece.firstRow + std::clamp(row, 0, piece.rows - 1);
}

int ListEditLayout::rowStart(int row) const
{
    row = std::clamp(row, 0, rowCount_ - 1);
    const Piece& piece = pieceOfRow(row);
    return piece.start + piece.layout->lineAt(row - piece.firstRow).textStart();
}

int ListEditLayout::rowLength(int row) const
{
    return textLine(row).textLength();
}

qreal ListEditLayout::cursorToX(int row, int column) const
{
    row = std::clamp(row, 0, rowCount_ - 1);
    const Piece& piece = pieceOfRow(row);
    return piece.layout->lineAt(row - piece.firstRow).cursorToX(column - piece.start);
}

int ListEditLayout::xToCursor(int row, qreal x) const
{
    row = std::clamp(row, 0, rowCount_ - 1);
    const Piece& piece = pieceOfRow(row);
    return piece.start + piece.layout->lineAt(row - piece.firstRow).xToCursor(x);
}

qreal ListEditLayout::naturalWidth(int row) const
{
    return textLine(row).naturalTextWidth();
}

int ListEditLayout::nextWord(int column) const
{
    if (pieces_.size() == 1)
        return pieces_.front().layout->nextCursorPosition(column, QTextLayout::SkipWords);
    QTextLayout whole(text_, font_, device_);
    return whole.nextCursorPosition(column, QTextLayout::SkipWords);
}

int ListEditLayout::previousWord(int column) const
{
    if (pieces_.size() == 1)
        return pieces_.front().layout->previousCursorPosition(column, QTextLayout::SkipWords);
    QTextLayout whole(text_, font_, device_);
    return whole.previousCursorPosition(column, QTextLayout::SkipWords);
}

void ListEditLayout::draw(QPainter* painter, const QPointF& origin, int fromRow, int toRow,
                          const QList<QTextLayout::FormatRange>& ranges) const
{
    fromRow = std::max(0, fromRow);
    toRow = std::min(rowCount_, toRow);
    if (fromRow >= toRow)
        return;
    const auto last = &pieceOfRow(toRow - 1) + 1;
    for (auto piece = &pieceOfRow(fromRow); piece != last; ++piece) {
        const QPointF at = origin + QPointF(0, piece->firstRow * rowHeight_);
        QList<QTextLayout::FormatRange> shifted;
        for (QTextLayout::FormatRange range : ranges) {
            const int end = range.start + range.length - piece->start;
            range.start = std::max(0, range.start - piece->start);
            range.length = end - range.start;
            if (range.length > 0)
                shifted.append(range);
        }
        // Only the rows asked for that belong to this piece: not the row it ends with beyond
        // them, which the next piece draws.
        const int top = std::max(fromRow, piece->firstRow) - piece->firstRow;
        const int bottom = std::min(toRow, piece->firstRow + piece->rows) - piece->firstRow;
        const QRectF clip(0, at.y() + top * rowHeight_ + 0.5, 1e6,
                          (bottom - top) * rowHeight_ - 1.0);
        piece->layout->draw(painter, at, shifted, clip);
    }
}

void ListEditLayout::drawCursor(QPainter* painter, const QPointF& origin, int column,
                                int width) const
{
    const Piece& piece = pieceOfColumn(column);
    piece.layout->drawCursor(painter, origin + QPointF(0, piece.firstRow * rowHeight_),
                             column - piece.start, width);
}
