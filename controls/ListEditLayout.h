// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

// One line of the list wrapped at a width into rows, as one QTextLayout of the whole line
// wraps it. A long line is laid out in pieces of whole rows, so that an edit lays out again
// only the rows from the one before the edit on, until a row starts where a row started
// before the edit (the rest of the line then wraps as it did). Columns count the line's
// characters; rows count from 0 at the top of the line.
class ListEditLayout {
public:
    // The line laid out at `width` pixels; with a preedit text, that text stands at
    // `preeditAt` (shown only: columns then count the preedit's characters too).
    ListEditLayout(const QString& text, const QFont& font, int width, int rowHeight,
                   QPaintDevice* device, int preeditAt = -1, const QString& preedit = {});

    // The line after an edit: the characters [column, column + removed) became `inserted`
    // characters, and the line reads `text` now.
    void edit(const QString& text, int column, int removed, int inserted);

    const QString& text() const { return text_; }
    int rowCount() const { return rowCount_; }
    // The row a caret at this column stands in: a column where a row starts is in that row.
    int rowOf(int column) const;
    int rowStart(int row) const;
    // The row's characters, with the blanks it ends with.
    int rowLength(int row) const;
    qreal cursorToX(int row, int column) const;
    int xToCursor(int row, qreal x) const;
    qreal naturalWidth(int row) const;
    // The next and the previous column a move by words stops at.
    int nextWord(int column) const;
    int previousWord(int column) const;

    // Draws the rows [fromRow, toRow), the line's top left at `origin`; `ranges` count
    // columns of the line.
    void draw(QPainter* painter, const QPointF& origin, int fromRow, int toRow,
              const QList<QTextLayout::FormatRange>& ranges) const;
    void drawCursor(QPainter* painter, const QPointF& origin, int column, int width) const;

    // How many characters a piece of a long line holds, about.
    static constexpr int kPiece = 2048;

private:
    struct Piece {
        int start = 0;    // the column of its first row
        int firstRow = 0; // the line's row its first row is
        int rows = 0;     // its rows that belong to the line (the layout may hold one more)
        std::shared_ptr<QTextLayout> layout;
    };

    // Lays out the line from the row starting at `column`, which is row `row`, to its end,
    // appending to pieces_; stops early where a row starts at one of `olds` (columns where a
    // row of the unchanged rest of the line starts), and returns the index into `olds` it
    // stopped at, or -1.
    int layOut(int column, int row, const std::vector<int>& olds, const std::vector<int>& looks);
    std::shared_ptr<QTextLayout> layOutText(int from, int to) const;
    const Piece& pieceOfRow(int row) const;
    const Piece& pieceOfColumn(int column) const;
    QTextLine textLine(int row) const;

    QString text_;
    QFont font_;
    int width_ = 1;
    int rowHeight_ = 1;
    QPaintDevice* device_ = nullptr;
    int preeditAt_ = -1;
    QString preedit_;
    std::vector<Piece> pieces_;
    int rowCount_ = 0;
};
