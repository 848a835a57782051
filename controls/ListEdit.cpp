// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListEdit.h"

#include "controls/ListEditAccessible.h"
#include "controls/ListEditLayout.h"
#include "controls/TextCodec.h"
#include "core/Cp1252.h"
#include "core/Messages.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The space between the frame and the text, as a plain text editor leaves it.
constexpr int kMargin = 4;

// Every CR LF pair, lone CR and lone LF becomes one U+2029. The text is compacted in place, since
// the write index never passes the read index. Example: decoded "a", CR, LF, "b", CR, "c" becomes
// "a", separator, "b", separator, "c".
QString shownOf(std::string_view bytes)
{
    QString shown = textcodec::decode(bytes);
    // Whatever breaks a selection holds are shown as one separator each.
    qsizetype out = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < shown.size() && shown[i + 1] == QLatin1Char('\n'))
                ++i;
            shown[out++] = QChar::ParagraphSeparator;
        } else {
            shown[out++] = c;
        }
    }
    shown.truncate(out);
    return shown;
}

// The selected bytes.
std::string_view selectionOf(const core::ListText& text)
{
    // A view into the text's bytes, valid only until the text next changes.
    return std::string_view(text.bytes())
        .substr(static_cast<size_t>(text.selectionStart()),
                static_cast<size_t>(text.selectionEnd() - text.selectionStart()));
}

// Selected text on the clipboard, in a drag or as the primary selection: a copy of its bytes,
// decoded (each line break one "\n") only when a program asks for the text, so that copying
// or selecting a whole list of a million lines costs a copy of its bytes.
class SelectedText : public QMimeData {
public:
    // The bytes are copied into a string of their own, so the data outlives later edits and the
    // list itself.
    explicit SelectedText(std::string_view bytes) : bytes_(bytes) {}

    bool hasFormat(const QString& mimeType) const override
    {
        return mimeType == QLatin1String("text/plain");
    }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }

protected:
    // Any requested type that starts with text/plain is served. The text is decoded on the first
    // request and kept. It is given as UTF-8 bytes when a byte array is asked for, and as a string
    // otherwise.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (!mimeType.startsWith(QLatin1String("text/plain")))
            return {};
        if (!decoded_) {
            text_ = ListEditAccessible::textOf(bytes_);
            decoded_ = true;
        }
        if (type.id() == QMetaType::QByteArray)
            return text_.toUtf8();
        return text_;
    }

private:
    std::string bytes_;
    mutable QString text_;
    mutable bool decoded_ = false;
};

// The bytes of text that comes in from outside: folded, every kind of line break a CR LF.
std::string bytesOfTyped(const QString& text)
{
    // Each CR LF pair, lone CR, lone LF, paragraph separator or line separator gives one CR LF.
    // Every other code unit gives its Windows-1252 byte, or '?' where it has none. Example: "a",
    // LF, "b" gives a, CR, LF, b.
    const QString folded = textcodec::fold(text);
    std::string bytes;
    // A lower bound, as each code unit gives at least one byte.
    bytes.reserve(static_cast<size_t>(folded.size()));
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const char16_t c = folded[i].unicode();
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator ||
            c == QChar::LineSeparator) {
            if (c == u'\r' && i + 1 < folded.size() && folded[i + 1] == u'\n')
                ++i;
            bytes.append("\r\n");
        } else {
            const int byte = core::unicodeToCp1252(c);
            bytes.push_back(static_cast<char>(byte >= 0 ? byte : '?'));
        }
    }
    return bytes;
}

} // namespace

// --- Lines -------------------------------------------------------------------------------

void ListEdit::Lines::clear()
{
    edit_.setText({});
}

void ListEdit::Lines::add(std::string_view line)
{
    // Read before the appends below, which may move the string's storage.
    const std::string& bytes = edit_.text_.bytes();
    const qsizetype from = edit_.size();
    // A text that does not end in a line break gets one before the new line instead of after it.
    // Example: empty, add "a", add "b" gives "a" CR LF "b" CR LF; "x" plus "y" gives "x" CR LF
    // "y".
    const bool afterBreak = bytes.empty() || bytes.ends_with("\r\n");
    if (afterBreak) {
        edit_.text_.append(line);
        edit_.text_.append("\r\n");
    } else {
        edit_.text_.append("\r\n");
        edit_.text_.append(line);
    }
    // Like a whole new text, an added line cannot be undone; the caret stays where it was.
    edit_.programChanged();
    // Heard as one insertion, at the old end, of everything after it, including the break.
    edit_.announce(
        {from, {}, std::string_view(edit_.text_.bytes()).substr(static_cast<size_t>(from)), 0});
}

// --- Cursor ------------------------------------------------------------------------------

QString ListEdit::Cursor::selectedText() const
{
    if (!edit_ || !hasSelection())
        return {};
    // Line breaks come back as U+2029, as QTextCursor::selectedText gives them.
    return shownOf(edit_->bytes().substr(static_cast<size_t>(selectionStart()),
                                         static_cast<size_t>(selectionEnd() - selectionStart())));
}

void ListEdit::Cursor::setPosition(qsizetype position, QTextCursor::MoveMode mode)
{
    // A cursor without a list keeps the position as given.
    if (edit_)
        position = edit_->snapped(position);
    position_ = position;
    // MoveAnchor collapses the selection onto the new position; KeepAnchor extends it from the old
    // anchor.
    if (mode == QTextCursor::MoveAnchor)
        anchor_ = position;
}

bool ListEdit::Cursor::movePosition(QTextCursor::MoveOperation operation,
                                    QTextCursor::MoveMode mode, int n)
{
    if (!edit_)
        return false;
    const ListEdit& e = *edit_;
    qsizetype p = position_;
    // The operation is repeated n times from position_. A step that cannot go, or an operation not
    // listed, returns false and leaves the cursor where it was, even when earlier steps succeeded.
    for (int i = 0; i < n; ++i) {
        const qsizetype line = e.lineOf(p);
        switch (operation) {
        case QTextCursor::NoMove:
            break;
        case QTextCursor::Start:
            p = 0;
            break;
        case QTextCursor::End:
            p = e.size();
            break;
        // Blocks and lines both mean the list's text lines between breaks, not screen rows.
        case QTextCursor::StartOfBlock:
        case QTextCursor::StartOfLine:
            p = e.lineStart(line);
            break;
        case QTextCursor::EndOfBlock:
        case QTextCursor::EndOfLine:
            p = e.lineEnd(line);
            break;
        case QTextCursor::PreviousBlock:
            if (line == 0)
                return false;
            p = e.lineStart(line - 1);
            break;
        case QTextCursor::NextBlock:
            if (line + 1 >= e.lineCount())
                return false;
            p = e.lineStart(line + 1);
            break;
        case QTextCursor::Left:
        case QTextCursor::PreviousCharacter:
            if (p == 0)
                return false;
            p = e.previousPosition(p);
            break;
        case QTextCursor::Right:
        case QTextCursor::NextCharacter:
            if (p == e.size())
                return false;
            p = e.nextPosition(p);
            break;
        default:
            return false;
        }
    }
    setPosition(p, mode);
    return true;
}

// --- The control -------------------------------------------------------------------------

ListEdit::ListEdit(QWidget* parent) : QAbstractScrollArea(parent)
{
    ListEditAccessible::install();
    // Lines wrap to the viewport's width, so there is never anything to scroll sideways.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    // In a scroll area the drag events arrive at the viewport, so it must accept drops as well.
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The bar counts screen rows, so one step is one row.
    verticalScrollBar()->setSingleStep(1);
    updateScrollRange();
}

ListEdit::~ListEdit() = default;

std::string ListEdit::text() const
{
    return text_.bytes();
}

void ListEdit::setText(std::string_view bytes)
{
    // The old text is decoded only when someone is listening, as the update event needs both
    // texts.
    const QString old = announcing() ? ListEditAccessible::textOf(text_.bytes()) : QString();
    text_.setText(bytes);
    // A new text starts at the top, with every line's row count unknown.
    topLine_ = 0;
    topRow_ = 0;
    resetRows();
    programChanged();
    verticalScrollBar()->setValue(0);
    if (announcing()) {
        QAccessibleTextUpdateEvent update(this, 0, old, ListEditAccessible::textOf(text_.bytes()));
        send(&update);
    }
}

QString ListEdit::displayText() const
{
    return shownOf(text_.bytes());
}

int ListEdit::rowsOfLine(qsizetype line) const
{
    if (line < 0 || line >= lineCount())
        return 0;
    // May lay the line out, which caches the layout and corrects the line's counted rows.
    return layoutOf(line)->rowCount();
}

QColor ListEdit::color() const
{
    return palette().color(QPalette::Base);
}

void ListEdit::setColor(const QColor& color)
{
    // An unchanged colour leaves the palette alone, and with it the repaint a palette change
    // brings.
    if (color == this->color())
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

void ListEdit::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    // Input methods are switched off too, so nothing is composed in a read-only list.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

void ListEdit::setTextCursor(const Cursor& cursor)
{
    text_.select(cursor.anchor(), cursor.position());
    text_.closeStep();
    announceCaret();
    // -1 forgets the column kept for up and down moves.
    wantedX_ = -1;
    updateScrollRange();
    restartBlink();
    viewport()->update();
}

void ListEdit::replaceSelection(const QString& text)
{
    if (readOnly_)
        return;
    // An empty text only deletes the selection. Either way, the caret is then brought into view.
    if (text.isEmpty())
        removeSelection(core::ListText::Kind::Other);
    else
        insertTyped(text, core::ListText::Kind::Other);
    changed();
}

QRect ListEdit::characterRect(qsizetype position) const
{
    position = snapped(position);
    const qsizetype line = lineOf(position);
    // Empty for a position whose line lies above the top line. The loop below also gives empty for
    // a position whose line starts below the viewport.
    if (line < topLine_)
        return {};
    // y starts at the top line's first row, moved up by the rows of that line scrolled out of
    // view.
    int y = kMargin - topRowShown() * rowHeight();
    for (qsizetype l = topLine_; l < line; ++l) {
        if (y > viewport()->height())
            return {};
        y += rowsOfLine(l) * rowHeight();
    }
    const auto layout = layoutOf(line);
    const int column = static_cast<int>(position - lineStart(line));
    const int row = layout->rowOf(column);
    const qreal x = layout->cursorToX(row, column);
    // The box reaches to the next character's x, or is 1 pixel wide at the end of a row. Example:
    // x 30 with the next character at 37 gives a box 7 pixels wide.
    const qreal next = column < layout->rowStart(row) + layout->rowLength(row)
                           ? layout->cursorToX(row, column + 1)
                           : x + 1;
    return QRect(kMargin + static_cast<int>(x), y + row * rowHeight(),
                 std::max(1, static_cast<int>(next - x)), rowHeight());
}

void ListEdit::clear()
{
    setText({});
}

void ListEdit::selectAll()
{
    // Also offered as the primary selection where the platform has one.
    text_.select(0, size());
    announceCaret();
    setPrimarySelection();
    restartBlink();
    viewport()->update();
}

// --- Positions ---------------------------------------------------------------------------

void ListEdit::announce(const core::ListText::Edit& edit)
{
    // Nothing is sent while no one is listening, or when the edit changed nothing.
    if (!announcing() || (edit.removed.empty() && edit.inserted.empty()))
        return;
    // A lone CR before the edit or a lone LF after it may have paired up with the other, or
    // a pair may have been split: then the break is part of what is heard as replaced, so
    // that the text as heard counts every line break once.
    const std::string& bytes = text_.bytes();
    const auto end = static_cast<size_t>(edit.position) + edit.inserted.size();
    const bool crBefore =
        edit.position > 0 && bytes[static_cast<size_t>(edit.position) - 1] == '\r';
    const bool lfAfter = end < bytes.size() && bytes[end] == '\n';
    // Example: "a" CR LF "b" with "x" typed at byte 2 becomes "a" CR "x" LF "b". Both flags hold,
    // the heard text goes from one break to two, and the update starts at the character of the CR.
    if (crBefore || lfAfter) {
        const auto around = [&](std::string_view middle) {
            return ListEditAccessible::textOf(std::string(crBefore ? "\r" : "") +
                                              std::string(middle) + (lfAfter ? "\n" : ""));
        };
        // A bool converts to 0 or 1, so the offset steps back over the CR when there is one.
        QAccessibleTextUpdateEvent updated(this, characterOffset(edit.position - crBefore),
                                           around(edit.removed), around(edit.inserted));
        send(&updated);
        return;
    }
    // Otherwise a pure insertion, a pure removal and a replacement each get their own event.
    const int at = characterOffset(edit.position);
    if (edit.removed.empty()) {
        QAccessibleTextInsertEvent inserted(this, at, ListEditAccessible::textOf(edit.inserted));
        send(&inserted);
    } else if (edit.inserted.empty()) {
        QAccessibleTextRemoveEvent removed(this, at, ListEditAccessible::textOf(edit.removed));
        send(&removed);
    } else {
        QAccessibleTextUpdateEvent updated(this, at, ListEditAccessible::textOf(edit.removed),
                                           ListEditAccessible::textOf(edit.inserted));
        send(&updated);
    }
}

void ListEdit::announceCaret()
{
    // Nothing is sent when neither the caret nor the anchor has moved since the last announcement.
    if (caret() == announcedCaret_ && anchor() == announcedAnchor_)
        return;
    const bool hadSelection = announcedCaret_ != announcedAnchor_;
    // The announced positions are recorded even while no one is listening.
    announcedCaret_ = caret();
    announcedAnchor_ = anchor();
    if (!announcing())
        return;
    const int at = characterOffset(caret());
    // A selection event goes out when a selection appears, changes or goes away; the cursor event
    // follows it.
    if (hadSelection || text_.hasSelection()) {
        QAccessibleTextSelectionEvent selection(this, characterOffset(text_.selectionStart()),
                                                characterOffset(text_.selectionEnd()));
        selection.setCursorPosition(at);
        send(&selection);
    }
    QAccessibleTextCursorEvent moved(this, at);
    send(&moved);
}

int ListEdit::characterOffset(qsizetype position) const
{
    // The count from text_.crLfBefore is taken off, so that a CR LF pair counts as one character.
    // The result is capped at INT_MAX for Qt's int offsets.
    return static_cast<int>(std::min<qsizetype>(position - text_.crLfBefore(position), INT_MAX));
}

// --- Changes -----------------------------------------------------------------------------

// Every change by the user comes here: the bytes change, the layouts of the lines are laid
// out anew and assistive technology hears of it.
void ListEdit::edit(qsizetype position, qsizetype length, const std::string& inserted,
                    core::ListText::Kind kind)
{
    // The bytes change first, since layoutsEdited reads the new text. The top line may end up past
    // the last line, so it is clamped.
    const core::ListText::Edit done = text_.replace(position, length, inserted, kind);
    layoutsEdited(done);
    if (topLine_ >= lineCount())
        topLine_ = lineCount() - 1;
    announce(done);
}

// After a change by the program: nothing to undo, and the view follows at the next turn of
// the event loop, so that many added lines cost one update.
void ListEdit::programChanged()
{
    // All cached layouts go, as the text changed under them.
    forgetLayouts();
    // A text that shrank, or one with no counts yet, starts over. Otherwise lines were only added
    // at the end.
    if (rows_.empty() || static_cast<qsizetype>(rows_.size()) > lineCount()) {
        resetRows();
    } else {
        // Lines added at the end: the last line known may have grown.
        totalRows_ += 1 - rowsCounted(static_cast<qsizetype>(rows_.size()) - 1);
        rows_.back() = 0;
        // The cached count before a line may include the line just reset.
        before_ = {};
        totalRows_ += lineCount() - static_cast<qsizetype>(rows_.size());
        rows_.resize(static_cast<size_t>(lineCount()), 0);
    }
    if (topLine_ >= lineCount())
        topLine_ = lineCount() - 1;
    rangeStale_ = true;
    // Many calls made before the event loop turns post a single refresh; the flag is cleared when
    // that refresh runs.
    if (!refreshPosted_) {
        refreshPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                refreshPosted_ = false;
                if (rangeStale_)
                    updateScrollRange();
            },
            Qt::QueuedConnection);
        viewport()->update();
    }
}

// After a change by the user: the caret in view at once.
void ListEdit::changed()
{
    announceCaret();
    wantedX_ = -1;
    // The range is updated first, so that newly added rows can be scrolled to.
    updateScrollRange();
    ensureCursorVisible();
    restartBlink();
    viewport()->update();
}

void ListEdit::removeSelection(core::ListText::Kind kind)
{
    if (!text_.hasSelection())
        return;
    edit(text_.selectionStart(), text_.selectionEnd() - text_.selectionStart(), {}, kind);
}

void ListEdit::insertTyped(const QString& text, core::ListText::Kind kind)
{
    if (readOnly_)
        return;
    // The text takes the selection's place in one step, as one undo gives it back.
    const std::string bytes = bytesOfTyped(text);
    if (bytes == "\r\n" && kind == core::ListText::Kind::Typing)
        kind = core::ListText::Kind::Other; // a new line ends a run of typing
    // With an empty selection this is an insertion at the caret; otherwise the selected bytes are
    // replaced.
    edit(text_.selectionStart(), text_.selectionEnd() - text_.selectionStart(), bytes, kind);
    changed();
}

void ListEdit::deleteBackward(QTextCursor::MoveOperation unit)
{
    if (readOnly_)
        return;
    if (text_.hasSelection()) {
        removeSelection(core::ListText::Kind::Other);
    } else {
        // Backspace takes one position back, or back to the previous word stop. At the very start
        // nothing is removed, but the view still follows the caret.
        const qsizetype from = unit == QTextCursor::PreviousWord ? wordBoundary(caret(), false)
                                                                 : previousPosition(caret());
        if (from < caret())
            edit(from, caret() - from, {}, core::ListText::Kind::Backspace);
    }
    changed();
}

void ListEdit::deleteForward(QTextCursor::MoveOperation unit)
{
    if (readOnly_)
        return;
    if (text_.hasSelection()) {
        removeSelection(core::ListText::Kind::Other);
    } else {
        const qsizetype to =
            unit == QTextCursor::NextWord ? wordBoundary(caret(), true) : nextPosition(caret());
        if (to > caret())
            edit(caret(), to - caret(), {}, core::ListText::Kind::Delete);
    }
    changed();
}

void ListEdit::undo()
{
    // Each edit of the step is announced as it is undone; showHistoryStep then fixes the layouts
    // and row counts.
    if (text_.canUndo())
        showHistoryStep(text_.undo([this](const core::ListText::Edit& done) { announce(done); }));
}

void ListEdit::redo()
{
    if (text_.canRedo())
        showHistoryStep(text_.redo([this](const core::ListText::Edit& done) { announce(done); }));
}

void ListEdit::showHistoryStep(const std::vector<core::ListText::Edit>& edits)
{
    // A single edit updates the cached layouts and counts; otherwise, as for a move by drag, they
    // are all dropped.
    if (edits.size() == 1) {
        layoutsEdited(edits.front());
    } else {
        forgetLayouts();
        resetRows();
    }
    if (topLine_ >= lineCount())
        topLine_ = lineCount() - 1;
    changed();
}

void ListEdit::copy()
{
    if (!text_.hasSelection())
        return;
    // The clipboard takes ownership of the new data.
    QApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void ListEdit::cut()
{
    if (readOnly_ || !text_.hasSelection())
        return;
    // Copied first, since the removal takes the bytes away.
    copy();
    removeSelection(core::ListText::Kind::Other);
    changed();
}

void ListEdit::paste()
{
    if (readOnly_)
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data && canInsertFromMimeData(data))
        insertFromMimeData(data);
}

bool ListEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // File addresses are for the window; only plain text is taken in.
    return source && source->hasText() && !source->hasUrls();
}

void ListEdit::insertFromMimeData(const QMimeData* source)
{
    // insertTyped folds the text, makes every break a CR LF, and turns characters that
    // Windows-1252 lacks into '?'.
    if (readOnly_ || !source || !source->hasText())
        return;
    // Inserted as plain text, so that every line break pasted stays one, a final one too.
    insertTyped(source->text(), core::ListText::Kind::Other);
}

QMimeData* ListEdit::createMimeDataFromSelection() const
{
    return new SelectedText(selectionOf(text_));
}

// --- Caret movement ----------------------------------------------------------------------

void ListEdit::moveCaret(qsizetype position, bool keepAnchor, bool keepColumn)
{
    // With keepAnchor the selection grows from the old anchor and is offered as the primary
    // selection; otherwise it collapses onto the new position.
    text_.select(keepAnchor ? anchor() : position, position);
    text_.closeStep();
    announceCaret();
    if (keepAnchor)
        setPrimarySelection();
    if (!keepColumn)
        wantedX_ = -1;
    ensureCursorVisible();
    restartBlink();
    viewport()->update();
}

qsizetype ListEdit::wordBoundary(qsizetype position, bool forward) const
{
    const qsizetype line = lineOf(position);
    const qsizetype start = lineStart(line);
    const qsizetype end = lineEnd(line);
    // At a line's end, a word move forward crosses the break into the next line; at its start, a
    // word move backward crosses the break into the previous one. Elsewhere the layout's word
    // stops decide.
    if (forward && position >= end)
        return nextPosition(position);
    if (!forward && position <= start)
        return previousPosition(position);
    const auto layout = layoutOf(line);
    const int column = static_cast<int>(position - start);
    const int moved = forward ? layout->nextWord(column) : layout->previousWord(column);
    return start + moved;
}

// The position |rows| screen rows up or down, at the column the caret is kept in.
qsizetype ListEdit::verticalMove(qsizetype position, int rows) const
{
    qsizetype line = lineOf(position);
    auto layout = layoutOf(line);
    const int column = static_cast<int>(position - lineStart(line));
    int row = layout->rowOf(column);
    // A run of up and down moves keeps the first x in wantedX_, so the caret returns to its column
    // after passing a short line.
    const qreal x = wantedX_ >= 0 ? wantedX_ : layout->cursorToX(row, column);
    for (int step = 0; step < std::abs(rows); ++step) {
        if (rows < 0) {
            if (row > 0) {
                --row;
            } else if (line > 0) {
                --line;
                layout = layoutOf(line);
                row = layout->rowCount() - 1;
            } else {
                // Moving past the first row ends at the text's start; moving past the last row
                // ends at its end.
                return 0;
            }
        } else {
            if (row + 1 < layout->rowCount()) {
                ++row;
            } else if (line + 1 < lineCount()) {
                ++line;
                layout = layoutOf(line);
                row = 0;
            } else {
                return size();
            }
        }
    }
    int at = layout->xToCursor(row, x);
    // A column past a wrapped row's end stands before the row's last character.
    const int rowEnd = layout->rowStart(row) + layout->rowLength(row);
    // Example: row 0 holds columns 0 to 9, and an x past its end gives 10, the next row's start,
    // so the caret stays at 9.
    if (row + 1 < layout->rowCount() && at >= rowEnd)
        at = rowEnd - 1;
    return lineStart(line) + std::max(at, 0);
}

qsizetype ListEdit::visualLineEdge(qsizetype position, bool end) const
{
    const qsizetype line = lineOf(position);
    const auto layout = layoutOf(line);
    const int column = static_cast<int>(position - lineStart(line));
    const int row = layout->rowOf(column);
    const int rowStart = layout->rowStart(row);
    if (!end)
        return lineStart(line) + rowStart;
    // Example: a row holding "hello " in columns 0 to 5 ends at 6, the next row's start, so End
    // stops at 5, before the blank.
    int at = rowStart + layout->rowLength(row);
    // The end of a wrapped row is the start of the next; stay before its trailing blank.
    if (row + 1 < layout->rowCount() && at > rowStart)
        --at;
    return lineStart(line) + at;
}

bool ListEdit::navigate(QKeyEvent* event)
{
    struct Move {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
    };
    const auto is = [event](QKeySequence::StandardKey key) {
        return event->matches(key);
    };
    const qsizetype p = caret();
    qsizetype to = -1;
    bool keep = false;
    bool keepColumn = false;
    // A page is the rows in view less one, and at least 1. Example: a viewport 204 high, a margin
    // of 4 and rows 16 high give 200 / 16 - 1 = 11.
    const int page = std::max(1, visibleHeight() / rowHeight() - 1);

    // Returns 1 for either key, and sets keep for the selecting one.
    const auto pick = [&](QKeySequence::StandardKey move, QKeySequence::StandardKey select) {
        if (is(move))
            return 1;
        if (is(select)) {
            keep = true;
            return 1;
        }
        return 0;
    };
    // Without Shift, a move by one character from a selection collapses it at its end or start
    // instead of moving.
    if (pick(QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar))
        to = (!keep && text_.hasSelection()) ? text_.selectionEnd() : nextPosition(p);
    else if (pick(QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar))
        to = (!keep && text_.hasSelection()) ? text_.selectionStart() : previousPosition(p);
    else if (pick(QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord))
        to = wordBoundary(p, true);
    else if (pick(QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord))
        to = wordBoundary(p, false);
    else if (pick(QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument))
        to = 0;
    else if (pick(QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument))
        to = size();
    else if (pick(QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine))
        to = visualLineEdge(p, false);
    else if (pick(QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine))
        to = visualLineEdge(p, true);
    else if (pick(QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock))
        to = lineStart(lineOf(p));
    else if (pick(QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock))
        to = lineEnd(lineOf(p));
    else if (pick(QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine))
        to = verticalMove(p, 1), keepColumn = true;
    else if (pick(QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine))
        to = verticalMove(p, -1), keepColumn = true;
    else if (pick(QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage))
        to = verticalMove(p, page), keepColumn = true;
    else if (pick(QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage))
        to = verticalMove(p, -page), keepColumn = true;
    // No navigation key, so the caller tries the other keys.
    if (to < 0)
        return false;
    // A page up or down scrolls the view by the same page.
    if (is(QKeySequence::MoveToNextPage) || is(QKeySequence::SelectNextPage))
        verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
    else if (is(QKeySequence::MoveToPreviousPage) || is(QKeySequence::SelectPreviousPage))
        verticalScrollBar()->setValue(verticalScrollBar()->value() - page);
    // The column is taken from the caret's place only at the first of a run of vertical moves;
    // moveCaret keeps it as long as keepColumn is set.
    if (keepColumn && wantedX_ < 0) {
        const qsizetype line = lineOf(p);
        const auto layout = layoutOf(line);
        const int column = static_cast<int>(p - lineStart(line));
        wantedX_ = static_cast<int>(layout->cursorToX(layout->rowOf(column), column));
    }
    moveCaret(to, keep, keepColumn);
    return true;
}

// --- Keys and input methods --------------------------------------------------------------

bool ListEdit::event(QEvent* event)
{
    // Accepting the override keeps window shortcuts with the same keys from firing. A read-only
    // list claims only copy and select all.
    if (event->type() == QEvent::ShortcutOverride) {
        // The editing keys belong to the list while it has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll) ||
            (!readOnly_ &&
             (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) ||
              key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)))) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ListEdit::keyPressEvent(QKeyEvent* event)
{
    // Navigation works in a read-only list too, and is tried before the other keys.
    if (navigate(event)) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (readOnly_) {
        event->ignore();
        return;
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        deleteBackward(QTextCursor::PreviousWord);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        deleteForward(QTextCursor::NextWord);
    } else if (event->key() == Qt::Key_Backspace &&
               !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        deleteBackward(QTextCursor::PreviousCharacter);
    } else if (event->matches(QKeySequence::Delete)) {
        deleteForward(QTextCursor::NextCharacter);
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        // Enter becomes a paragraph separator, which bytesOfTyped turns into one CR LF.
        insertTyped(QString(QChar::ParagraphSeparator), core::ListText::Kind::Other);
    } else {
        // Tab moves on to the next control, as in the rest of the window; it is never typed.
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
            event->ignore();
            return;
        }
        const QString text = event->text();
        // Ctrl alone marks a shortcut, not text. A character typed with Ctrl and Alt together is
        // still typed.
        const bool control =
            event->modifiers() & Qt::ControlModifier && !(event->modifiers() & Qt::AltModifier);
        // A high surrogate starts a character outside the basic plane, which isPrint cannot judge
        // from its first unit.
        if (text.isEmpty() || control || !(text.at(0).isPrint() || text.at(0).isHighSurrogate())) {
            event->ignore();
            return;
        }
        insertTyped(text, core::ListText::Kind::Typing);
    }
    event->accept();
}

void ListEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (readOnly_) {
        event->ignore();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        // The replacement is given relative to the caret. It is snapped before it becomes the
        // selection that the commit replaces.
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            const qsizetype start = snapped(caret() + event->replacementStart());
            const qsizetype end = snapped(start + event->replacementLength());
            text_.select(start, end);
        }
        if (event->commitString().isEmpty())
            removeSelection(core::ListText::Kind::Other);
        else
            insertTyped(event->commitString(), core::ListText::Kind::Other);
    }
    // The pre-edit text is only shown, never stored, and is drawn in the caret's line until
    // committed. Its caret defaults to its end unless a Cursor attribute says otherwise.
    preedit_ = textcodec::fold(event->preeditString());
    preeditCaret_ = static_cast<int>(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : event->attributes())
        if (a.type == QInputMethodEvent::Cursor)
            preeditCaret_ = a.start;
    changed();
    event->accept();
}

QVariant ListEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype line = lineOf(caret());
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_;
    case Qt::ImCursorRectangle:
        // The caret's box is moved from viewport to widget coordinates.
        return QRectF(caretRect().translated(viewport()->pos()));
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        // Positions are counted within the caret's line, which is the surrounding text; an anchor
        // on another line is clamped into it.
        return static_cast<int>(caret() - lineStart(line));
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(anchor(), lineStart(line), lineEnd(line)) -
                                lineStart(line));
    case Qt::ImSurroundingText:
        return textcodec::decode(std::string_view(text_.bytes())
                                     .substr(static_cast<size_t>(lineStart(line)),
                                             static_cast<size_t>(lineEnd(line) - lineStart(line))));
    case Qt::ImCurrentSelection:
        return textCursor().selectedText();
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- Mouse, focus and the caret's blink --------------------------------------------------

void ListEdit::mousePressEvent(QMouseEvent* event)
{
    // Where the platform has a primary selection, a middle click moves the caret to the pointer
    // and pastes the selection there. Otherwise the press falls through and is ignored.
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        // The primary selection comes in where the middle button was pressed.
        const QMimeData* primary = QApplication::clipboard()->mimeData(QClipboard::Selection);
        if (!readOnly_ && primary && canInsertFromMimeData(primary)) {
            moveCaret(positionAt(event->position().toPoint()), false);
            insertFromMimeData(primary);
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const qsizetype at = positionAt(event->position().toPoint());
    // A press within the double-click interval after a double click, and less than the drag
    // distance from it, is a third click.
    if (tripleClick_.isActive() &&
        (event->position().toPoint() - tripleClickPoint_).manhattanLength() <
            QApplication::startDragDistance()) {
        // A third click selects the whole line; a drag on extends it by lines.
        tripleClick_.stop();
        std::tie(unitStart_, unitEnd_) = lineAround(at);
        selectUnit_ = Unit::Line;
        selecting_ = true;
        text_.select(unitStart_, unitEnd_);
        text_.closeStep();
        announceCaret();
        restartBlink();
        viewport()->update();
        return;
    }
    selectUnit_ = Unit::Character;
    const qsizetype start = text_.selectionStart();
    const qsizetype end = text_.selectionEnd();
    // A press inside the selection without Shift waits to see what follows: a move starts a drag,
    // and a release without one places the caret.
    if (start != end && at >= start && at < end && !(event->modifiers() & Qt::ShiftModifier)) {
        // Perhaps the start of a drag of the selected text.
        mayDrag_ = true;
        pressPoint_ = event->position().toPoint();
        return;
    }
    selecting_ = true;
    // Shift extends the selection from the old anchor; selecting_ lets a following drag extend it
    // further.
    moveCaret(at, event->modifiers() & Qt::ShiftModifier);
}

void ListEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Once the pointer has moved the drag distance from the press, the selected text is dragged.
    if (mayDrag_ && (event->buttons() & Qt::LeftButton)) {
        if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            mayDrag_ = false;
            startDrag();
        }
        return;
    }
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Beyond the top or bottom edge, the timer keeps scrolling and selecting while the pointer
    // stays still.
    autoScroll(point);
    selectTo(positionAt(point));
    wantedX_ = -1;
    restartBlink();
    viewport()->update();
}

void ListEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (mayDrag_) {
        // A click inside the selection without a drag puts the caret there.
        mayDrag_ = false;
        moveCaret(positionAt(event->position().toPoint()), false);
    }
    selecting_ = false;
    scrollTimer_.stop();
    // The finished selection becomes the primary selection.
    setPrimarySelection();
}

void ListEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype at = positionAt(event->position().toPoint());
    // The word under the pointer becomes the unit the selection grows by.
    std::tie(unitStart_, unitEnd_) = wordAround(at);
    text_.select(unitStart_, unitEnd_);
    text_.closeStep();
    announceCaret();
    // Dragging on from here extends the selection by whole words; a third click soon after
    // selects the line.
    selectUnit_ = Unit::Word;
    selecting_ = true;
    mayDrag_ = false;
    tripleClickPoint_ = event->position().toPoint();
    // The timer only marks the interval in which a third click counts, and it stops itself when it
    // fires.
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    restartBlink();
    viewport()->update();
}

std::pair<qsizetype, qsizetype> ListEdit::wordAround(qsizetype position) const
{
    const qsizetype line = lineOf(position);
    const qsizetype start = lineStart(line);
    // Boundaries are found in the decoded line, and their indices are used as offsets within the
    // line's bytes.
    const QString shown = textcodec::decode(
        std::string_view(text_.bytes())
            .substr(static_cast<size_t>(start), static_cast<size_t>(lineEnd(line) - start)));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, shown);
    words.setPosition(static_cast<qsizetype>(position - start));
    qsizetype from = position - start;
    qsizetype to = position - start;
    // Off a boundary, the range runs from the previous boundary to the next. At the start of a
    // word it runs from there to the next boundary. At any other boundary, such as a word's end,
    // the range is empty.
    if (!words.isAtBoundary() || (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        if (!words.isAtBoundary())
            from = words.toPreviousBoundary();
        words.setPosition(position - start);
        to = words.toNextBoundary();
        // -1 means there is no boundary in that direction, so the line's end or start is used.
        if (to < 0)
            to = shown.size();
        if (from < 0)
            from = 0;
    }
    return {start + from, start + to};
}

std::pair<qsizetype, qsizetype> ListEdit::lineAround(qsizetype position) const
{
    const qsizetype line = lineOf(position);
    // The range runs on past the line's end, so a selected line takes its line break along.
    return {lineStart(line), nextPosition(lineEnd(line))};
}

void ListEdit::selectTo(qsizetype position)
{
    if (selectUnit_ == Unit::Character) {
        text_.select(anchor(), position);
    } else {
        const auto [from, to] =
            selectUnit_ == Unit::Word ? wordAround(position) : lineAround(position);
        // When dragged before the first unit, the anchor goes to that unit's end and the caret to
        // the start of the unit under the pointer. Otherwise the selection runs from the first
        // unit's start to the later of the two ends. Example: "beta" double-clicked in "alpha beta
        // gamma" (6 to 10), then dragged into "gamma", selects 6 to 16.
        if (position < unitStart_)
            text_.select(unitEnd_, from);
        else
            text_.select(unitStart_, std::max(to, unitEnd_));
    }
    text_.closeStep();
    announceCaret();
}

void ListEdit::setPrimarySelection() const
{
    QClipboard* clipboard = QApplication::clipboard();
    // Only on platforms with a primary selection, and only for a selection that is not empty.
    if (!text_.hasSelection() || !clipboard->supportsSelection())
        return;
    clipboard->setMimeData(new SelectedText(selectionOf(text_)), QClipboard::Selection);
}

void ListEdit::deleteSelected()
{
    if (readOnly_ || !text_.hasSelection())
        return;
    removeSelection(core::ListText::Kind::Other);
    changed();
}

void ListEdit::autoScroll(const QPoint& point)
{
    scrollPoint_ = point;
    // The 50 ms timer runs only while the pointer is above or below the viewport.
    if (point.y() < 0 || point.y() > viewport()->height()) {
        if (!scrollTimer_.isActive())
            scrollTimer_.start(50, this);
    } else {
        scrollTimer_.stop();
    }
}

void ListEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void ListEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    caretOn_ = false;
    viewport()->update();
}

void ListEdit::restartBlink()
{
    // The caret shows at once after each move and on focus. It then blinks every half flash time,
    // and a flash time of 0 keeps it steady.
    caretOn_ = hasFocus();
    const int flash = QApplication::cursorFlashTime();
    if (caretOn_ && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void ListEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        caretOn_ = !caretOn_;
        // Only the caret's box, slightly enlarged, is repainted.
        viewport()->update(caretRect().adjusted(-2, -2, 2, 2));
    } else if (event->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
    } else if (event->timerId() == scrollTimer_.timerId()) {
        // The further the pointer is beyond the edge, the faster the list scrolls: one line
        // a step just outside, the square of the distance in rows further away.
        const int beyond =
            scrollPoint_.y() < 0 ? -scrollPoint_.y() : scrollPoint_.y() - viewport()->height();
        // Example: rows 16 high and the pointer 40 pixels below the viewport give 40 / 16 + 1 = 3,
        // so 9 rows every 50 ms. The clamp keeps the square within a million.
        const int rows = std::clamp(beyond / rowHeight() + 1, 1, 1000);
        const int lines = rows * rows;
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + (scrollPoint_.y() < 0 ? -lines : lines));
        // The selection follows the scrolled text under the still pointer.
        selectTo(positionAt(scrollPoint_));
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void ListEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool selected = text_.hasSelection();
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled,
                         void (ListEdit::*slot)()) {
        QAction* action = menu.addAction(text, this, slot);
        action->setShortcut(key);
        // The shortcut's text shows beside the item, as in any text box's menu.
        action->setShortcutVisibleInContextMenu(true);
        action->setEnabled(enabled);
    };
    // Undo and redo need a writable list with a step to take; Select All needs any text at all.
    add(QString::fromUtf8(msg::kMenuUndo), QKeySequence::Undo, !readOnly_ && isUndoAvailable(),
        &ListEdit::undo);
    add(QString::fromUtf8(msg::kMenuRedo), QKeySequence::Redo, !readOnly_ && isRedoAvailable(),
        &ListEdit::redo);
    menu.addSeparator();
    add(QString::fromUtf8(msg::kMenuCut), QKeySequence::Cut, !readOnly_ && selected,
        &ListEdit::cut);
    add(QString::fromUtf8(msg::kMenuCopy), QKeySequence::Copy, selected, &ListEdit::copy);
    // Paste is enabled only for clipboard data the list would take in.
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    add(QString::fromUtf8(msg::kMenuPaste), QKeySequence::Paste,
        !readOnly_ && clip && canInsertFromMimeData(clip), &ListEdit::paste);
    add(QString::fromUtf8(msg::kMenuDelete), QKeySequence::Delete, !readOnly_ && selected,
        &ListEdit::deleteSelected);
    menu.addSeparator();
    add(QString::fromUtf8(msg::kMenuSelectAll), QKeySequence::SelectAll, size() > 0,
        &ListEdit::selectAll);
    // exec blocks until an item is chosen or the menu closes; the menu is destroyed on return.
    menu.exec(event->globalPos());
}

// --- Drag and drop -----------------------------------------------------------------------

void ListEdit::startDrag()
{
    auto* drag = new QDrag(this);
    drag->setMimeData(createMimeDataFromSelection());
    const qsizetype start = text_.selectionStart();
    const qsizetype length = text_.selectionEnd() - start;
    // A read-only list only lets its text be copied out.
    const Qt::DropActions actions = readOnly_ ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
    // The dragged bytes are kept so that, after the drag, the text at start can be checked to
    // still be what left.
    const std::string dragged =
        text_.bytes().substr(static_cast<size_t>(start), static_cast<size_t>(length));
    Qt::DropAction done = Qt::IgnoreAction;
    {
        // A drop on this list while its own drag runs is a move (or copy) within it.
        const QScopedValueRollback during(dragging_, true);
        // When set, dragRunner_ takes the place of exec and returns the action taken.
        if (dragRunner_) {
            done = dragRunner_(drag, actions);
            drag->deleteLater();
        } else {
            done = drag->exec(actions, Qt::MoveAction);
        }
    }
    // The text is removed here only when it went to another control, the list is writable, and the
    // bytes at start are still the dragged ones. A drop on this list has already moved the text
    // itself.
    if (done == Qt::MoveAction && drag->target() && drag->target() != viewport() &&
        drag->target() != this && !readOnly_ &&
        std::string_view(text_.bytes()).substr(static_cast<size_t>(start), dragged.size()) ==
            dragged) {
        // Moved to another control: the text leaves this one.
        edit(start, length, {}, core::ListText::Kind::Other);
        changed();
    }
}

bool ListEdit::ownDrag(const QDropEvent* event) const
{
    // dragging_ covers the whole time of this list's own drag, whatever the event names as its
    // source.
    return dragging_ || event->source() == this || event->source() == viewport();
}

void ListEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag that carries file addresses goes on to the window, which imports the file.
    if (readOnly_ || !canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void ListEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (readOnly_ || !canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    const qsizetype at = positionAt(event->position().toPoint());
    // A drop strictly inside this list's own selection is refused, while its edges are allowed.
    // Otherwise the drop caret shows where the text would go.
    const bool intoOwnSelection =
        ownDrag(event) && at > text_.selectionStart() && at < text_.selectionEnd();
    if (intoOwnSelection) {
        event->ignore();
        dropCaret_ = -1;
    } else {
        event->acceptProposedAction();
        dropCaret_ = at;
    }
    viewport()->update();
}

void ListEdit::dragLeaveEvent(QDragLeaveEvent*)
{
    // The drop caret goes away when the drag leaves.
    dropCaret_ = -1;
    viewport()->update();
}

void ListEdit::dropEvent(QDropEvent* event)
{
    dropCaret_ = -1;
    if (readOnly_ || !canInsertFromMimeData(event->mimeData())) {
        event->ignore();
        return;
    }
    qsizetype at = positionAt(event->position().toPoint());
    const bool own = ownDrag(event);
    const qsizetype start = text_.selectionStart();
    const qsizetype end = text_.selectionEnd();
    if (own && at > start && at < end) {
        event->ignore();
        return;
    }
    // A move within the list is one step: the text leaves its old place and comes in at the
    // new one, and one undo puts it back. Its bytes come in as they were, whatever they are.
    text_.beginStep();
    // Example of a move: bytes 2 to 5 selected and dropped at 9. The three bytes leave, the drop
    // point becomes 6, and they go in there.
    if (own && start != end) {
        const std::string dragged(selectionOf(text_));
        if (event->dropAction() == Qt::MoveAction) {
            edit(start, end - start, {}, core::ListText::Kind::Other);
            if (at >= end)
                at -= end - start;
        }
        // With a copy action the text stays where it was, and a second copy goes in.
        edit(at, 0, dragged, core::ListText::Kind::Other);
    } else {
        // Text from elsewhere goes in at the drop point through insertFromMimeData, folded and
        // with CR LF breaks.
        text_.select(at, at);
        insertFromMimeData(event->mimeData());
    }
    text_.endStep();
    // The dropped text stays selected; the drop took the action it was done with.
    text_.select(at, caret());
    event->accept();
    changed();
}

// --- Layout, scrolling and painting ------------------------------------------------------

int ListEdit::textWidth() const
{
    // The wrapping width, at least 1 pixel.
    return std::max(1, viewport()->width() - 2 * kMargin);
}

int ListEdit::rowHeight() const
{
    // At least 1, since positions and pages are divided by it.
    return std::max(1, fontMetrics().height());
}

int ListEdit::visibleHeight() const
{
    // Only the top margin is taken off the viewport's height.
    return std::max(1, viewport()->height() - kMargin);
}

std::shared_ptr<ListEditLayout> ListEdit::layoutOf(qsizetype line, bool withPreedit) const
{
    // The caret's line with a pre-edit text is laid out anew for each call and is neither cached
    // nor counted, so composing never changes the stored row counts.
    const bool preedit = withPreedit && !preedit_.isEmpty() && lineOf(caret()) == line;
    if (!preedit) {
        const auto known = layouts_.find(line);
        if (known != layouts_.end())
            return known->second;
    }
    const qsizetype start = lineStart(line);
    auto layout = std::make_shared<ListEditLayout>(
        decodedLine(line), font(), textWidth(), rowHeight(), viewport(),
        preedit ? static_cast<int>(caret() - start) : -1, preedit ? preedit_ : QString());
    if (!preedit) {
        // Each fresh layout corrects the line's count of rows.
        measured(line, layout->rowCount());
        // Enough for the lines of a page and those the caret moves through.
        if (layouts_.size() >= 1024)
            layouts_.clear();
        layouts_.emplace(line, layout);
    }
    return layout;
}

QString ListEdit::decodedLine(qsizetype line) const
{
    const qsizetype start = lineStart(line);
    return textcodec::decode(
        std::string_view(text_.bytes())
            .substr(static_cast<size_t>(start), static_cast<size_t>(lineEnd(line) - start)));
}

void ListEdit::resetRows()
{
    // Every line counts as one row until it is laid out; 0 marks a line not yet laid out.
    rows_.assign(static_cast<size_t>(lineCount()), 0);
    totalRows_ = lineCount();
    before_ = {};
}

void ListEdit::measured(qsizetype line, int rows) const
{
    if (line < 0 || static_cast<size_t>(line) >= rows_.size())
        return;
    int& known = rows_[static_cast<size_t>(line)];
    // A count that did not change costs nothing, and no update is posted.
    if (known == rows)
        return;
    // 0 counts as one row, so the difference is taken from that. Example: a line unknown so far
    // measures 3 rows, so totalRows_ grows by 2, and so does before_.rows when it is for a later
    // line.
    totalRows_ += rows - std::max(1, known);
    if (line < before_.line)
        before_.rows += rows - std::max(1, known);
    known = rows;
    // The scroll bar follows at the next turn of the event loop, never in the middle of a
    // paint.
    if (!rowsPosted_) {
        rowsPosted_ = true;
        QMetaObject::invokeMethod(
            const_cast<ListEdit*>(this),
            [this] {
                rowsPosted_ = false;
                const_cast<ListEdit*>(this)->updateScrollRange();
            },
            Qt::QueuedConnection);
    }
}

void ListEdit::layoutsEdited(const core::ListText::Edit& edit)
{
    const auto hasBreak = [](std::string_view bytes) {
        return bytes.find_first_of("\r\n") != std::string_view::npos;
    };
    // A change that adds or removes lines, or touches a break, shifts the layouts' line numbers,
    // so all cached layouts go and the counts are patched.
    if (edit.lineDelta != 0 || hasBreak(edit.removed) || hasBreak(edit.inserted)) {
        forgetLayouts();
        linesEdited(edit);
        return;
    }
    // The same lines: only the edited one changed. Not laid out yet, it is when it shows.
    const qsizetype line = lineOf(edit.position);
    const auto known = layouts_.find(line);
    if (known == layouts_.end())
        return;
    // The cached layout is updated in place, given the column and the removed and inserted lengths
    // in bytes.
    known->second->edit(decodedLine(line), static_cast<int>(edit.position - lineStart(line)),
                        static_cast<int>(edit.removed.size()),
                        static_cast<int>(edit.inserted.size()));
    measured(line, known->second->rowCount());
}

// After an edit the lines around it are laid out anew when they are shown; the lines after it
// keep their rows, moved by the lines the edit added or took away.
void ListEdit::linesEdited(const core::ListText::Edit& edit)
{
    // The counts must still match the lines as they were before the edit; if they do not, all
    // counts start over.
    if (static_cast<qsizetype>(rows_.size()) != lineCount() - edit.lineDelta) {
        resetRows();
        return;
    }
    const qsizetype first = std::max<qsizetype>(0, lineOf(edit.position) - 1);
    const qsizetype end =
        std::min(size(), edit.position + static_cast<qsizetype>(edit.inserted.size()));
    const qsizetype last = std::min(lineCount() - 1, lineOf(end) + 2);
    const qsizetype spanNew = last - first + 1;
    const qsizetype spanOld = spanNew - edit.lineDelta;
    // A span that does not fit the old counts starts all counts over.
    if (spanOld < 0 || first + spanOld > static_cast<qsizetype>(rows_.size())) {
        resetRows();
        return;
    }
    qsizetype old = 0;
    for (qsizetype l = first; l < first + spanOld; ++l)
        old += rowsCounted(l);
    // The old lines' rows leave the total; the new lines come in at the end with one row each.
    totalRows_ -= old;
    // The rows counted before a line after the edit move with it; one within it starts over.
    if (first + spanOld <= before_.line) {
        before_.line += spanNew - spanOld;
        before_.rows += spanNew - old;
    } else if (first < before_.line) {
        before_ = {};
    }
    // The span's counts become 0, and zeros are inserted or erased for the lines gained or lost.
    const auto at = rows_.begin() + first;
    if (spanNew >= spanOld) {
        std::fill(at, at + spanOld, 0);
        rows_.insert(at + spanOld, static_cast<size_t>(spanNew - spanOld), 0);
    } else {
        std::fill(at, at + spanNew, 0);
        rows_.erase(at + spanNew, at + spanOld);
    }
    totalRows_ += spanNew;
}

qsizetype ListEdit::rowsBefore(qsizetype line) const
{
    // Counted on from the line asked for last time: the top line moves little at a time.
    line = std::clamp<qsizetype>(line, 0, static_cast<qsizetype>(rows_.size()));
    if (before_.line > static_cast<qsizetype>(rows_.size()))
        before_ = {};
    qsizetype rows = before_.rows;
    for (qsizetype l = before_.line; l < line; ++l)
        rows += rowsCounted(l);
    for (qsizetype l = line; l < before_.line; ++l)
        rows -= rowsCounted(l);
    before_ = {line, rows};
    return rows;
}

int ListEdit::topRowShown() const
{
    // Row 0 needs no layout; any other row is clamped to the rows the top line has now.
    if (topRow_ == 0)
        return 0;
    return std::clamp(topRow_, 0, rowsOfLine(topLine_) - 1);
}

void ListEdit::setTop(qsizetype line, int row)
{
    topLine_ = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    topRow_ = std::max(0, row);
    // A row's scroll value is the rows before its line plus the row within that line.
    const qsizetype value = std::min<qsizetype>(rowsBefore(topLine_) + topRow_, INT_MAX);
    QScrollBar* bar = verticalScrollBar();
    // settingTop_ tells scrollContentsBy that the top is already set, so it does not work the top
    // out again from the value.
    const QScopedValueRollback guard(settingTop_, true);
    // The range may be short while some lines are still counted as one row each.
    if (value > bar->maximum())
        bar->setMaximum(static_cast<int>(value));
    bar->setValue(static_cast<int>(value));
    viewport()->update();
}

// The scroll bar counts screen rows: a wrapped line counts each of its rows, a line not yet
// laid out counts one until it is. Its largest value shows the last rows as a full page.
void ListEdit::updateScrollRange()
{
    rangeStale_ = false;
    if (static_cast<qsizetype>(rows_.size()) != lineCount())
        resetRows();
    const int page = std::max(1, visibleHeight() / rowHeight());
    // The lines of the last page are laid out, so that the end of the range is exact.
    int counted = 0;
    // Laying out the lines of the last page fixes their counts before the maximum is taken.
    for (qsizetype l = lineCount() - 1; l >= 0 && counted < page; --l)
        counted += rowsOfLine(l);
    // Example: 100 rows in all and 12 on a page give a range of 0 to 88.
    const qsizetype maximum = std::max<qsizetype>(0, totalRows_ - page);
    QScrollBar* bar = verticalScrollBar();
    const QScopedValueRollback guard(settingTop_, true);
    bar->setPageStep(page);
    bar->setRange(0, static_cast<int>(std::min<qsizetype>(maximum, INT_MAX)));
    if (topLine_ >= lineCount())
        topLine_ = lineCount() - 1;
    // The top line may have lost rows to an edit: the view starts at a row it has.
    topRow_ = topRowShown();
    const qsizetype value = rowsBefore(topLine_) + topRow_;
    if (value > maximum) {
        // Past the last full page, as after lines were taken away: the last page shows.
        settingTop_ = false;
        bar->setValue(bar->maximum());
        scrollContentsBy(0, 0);
    } else {
        bar->setValue(static_cast<int>(value));
    }
}

void ListEdit::ensureCursorVisible()
{
    if (rangeStale_)
        updateScrollRange();
    const qsizetype line = lineOf(caret());
    const auto layout = layoutOf(line);
    const int row = layout->rowOf(static_cast<int>(caret() - lineStart(line)));
    // A caret above the view puts its row at the top.
    if (line < topLine_ || (line == topLine_ && row < topRowShown())) {
        setTop(line, row);
        return;
    }
    // Is the caret's row already on the page?
    const int page = std::max(1, visibleHeight() / rowHeight());
    qsizetype above = -topRowShown();
    // Counting stops once a page is passed, so a caret far below costs no more than a page.
    for (qsizetype l = topLine_; l < line && above < page; ++l)
        above += rowsOfLine(l);
    above += row;
    if (above < page)
        return;
    // Otherwise the caret's row ends the page.
    qsizetype top = line;
    // Walk back from the caret's line until page - 1 rows stand above its row. Example: a page of
    // 10 and the caret in row 2 of its line give -7, so lines above are added until the value is
    // no longer negative.
    int topRow = row - (page - 1);
    while (topRow < 0 && top > 0) {
        --top;
        topRow += rowsOfLine(top);
    }
    setTop(top, std::max(0, topRow));
}

void ListEdit::scrollContentsBy(int, int)
{
    if (!settingTop_) {
        // Moved by the scroll bar, the wheel or the page keys: find the row it names.
        const qsizetype value = verticalScrollBar()->value();
        qsizetype rows = 0;
        qsizetype line = 0;
        // The row named by the value is found by adding counted rows from the first line, so the
        // cost grows with the lines above the top. The last line takes whatever rows are left.
        for (; line + 1 < lineCount(); ++line) {
            const int here = rowsCounted(line);
            if (rows + here > value)
                break;
            rows += here;
        }
        topLine_ = line;
        topRow_ = static_cast<int>(std::min<qsizetype>(value - rows, INT_MAX));
    }
    viewport()->update();
}

void ListEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new size wraps every line anew, so all layouts and counts go.
    forgetLayouts();
    resetRows();
    updateScrollRange();
}

void ListEdit::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font or style changes row heights and wrapping alike.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        forgetLayouts();
        resetRows();
        updateScrollRange();
    }
}

qsizetype ListEdit::positionAt(const QPoint& point) const
{
    int y = kMargin - topRowShown() * rowHeight();
    qsizetype line = topLine_;
    for (; line < lineCount(); ++line) {
        const auto layout = layoutOf(line);
        const int height = layout->rowCount() * rowHeight();
        // A point below the last line falls into that line's last row; a point above the first row
        // is clamped to it.
        if (point.y() < y + height || line + 1 == lineCount()) {
            const int row = std::clamp((point.y() - y) / rowHeight(), 0, layout->rowCount() - 1);
            int at = layout->xToCursor(row, point.x() - kMargin);
            const int rowEnd = layout->rowStart(row) + layout->rowLength(row);
            // As in verticalMove, a point past a wrapped row's end stays before that row's last
            // character.
            if (row + 1 < layout->rowCount() && at >= rowEnd)
                at = rowEnd - 1;
            return lineStart(line) + std::max(at, 0);
        }
        y += height;
    }
    // Only reached when there are no lines at all.
    return size();
}

QRect ListEdit::caretRect() const
{
    const QRect character = characterRect(caret());
    // A 1-pixel line, the height of a row, at the character's left edge; empty where the character
    // is out of view.
    return character.isEmpty() ? character : QRect(character.topLeft(), QSize(1, rowHeight()));
}

void ListEdit::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.setPen(pal.color(QPalette::Text));
    const qsizetype selStart = text_.selectionStart();
    const qsizetype selEnd = text_.selectionEnd();
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));

    int y = kMargin - topRowShown() * rowHeight();
    const int bottom = event->rect().bottom();
    const qsizetype caretLine = lineOf(caret());
    // Lines are walked from the top only until the area to paint has been passed. Lines above that
    // area add their height without being drawn.
    for (qsizetype line = topLine_; line < lineCount() && y <= bottom; ++line) {
        const auto layout = layoutOf(line, true);
        const int height = layout->rowCount() * rowHeight();
        if (y + height < event->rect().top()) {
            y += height;
            continue;
        }
        const qsizetype start = lineStart(line);
        const qsizetype end = lineEnd(line);
        QList<QTextLayout::FormatRange> ranges;
        // The selection is clipped to the line's bytes and given in columns of the line.
        if (selStart < selEnd && selStart <= end && selEnd > start) {
            const qsizetype from = std::max(selStart, start);
            const qsizetype to = std::min(selEnd, end);
            if (to > from)
                ranges.append(
                    {static_cast<int>(from - start), static_cast<int>(to - from), selected});
        }
        const QPointF origin(kMargin, y);
        // Only the rows in the area to paint.
        layout->draw(&painter, origin, (event->rect().top() - y) / rowHeight() - 1,
                     (bottom - y) / rowHeight() + 1, ranges);
        // A selected line break shows as a narrow selected box after the line.
        if (selStart <= end && selEnd > end && line + 1 < lineCount()) {
            const int last = layout->rowCount() - 1;
            // The box starts where the last row's text ends and is one space wide.
            const qreal x = kMargin + layout->naturalWidth(last);
            painter.fillRect(QRectF(x, y + last * rowHeight(),
                                    fontMetrics().horizontalAdvance(u' '), rowHeight()),
                             pal.brush(QPalette::Highlight));
        }
        if (line == caretLine && caretOn_ && hasFocus()) {
            int column = static_cast<int>(caret() - start);
            // With a pre-edit text, the caret sits inside it, at the pre-edit's own caret.
            if (!preedit_.isEmpty())
                column += preeditCaret_;
            layout->drawCursor(&painter, origin, column, 1);
        }
        if (dropCaret_ >= start && dropCaret_ <= end && lineOf(dropCaret_) == line)
            layout->drawCursor(&painter, origin, static_cast<int>(dropCaret_ - start), 2);
        y += height;
    }
}
