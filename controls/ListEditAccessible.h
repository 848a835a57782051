// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>
#include <QString>
#include <string_view>

class ListEdit;

// The list for screen readers: its text as shown, with each line break one character (a CR
// LF reads as one line break, offsets count characters), the caret and the selection, and
// editing where the list may be changed.
class ListEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit ListEditAccessible(ListEdit* edit);

    // Makes the lists known to assistive technology; once is enough.
    static void install();
    // Bytes as assistive technology reads them: decoded, each line break one "\n".
    static QString textOf(std::string_view bytes);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;

    // Text.
    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;

    // Editing: what comes in is folded as typed text is.
    void deleteText(int start, int end) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int start, int end, const QString& text) override;

private:
    ListEdit* edit() const;
};
