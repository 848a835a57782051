// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListEditAccessible.h"

#include "controls/ListEdit.h"
#include "core/Cp1252.h"

#include <QAccessible>
#include <algorithm>
#include <array>
#include <climits>

namespace {

// Qt calls this factory with each object's class name; returning null leaves the object to the
// other factories and to Qt's defaults.
QAccessibleInterface* accessibleListEdit(const QString& className, QObject* object)
{
    if (className == QLatin1String("ListEdit") && object && object->isWidgetType())
        return new ListEditAccessible(static_cast<ListEdit*>(object));
    return nullptr;
}

} // namespace

ListEditAccessible::ListEditAccessible(ListEdit* edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

void ListEditAccessible::install()
{
    // A function-local static is initialized only once, so repeated install() calls never register
    // the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleListEdit);
        return true;
    }();
    Q_UNUSED(installed);
}

QString ListEditAccessible::textOf(std::string_view bytes)
{
    // One pass over the bytes with the code page as a table; each CR LF (and a lone CR) becomes
    // one "\n". A whole list of a million lines is copied this way.
    static const std::array<char16_t, 256> codePage = [] {
        // Built once: each of the 256 byte values is mapped through core::cp1252ToUnicode, so the
        // loop below needs only a lookup per byte.
        std::array<char16_t, 256> table{};
        for (size_t b = 0; b < table.size(); ++b)
            table[b] = static_cast<char16_t>(core::cp1252ToUnicode(static_cast<unsigned char>(b)));
        return table;
    }();
    // The result can never be longer than the input, because each byte gives at most one UTF-16
    // unit and CR LF gives one. Example: "a\r\nb" is 4 bytes and gives 3 characters; truncate()
    // then drops the unused tail.
    QString shown(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(shown.data());
    char16_t* out = begin;
    const char* in = bytes.data();
    const char* const end = in + bytes.size();
    while (in < end) {
        const auto byte = static_cast<unsigned char>(*in++);
        if (byte == '\r') {
            if (in < end && *in == '\n')
                ++in;
            *out++ = u'\n';
        } else {
            *out++ = codePage[byte];
        }
    }
    shown.truncate(out - begin);
    return shown;
}

ListEdit* ListEditAccessible::edit() const
{
    return static_cast<ListEdit*>(widget());
}

void* ListEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    // The editing interface is offered only while the list may be changed, so a read-only list
    // exposes text and selection only.
    if (type == QAccessible::EditableTextInterface && !edit()->isReadOnly())
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ListEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !edit()->isReadOnly();
    state.readOnly = edit()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString ListEditAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return textOf(edit()->bytes());
    return QAccessibleWidget::text(kind);
}

void ListEditAccessible::selection(int index, int* start, int* end) const
{
    *start = *end = 0;
    // Selection ends are byte positions; characterOffset turns them into the character offsets
    // that textOf() produces, with CR LF counted as one.
    const core::ListText& text = edit()->text_;
    if (index == 0 && text.hasSelection()) {
        *start = edit()->characterOffset(text.selectionStart());
        *end = edit()->characterOffset(text.selectionEnd());
    }
}

int ListEditAccessible::selectionCount() const
{
    return edit()->text_.hasSelection() ? 1 : 0;
}

void ListEditAccessible::addSelection(int start, int end)
{
    setSelection(0, start, end);
}

void ListEditAccessible::removeSelection(int index)
{
    if (index != 0)
        return;
    ListEdit::Cursor cursor = edit()->textCursor();
    cursor.clearSelection();
    edit()->setTextCursor(cursor);
}

void ListEditAccessible::setSelection(int index, int start, int end)
{
    if (index != 0)
        return;
    const core::ListText& text = edit()->text_;
    ListEdit::Cursor cursor = edit()->textCursor();
    // The first setPosition places the anchor at start; the second, with KeepAnchor, extends the
    // selection to end. A start after end therefore selects backwards.
    cursor.setPosition(text.positionOfCharacter(start));
    cursor.setPosition(text.positionOfCharacter(end), QTextCursor::KeepAnchor);
    edit()->setTextCursor(cursor);
}

int ListEditAccessible::cursorPosition() const
{
    return edit()->characterOffset(edit()->caret());
}

void ListEditAccessible::setCursorPosition(int position)
{
    ListEdit::Cursor cursor = edit()->textCursor();
    cursor.setPosition(edit()->text_.positionOfCharacter(position));
    edit()->setTextCursor(cursor);
    edit()->ensureCursorVisible();
}

QString ListEditAccessible::text(int start, int end) const
{
    const core::ListText& text = edit()->text_;
    // Start is clamped to [0, count] and end to [start, count], so a reversed range reads as
    // empty. Example: start 5, end 2 gives end 5 and an empty string.
    start = std::clamp(start, 0, characterCount());
    end = std::clamp(end, start, characterCount());
    // Character offsets are turned back into byte positions, so the substring covers whole CR LF
    // pairs before textOf() folds them.
    const auto from = text.positionOfCharacter(start);
    const auto to = text.positionOfCharacter(end);
    return textOf(
        std::string_view(text.bytes()).substr(size_t(from), static_cast<size_t>(to - from)));
}

int ListEditAccessible::characterCount() const
{
    // The character count is the character offset of the end byte position, so each CR LF is
    // counted once.
    return edit()->characterOffset(edit()->size());
}

QRect ListEditAccessible::characterRect(int offset) const
{
    const QRect local = edit()->characterRect(edit()->text_.positionOfCharacter(offset));
    // An empty rectangle is returned as a null QRect rather than mapped to the screen.
    if (local.isEmpty())
        return {};
    // ListEdit gives the rectangle in viewport coordinates; assistive technology expects screen
    // coordinates.
    return QRect(edit()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int ListEditAccessible::offsetAtPoint(const QPoint& point) const
{
    // The point comes in screen coordinates and is mapped into the viewport before the position
    // lookup.
    return edit()->characterOffset(edit()->positionAt(edit()->viewport()->mapFromGlobal(point)));
}

void ListEditAccessible::scrollToSubstring(int start, int)
{
    // The end of the range is ignored: the caret moves to start, and setCursorPosition() scrolls
    // it into view.
    setCursorPosition(start);
}

QString ListEditAccessible::attributes(int offset, int* start, int* end) const
{
    *start = *end = offset;
    return {};
}

void ListEditAccessible::deleteText(int start, int end)
{
    replaceText(start, end, {});
}

void ListEditAccessible::insertText(int offset, const QString& text)
{
    replaceText(offset, offset, text);
}

void ListEditAccessible::replaceText(int start, int end, const QString& text)
{
    // All edits go through the selection, so deleteText() and insertText() share this path. The
    // selection and caret are left where the replacement puts them.
    setSelection(0, start, end);
    edit()->replaceSelection(text);
}
