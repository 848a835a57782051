// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListEditAccessible.h"

#include "controls/ListEdit.h"
#include "controls/TextCodec.h"

#include <QAccessible>
#include <algorithm>
#include <climits>

namespace {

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
    static const bool installed = [] {
        QAccessible::installFactory(accessibleListEdit);
        return true;
    }();
    Q_UNUSED(installed);
}

QString ListEditAccessible::textOf(std::string_view bytes)
{
    QString shown = textcodec::decode(bytes);
    qsizetype out = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < shown.size() && shown[i + 1] == QLatin1Char('\n'))
                ++i;
            shown[out++] = QLatin1Char('\n');
        } else {
            shown[out++] = c;
        }
    }
    shown.truncate(out);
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
    start = std::clamp(start, 0, characterCount());
    end = std::clamp(end, start, characterCount());
    const auto from = text.positionOfCharacter(start);
    const auto to = text.positionOfCharacter(end);
    return textOf(
        std::string_view(text.bytes()).substr(size_t(from), static_cast<size_t>(to - from)));
}

int ListEditAccessible::characterCount() const
{
    return edit()->characterOffset(edit()->size());
}

QRect ListEditAccessible::characterRect(int offset) const
{
    const QRect local = edit()->characterRect(edit()->text_.positionOfCharacter(offset));
    if (local.isEmpty())
        return {};
    return QRect(edit()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int ListEditAccessible::offsetAtPoint(const QPoint& point) const
{
    return edit()->characterOffset(edit()->positionAt(edit()->viewport()->mapFromGlobal(point)));
}

void ListEditAccessible::scrollToSubstring(int start, int)
{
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
    setSelection(0, start, end);
    edit()->replaceSelection(text);
}
