// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListEdit.h"

#include "controls/TextCodec.h"
#include "core/Cp1252.h"
#include "core/Messages.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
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

// The bytes of text that comes in from outside: folded, every kind of line break a CR LF.
std::string bytesOfTyped(const QString& text)
{
    const QString folded = textcodec::fold(text);
    std::string bytes;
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
    const bool afterBreak = edit_.bytes_.empty() || edit_.bytes_.ends_with("\r\n");
    const qsizetype end = edit_.size();
    if (afterBreak) {
        edit_.replace(end, 0, line, Record::None);
        edit_.replace(edit_.size(), 0, "\r\n", Record::None);
    } else {
        edit_.replace(end, 0, "\r\n", Record::None);
        edit_.replace(edit_.size(), 0, line, Record::None);
    }
    // Like a whole new text, an added line cannot be undone; the caret stays where it was.
    edit_.programChanged();
}

// --- Cursor ------------------------------------------------------------------------------

QString ListEdit::Cursor::selectedText() const
{
    if (!edit_ || !hasSelection())
        return {};
    return shownOf(edit_->bytes().substr(static_cast<size_t>(selectionStart()),
                                         static_cast<size_t>(selectionEnd() - selectionStart())));
}

void ListEdit::Cursor::setPosition(qsizetype position, QTextCursor::MoveMode mode)
{
    if (edit_)
        position = edit_->snapped(position);
    position_ = position;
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

// --- Assistive technology ----------------------------------------------------------------

// The list for screen readers: its text with one character per byte (a CR LF reads as a
// line break), the caret and the selection, and editing where the list may be changed.
class ListEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit ListEditAccessible(ListEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface && !edit()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !edit()->isReadOnly();
        state.readOnly = edit()->isReadOnly();
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return textcodec::decode(edit()->bytes());
        return QAccessibleWidget::text(kind);
    }

    // Text.
    void selection(int index, int* start, int* end) const override
    {
        const ListEdit::Cursor cursor = edit()->textCursor();
        *start = *end = 0;
        if (index == 0 && cursor.hasSelection()) {
            *start = static_cast<int>(cursor.selectionStart());
            *end = static_cast<int>(cursor.selectionEnd());
        }
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        ListEdit::Cursor cursor = edit()->textCursor();
        cursor.clearSelection();
        edit()->setTextCursor(cursor);
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        ListEdit::Cursor cursor = edit()->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        edit()->setTextCursor(cursor);
    }
    int cursorPosition() const override
    {
        return static_cast<int>(edit()->textCursor().position());
    }
    void setCursorPosition(int position) override
    {
        ListEdit::Cursor cursor = edit()->textCursor();
        cursor.setPosition(position);
        edit()->setTextCursor(cursor);
        edit()->ensureCursorVisible();
    }
    QString text(int start, int end) const override
    {
        const std::string_view bytes = edit()->bytes();
        start = std::clamp(start, 0, characterCount());
        end = std::clamp(end, start, characterCount());
        return textcodec::decode(
            bytes.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    }
    int characterCount() const override
    {
        return static_cast<int>(std::min<size_t>(edit()->bytes().size(), INT_MAX));
    }
    QRect characterRect(int offset) const override
    {
        const QRect local = edit()->characterRect(offset);
        if (local.isEmpty())
            return {};
        return QRect(edit()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return static_cast<int>(edit()->positionAt(edit()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

    // Editing: what comes in is folded as typed text is.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        setSelection(0, start, end);
        edit()->replaceSelection(text);
    }

private:
    ListEdit* edit() const { return static_cast<ListEdit*>(widget()); }
};

static QAccessibleInterface* accessibleListEdit(const QString& className, QObject* object)
{
    if (className == QLatin1String("ListEdit") && object && object->isWidgetType())
        return new ListEditAccessible(static_cast<ListEdit*>(object));
    return nullptr;
}

// --- The control -------------------------------------------------------------------------

ListEdit::ListEdit(QWidget* parent) : QAbstractScrollArea(parent)
{
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleListEdit);
        return true;
    }();
    Q_UNUSED(accessible);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    updateScrollRange();
}

ListEdit::~ListEdit() = default;

std::string ListEdit::text() const
{
    return bytes_;
}

void ListEdit::setText(std::string_view bytes)
{
    bytes_.clear();
    bytes_.shrink_to_fit();
    starts_.assign(1, 0);
    starts_.shrink_to_fit();
    anchor_ = caret_ = 0;
    topLine_ = 0;
    replace(0, 0, bytes, Record::None);
    programChanged();
    verticalScrollBar()->setValue(0);
}

QString ListEdit::displayText() const
{
    return shownOf(bytes_);
}

int ListEdit::rowsOfLine(qsizetype line) const
{
    if (line < 0 || line >= lineCount())
        return 0;
    return layoutOf(line)->lineCount();
}

QColor ListEdit::color() const
{
    return palette().color(QPalette::Base);
}

void ListEdit::setColor(const QColor& color)
{
    if (color == this->color())
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

void ListEdit::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

void ListEdit::setTextCursor(const Cursor& cursor)
{
    anchor_ = snapped(cursor.anchor());
    caret_ = snapped(cursor.position());
    wantedX_ = -1;
    updateScrollRange();
    restartBlink();
    viewport()->update();
}

void ListEdit::replaceSelection(const QString& text)
{
    if (readOnly_)
        return;
    if (text.isEmpty())
        removeSelection();
    else
        insertTyped(text);
    changed();
}

QRect ListEdit::characterRect(qsizetype position) const
{
    position = snapped(position);
    const qsizetype line = lineOf(position);
    if (line < topLine_)
        return {};
    int y = kMargin;
    for (qsizetype l = topLine_; l < line; ++l) {
        if (y > viewport()->height())
            return {};
        y += rowsOfLine(l) * rowHeight();
    }
    const auto layout = layoutOf(line);
    const int column = static_cast<int>(position - lineStart(line));
    const QTextLine row = layout->lineForTextPosition(column);
    const qreal x = row.cursorToX(column);
    const qreal next =
        column < row.textStart() + row.textLength() ? row.cursorToX(column + 1) : x + 1;
    return QRect(kMargin + static_cast<int>(x), y + row.lineNumber() * rowHeight(),
                 std::max(1, static_cast<int>(next - x)), rowHeight());
}

void ListEdit::clear()
{
    setText({});
}

void ListEdit::selectAll()
{
    anchor_ = 0;
    caret_ = size();
    restartBlink();
    viewport()->update();
}

// --- Lines and positions -----------------------------------------------------------------

qsizetype ListEdit::lineOf(qsizetype position) const
{
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<qsizetype>(it - starts_.begin()) - 1;
}

qsizetype ListEdit::lineEnd(qsizetype line) const
{
    if (line + 1 >= lineCount())
        return size();
    const qsizetype next = lineStart(line + 1);
    const bool crLf = next >= 2 && bytes_[static_cast<size_t>(next - 1)] == '\n' &&
                      bytes_[static_cast<size_t>(next - 2)] == '\r';
    return next - (crLf ? 2 : 1);
}

bool ListEdit::breakEndsAt(qsizetype position) const
{
    if (position <= 0)
        return false;
    const char before = bytes_[static_cast<size_t>(position - 1)];
    if (before == '\n')
        return true;
    return before == '\r' && (position == size() || bytes_[static_cast<size_t>(position)] != '\n');
}

qsizetype ListEdit::snapped(qsizetype position) const
{
    position = std::clamp<qsizetype>(position, 0, size());
    if (position > 0 && position < size() && bytes_[static_cast<size_t>(position - 1)] == '\r' &&
        bytes_[static_cast<size_t>(position)] == '\n')
        --position;
    return position;
}

qsizetype ListEdit::nextPosition(qsizetype position) const
{
    if (position >= size())
        return size();
    const qsizetype line = lineOf(position);
    if (position == lineEnd(line) && line + 1 < lineCount())
        return lineStart(line + 1);
    return position + 1;
}

qsizetype ListEdit::previousPosition(qsizetype position) const
{
    if (position <= 0)
        return 0;
    const qsizetype line = lineOf(position);
    if (position == lineStart(line) && line > 0)
        return lineEnd(line - 1);
    return position - 1;
}

// --- Changes -----------------------------------------------------------------------------

// Every change of the bytes comes here. The line starts before the change and after it stay
// (shifted); only the breaks that can end within the changed stretch, or right after it,
// are found anew, since a CR and an LF that come to stand side by side become one break.
void ListEdit::replace(qsizetype position, qsizetype length, std::string_view inserted,
                       Record record)
{
    const qsizetype added = static_cast<qsizetype>(inserted.size());
    if (record != Record::None) {
        Step step;
        step.position = position;
        step.removed = bytes_.substr(static_cast<size_t>(position), static_cast<size_t>(length));
        step.inserted = inserted;
        step.anchorBefore = anchor_;
        step.caretBefore = caret_;
        step.typing = record == Record::Typing;
        const bool joins =
            step.typing && length == 0 && !undo_.empty() && undo_.back().typing &&
            undo_.back().position + static_cast<qsizetype>(undo_.back().inserted.size()) ==
                position &&
            inserted != "\r\n";
        if (joins)
            undo_.back().inserted.append(inserted);
        else
            undo_.push_back(std::move(step));
        redo_.clear();
    }

    const qsizetype oldEnd = position + length;
    if (length == 0 && position == size()) {
        // Added at the end, as the program adds lines: only new starts can follow.
        bytes_.append(inserted);
        if (position > 0 && starts_.back() == position && !breakEndsAt(position))
            starts_.pop_back();
        for (qsizetype s = position + 1; s <= size(); ++s) {
            const char c = bytes_[static_cast<size_t>(s - 1)];
            if ((c == '\r' || c == '\n') && breakEndsAt(s))
                starts_.push_back(s);
        }
        return;
    }
    bytes_.replace(static_cast<size_t>(position), static_cast<size_t>(length), inserted);

    // Starts in [position, oldEnd + 1] are found anew; the later ones move by the difference.
    const auto first = std::lower_bound(starts_.begin() + 1, starts_.end(), position);
    const auto last = std::upper_bound(first, starts_.end(), oldEnd + 1);
    const qsizetype delta = added - length;
    if (delta != 0)
        for (auto it = last; it != starts_.end(); ++it)
            *it += delta;
    std::vector<qsizetype> found;
    const qsizetype scanEnd = std::min(position + added + 1, size());
    for (qsizetype s = std::max<qsizetype>(position, 1); s <= scanEnd; ++s) {
        const char c = bytes_[static_cast<size_t>(s - 1)];
        if ((c == '\r' || c == '\n') && breakEndsAt(s))
            found.push_back(s);
    }
    const auto firstIndex = first - starts_.begin();
    const auto lastIndex = last - starts_.begin();
    const auto common =
        std::min<std::ptrdiff_t>(lastIndex - firstIndex, static_cast<std::ptrdiff_t>(found.size()));
    std::copy_n(found.begin(), common, starts_.begin() + firstIndex);
    if (static_cast<std::ptrdiff_t>(found.size()) > common)
        starts_.insert(starts_.begin() + firstIndex + common, found.begin() + common, found.end());
    else
        starts_.erase(starts_.begin() + firstIndex + common, starts_.begin() + lastIndex);

    // The caret and the anchor follow the bytes they stood by.
    const auto follow = [&](qsizetype& p) {
        if (p > oldEnd || (p == oldEnd && length > 0))
            p += delta;
        else if (p > position)
            p = position;
    };
    follow(anchor_);
    follow(caret_);
    if (topLine_ >= lineCount())
        topLine_ = lineCount() - 1;
}

// After a change by the program: nothing to undo, and the view follows at the next turn of
// the event loop, so that many added lines cost one update.
void ListEdit::programChanged()
{
    undo_.clear();
    redo_.clear();
    anchor_ = snapped(anchor_);
    caret_ = snapped(caret_);
    rangeStale_ = true;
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
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(caret_));
        QAccessible::updateAccessibility(&moved);
    }
    wantedX_ = -1;
    updateScrollRange();
    ensureCursorVisible();
    restartBlink();
    viewport()->update();
}

void ListEdit::removeSelection()
{
    if (anchor_ == caret_)
        return;
    const qsizetype start = std::min(anchor_, caret_);
    replace(start, std::abs(caret_ - anchor_), {}, Record::Step);
    anchor_ = caret_ = start;
}

void ListEdit::insertTyped(const QString& text)
{
    if (readOnly_)
        return;
    // The text takes the selection's place in one step, as one undo gives it back.
    const std::string bytes = bytesOfTyped(text);
    const qsizetype at = std::min(anchor_, caret_);
    const qsizetype length = std::abs(caret_ - anchor_);
    const bool typed = length == 0 && bytes.size() == 1;
    replace(at, length, bytes, typed ? Record::Typing : Record::Step);
    anchor_ = caret_ = at + static_cast<qsizetype>(bytes.size());
    changed();
}

void ListEdit::deleteBackward(QTextCursor::MoveOperation unit)
{
    if (readOnly_)
        return;
    if (anchor_ == caret_) {
        const qsizetype from = unit == QTextCursor::PreviousWord ? wordBoundary(caret_, false)
                                                                 : previousPosition(caret_);
        anchor_ = from;
    }
    removeSelection();
    changed();
}

void ListEdit::deleteForward(QTextCursor::MoveOperation unit)
{
    if (readOnly_)
        return;
    if (anchor_ == caret_) {
        const qsizetype to =
            unit == QTextCursor::NextWord ? wordBoundary(caret_, true) : nextPosition(caret_);
        anchor_ = to;
    }
    removeSelection();
    changed();
}

void ListEdit::undo()
{
    if (undo_.empty())
        return;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    replace(step.position, static_cast<qsizetype>(step.inserted.size()), step.removed,
            Record::None);
    anchor_ = step.anchorBefore;
    caret_ = step.caretBefore;
    step.typing = false;
    redo_.push_back(std::move(step));
    changed();
}

void ListEdit::redo()
{
    if (redo_.empty())
        return;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    replace(step.position, static_cast<qsizetype>(step.removed.size()), step.inserted,
            Record::None);
    anchor_ = caret_ = step.position + static_cast<qsizetype>(step.inserted.size());
    undo_.push_back(std::move(step));
    changed();
}

void ListEdit::copy()
{
    if (anchor_ == caret_)
        return;
    QApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void ListEdit::cut()
{
    if (readOnly_ || anchor_ == caret_)
        return;
    copy();
    removeSelection();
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
    if (readOnly_ || !source || !source->hasText())
        return;
    // Inserted as plain text, so that every line break pasted stays one, a final one too.
    insertTyped(source->text());
}

QMimeData* ListEdit::createMimeDataFromSelection() const
{
    QString selected = textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    auto* data = new QMimeData;
    data->setText(selected);
    return data;
}

// --- Caret movement ----------------------------------------------------------------------

void ListEdit::moveCaret(qsizetype position, bool keepAnchor, bool keepColumn)
{
    caret_ = snapped(position);
    if (!keepAnchor)
        anchor_ = caret_;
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
    if (forward && position >= end)
        return nextPosition(position);
    if (!forward && position <= start)
        return previousPosition(position);
    const auto layout = layoutOf(line);
    const int column = static_cast<int>(position - start);
    const int moved = forward ? layout->nextCursorPosition(column, QTextLayout::SkipWords)
                              : layout->previousCursorPosition(column, QTextLayout::SkipWords);
    return start + moved;
}

// The position |rows| screen rows up or down, at the column the caret is kept in.
qsizetype ListEdit::verticalMove(qsizetype position, int rows) const
{
    qsizetype line = lineOf(position);
    auto layout = layoutOf(line);
    const int column = static_cast<int>(position - lineStart(line));
    int row = layout->lineForTextPosition(column).lineNumber();
    const qreal x =
        wantedX_ >= 0 ? wantedX_ : layout->lineForTextPosition(column).cursorToX(column);
    for (int step = 0; step < std::abs(rows); ++step) {
        if (rows < 0) {
            if (row > 0) {
                --row;
            } else if (line > 0) {
                --line;
                layout = layoutOf(line);
                row = layout->lineCount() - 1;
            } else {
                return 0;
            }
        } else {
            if (row + 1 < layout->lineCount()) {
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
    const QTextLine target = layout->lineAt(row);
    int at = target.xToCursor(x);
    // A column past a wrapped row's end stands before the row's last character.
    if (row + 1 < layout->lineCount() && at >= target.textStart() + target.textLength())
        at = target.textStart() + target.textLength() - 1;
    return lineStart(line) + std::max(at, 0);
}

qsizetype ListEdit::visualLineEdge(qsizetype position, bool end) const
{
    const qsizetype line = lineOf(position);
    const auto layout = layoutOf(line);
    const int column = static_cast<int>(position - lineStart(line));
    const QTextLine row = layout->lineForTextPosition(column);
    if (!end)
        return lineStart(line) + row.textStart();
    int at = row.textStart() + row.textLength();
    // The end of a wrapped row is the start of the next; stay before its trailing blank.
    if (row.lineNumber() + 1 < layout->lineCount() && at > row.textStart())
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
    const qsizetype p = caret_;
    qsizetype to = -1;
    bool keep = false;
    bool keepColumn = false;
    const int page = std::max(1, visibleHeight() / rowHeight() - 1);

    const auto pick = [&](QKeySequence::StandardKey move, QKeySequence::StandardKey select) {
        if (is(move))
            return 1;
        if (is(select)) {
            keep = true;
            return 1;
        }
        return 0;
    };
    if (pick(QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar))
        to = (!keep && anchor_ != caret_) ? std::max(anchor_, caret_) : nextPosition(p);
    else if (pick(QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar))
        to = (!keep && anchor_ != caret_) ? std::min(anchor_, caret_) : previousPosition(p);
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
    if (to < 0)
        return false;
    // A page up or down scrolls the view by the same page.
    if (is(QKeySequence::MoveToNextPage) || is(QKeySequence::SelectNextPage))
        setTopLine(std::min<qsizetype>(topLine_ + page, verticalScrollBar()->maximum()));
    else if (is(QKeySequence::MoveToPreviousPage) || is(QKeySequence::SelectPreviousPage))
        setTopLine(topLine_ - page);
    if (keepColumn && wantedX_ < 0) {
        const qsizetype line = lineOf(p);
        const auto layout = layoutOf(line);
        const int column = static_cast<int>(p - lineStart(line));
        wantedX_ = static_cast<int>(layout->lineForTextPosition(column).cursorToX(column));
    }
    moveCaret(to, keep, keepColumn);
    return true;
}

// --- Keys and input methods --------------------------------------------------------------

bool ListEdit::event(QEvent* event)
{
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
        insertTyped(QString(QChar::ParagraphSeparator));
    } else {
        // Tab moves on to the next control, as in the rest of the window; it is never typed.
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
            event->ignore();
            return;
        }
        const QString text = event->text();
        const bool control =
            event->modifiers() & Qt::ControlModifier && !(event->modifiers() & Qt::AltModifier);
        if (text.isEmpty() || control || !(text.at(0).isPrint() || text.at(0).isHighSurrogate())) {
            event->ignore();
            return;
        }
        insertTyped(text);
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
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            const qsizetype start = snapped(caret_ + event->replacementStart());
            const qsizetype end = snapped(start + event->replacementLength());
            anchor_ = start;
            caret_ = end;
        }
        if (event->commitString().isEmpty())
            removeSelection();
        else
            insertTyped(event->commitString());
    }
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
    const qsizetype line = lineOf(caret_);
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_;
    case Qt::ImCursorRectangle:
        return QRectF(caretRect().translated(viewport()->pos()));
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(caret_ - lineStart(line));
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(anchor_, lineStart(line), lineEnd(line)) -
                                lineStart(line));
    case Qt::ImSurroundingText:
        return textcodec::decode(
            std::string_view(bytes_).substr(static_cast<size_t>(lineStart(line)),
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
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const qsizetype at = positionAt(event->position().toPoint());
    const qsizetype start = std::min(anchor_, caret_);
    const qsizetype end = std::max(anchor_, caret_);
    if (start != end && at >= start && at < end && !(event->modifiers() & Qt::ShiftModifier)) {
        // Perhaps the start of a drag of the selected text.
        mayDrag_ = true;
        pressPoint_ = event->position().toPoint();
        return;
    }
    selecting_ = true;
    moveCaret(at, event->modifiers() & Qt::ShiftModifier);
}

void ListEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (mayDrag_ && (event->buttons() & Qt::LeftButton)) {
        if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
            mayDrag_ = false;
            startDrag();
        }
        return;
    }
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return;
    autoScroll(point);
    caret_ = positionAt(point);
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
    if (anchor_ != caret_ && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(
            textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')),
            QClipboard::Selection);
}

void ListEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype at = positionAt(event->position().toPoint());
    const qsizetype line = lineOf(at);
    const qsizetype start = lineStart(line);
    const QString shown = textcodec::decode(std::string_view(bytes_).substr(
        static_cast<size_t>(start), static_cast<size_t>(lineEnd(line) - start)));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, shown);
    words.setPosition(static_cast<qsizetype>(at - start));
    qsizetype from = at - start;
    qsizetype to = at - start;
    if (!words.isAtBoundary() || (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        if (!words.isAtBoundary())
            from = words.toPreviousBoundary();
        words.setPosition(at - start);
        to = words.toNextBoundary();
        if (to < 0)
            to = shown.size();
        if (from < 0)
            from = 0;
    }
    anchor_ = start + from;
    caret_ = start + to;
    selecting_ = false;
    restartBlink();
    viewport()->update();
}

void ListEdit::autoScroll(const QPoint& point)
{
    scrollPoint_ = point;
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
        viewport()->update(caretRect().adjusted(-2, -2, 2, 2));
    } else if (event->timerId() == scrollTimer_.timerId()) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + (scrollPoint_.y() < 0 ? -1 : 1));
        caret_ = positionAt(scrollPoint_);
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void ListEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const bool selected = anchor_ != caret_;
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled,
                         void (ListEdit::*slot)()) {
        QAction* action = menu.addAction(text, this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add(QString::fromUtf8(msg::kMenuUndo), QKeySequence::Undo, !readOnly_ && isUndoAvailable(),
        &ListEdit::undo);
    add(QString::fromUtf8(msg::kMenuRedo), QKeySequence::Redo, !readOnly_ && isRedoAvailable(),
        &ListEdit::redo);
    menu.addSeparator();
    add(QString::fromUtf8(msg::kMenuCut), QKeySequence::Cut, !readOnly_ && selected,
        &ListEdit::cut);
    add(QString::fromUtf8(msg::kMenuCopy), QKeySequence::Copy, selected, &ListEdit::copy);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    add(QString::fromUtf8(msg::kMenuPaste), QKeySequence::Paste,
        !readOnly_ && clip && canInsertFromMimeData(clip), &ListEdit::paste);
    menu.addSeparator();
    add(QString::fromUtf8(msg::kMenuSelectAll), QKeySequence::SelectAll, size() > 0,
        &ListEdit::selectAll);
    menu.exec(event->globalPos());
}

// --- Drag and drop -----------------------------------------------------------------------

void ListEdit::startDrag()
{
    auto* drag = new QDrag(this);
    drag->setMimeData(createMimeDataFromSelection());
    const qsizetype start = std::min(anchor_, caret_);
    const qsizetype length = std::abs(caret_ - anchor_);
    const Qt::DropActions actions = readOnly_ ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
    const std::string dragged =
        bytes_.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    if (drag->exec(actions, Qt::MoveAction) == Qt::MoveAction && drag->target() &&
        drag->target() != viewport() && drag->target() != this && !readOnly_ &&
        std::string_view(bytes_).substr(static_cast<size_t>(start), dragged.size()) == dragged) {
        // Moved to another control: the text leaves this one.
        anchor_ = start;
        caret_ = start + length;
        removeSelection();
        changed();
    }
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
    const bool intoOwnSelection = (event->source() == this || event->source() == viewport()) &&
                                  at > std::min(anchor_, caret_) && at < std::max(anchor_, caret_);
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
    const bool own = event->source() == this || event->source() == viewport();
    const qsizetype start = std::min(anchor_, caret_);
    const qsizetype end = std::max(anchor_, caret_);
    if (own && at > start && at < end) {
        event->ignore();
        return;
    }
    if (own && event->dropAction() == Qt::MoveAction && start != end) {
        // A move within the list: the text leaves its old place first.
        replace(start, end - start, {}, Record::Step);
        if (at >= end)
            at -= end - start;
    }
    anchor_ = caret_ = at;
    insertFromMimeData(event->mimeData());
    const qsizetype inserted = caret_;
    anchor_ = at;
    caret_ = inserted;
    event->acceptProposedAction();
    changed();
}

// --- Layout, scrolling and painting ------------------------------------------------------

int ListEdit::textWidth() const
{
    return std::max(1, viewport()->width() - 2 * kMargin);
}

int ListEdit::rowHeight() const
{
    return std::max(1, fontMetrics().height());
}

int ListEdit::visibleHeight() const
{
    return std::max(1, viewport()->height() - kMargin);
}

std::unique_ptr<QTextLayout> ListEdit::layoutOf(qsizetype line, bool withPreedit) const
{
    const qsizetype start = lineStart(line);
    const QString shown = textcodec::decode(std::string_view(bytes_).substr(
        static_cast<size_t>(start), static_cast<size_t>(lineEnd(line) - start)));
    auto layout = std::make_unique<QTextLayout>(shown, font(), viewport());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (withPreedit && !preedit_.isEmpty() && lineOf(caret_) == line)
        layout->setPreeditArea(static_cast<int>(caret_ - start), preedit_);
    layout->beginLayout();
    int row = 0;
    for (QTextLine textLine = layout->createLine(); textLine.isValid();
         textLine = layout->createLine()) {
        textLine.setLineWidth(textWidth());
        textLine.setPosition(QPointF(0, row * rowHeight()));
        ++row;
    }
    layout->endLayout();
    return layout;
}

void ListEdit::setTopLine(qsizetype line)
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    if (line > verticalScrollBar()->maximum())
        verticalScrollBar()->setMaximum(static_cast<int>(line));
    verticalScrollBar()->setValue(static_cast<int>(line));
    topLine_ = line;
}

// The scroll bar counts lines: its largest value is the first line of the last full page.
void ListEdit::updateScrollRange()
{
    rangeStale_ = false;
    int room = visibleHeight();
    qsizetype first = lineCount();
    while (first > 0) {
        const int height = rowsOfLine(first - 1) * rowHeight();
        if (height > room)
            break;
        room -= height;
        --first;
    }
    const qsizetype maximum = std::min(first, lineCount() - 1);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, visibleHeight() / rowHeight()));
    bar->setRange(0, static_cast<int>(std::min<qsizetype>(maximum, INT_MAX)));
    topLine_ = bar->value();
}

void ListEdit::ensureCursorVisible()
{
    if (rangeStale_)
        updateScrollRange();
    const qsizetype line = lineOf(caret_);
    if (line < topLine_) {
        setTopLine(line);
        return;
    }
    const auto layout = layoutOf(line);
    const int row =
        layout->lineForTextPosition(static_cast<int>(caret_ - lineStart(line))).lineNumber();
    const int room = visibleHeight();
    // Is the caret's row already on the page?
    int y = 0;
    for (qsizetype l = topLine_; l < line && y <= room; ++l)
        y += rowsOfLine(l) * rowHeight();
    if (y + (row + 1) * rowHeight() <= room)
        return;
    // Otherwise the caret's line ends the page, as far as it fits.
    int used = (row + 1) * rowHeight();
    qsizetype top = line;
    while (top > 0) {
        const int height = rowsOfLine(top - 1) * rowHeight();
        if (used + height > room)
            break;
        used += height;
        --top;
    }
    setTopLine(top);
}

void ListEdit::scrollContentsBy(int, int)
{
    topLine_ = verticalScrollBar()->value();
    viewport()->update();
}

void ListEdit::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void ListEdit::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateScrollRange();
}

qsizetype ListEdit::positionAt(const QPoint& point) const
{
    int y = kMargin;
    qsizetype line = topLine_;
    for (; line < lineCount(); ++line) {
        const auto layout = layoutOf(line);
        const int height = layout->lineCount() * rowHeight();
        if (point.y() < y + height || line + 1 == lineCount()) {
            const int row = std::clamp((point.y() - y) / rowHeight(), 0, layout->lineCount() - 1);
            const QTextLine textLine = layout->lineAt(row);
            int at = textLine.xToCursor(point.x() - kMargin);
            if (row + 1 < layout->lineCount() && at >= textLine.textStart() + textLine.textLength())
                at = textLine.textStart() + textLine.textLength() - 1;
            return lineStart(line) + std::max(at, 0);
        }
        y += height;
    }
    return size();
}

QRect ListEdit::caretRect() const
{
    const QRect character = characterRect(caret_);
    return character.isEmpty() ? character : QRect(character.topLeft(), QSize(1, rowHeight()));
}

void ListEdit::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.setPen(pal.color(QPalette::Text));
    const qsizetype selStart = std::min(anchor_, caret_);
    const qsizetype selEnd = std::max(anchor_, caret_);
    QTextCharFormat selected;
    selected.setBackground(pal.brush(QPalette::Highlight));
    selected.setForeground(pal.brush(QPalette::HighlightedText));

    int y = kMargin;
    const int bottom = event->rect().bottom();
    const qsizetype caretLine = lineOf(caret_);
    for (qsizetype line = topLine_; line < lineCount() && y <= bottom; ++line) {
        const auto layout = layoutOf(line, true);
        const int height = layout->lineCount() * rowHeight();
        if (y + height < event->rect().top()) {
            y += height;
            continue;
        }
        const qsizetype start = lineStart(line);
        const qsizetype end = lineEnd(line);
        QList<QTextLayout::FormatRange> ranges;
        if (selStart < selEnd && selStart <= end && selEnd > start) {
            const qsizetype from = std::max(selStart, start);
            const qsizetype to = std::min(selEnd, end);
            if (to > from)
                ranges.append(
                    {static_cast<int>(from - start), static_cast<int>(to - from), selected});
        }
        const QPointF origin(kMargin, y);
        layout->draw(&painter, origin, ranges);
        // A selected line break shows as a narrow selected box after the line.
        if (selStart <= end && selEnd > end && line + 1 < lineCount()) {
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            const qreal x = kMargin + last.naturalTextWidth();
            painter.fillRect(
                QRectF(x, y + last.y(), fontMetrics().horizontalAdvance(u' '), rowHeight()),
                pal.brush(QPalette::Highlight));
        }
        if (line == caretLine && caretOn_ && hasFocus()) {
            int column = static_cast<int>(caret_ - start);
            if (!preedit_.isEmpty())
                column += preeditCaret_;
            layout->drawCursor(&painter, origin, column, 1);
        }
        if (dropCaret_ >= start && dropCaret_ <= end && lineOf(dropCaret_) == line)
            layout->drawCursor(&painter, origin, static_cast<int>(dropCaret_ - start), 2);
        y += height;
    }
}
