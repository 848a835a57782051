// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ListText.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QBasicTimer>
#include <QString>
#include <QTextCursor>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class ListEditLayout;
class QDrag;
class QMimeData;

// A multi-line text whose truth is a Windows-1252 byte string with CR LF line breaks: the
// student list and the instructions panel. Text the program puts in is shown decoded and
// comes back byte for byte, whatever bytes it holds; the user's edits change exactly the
// bytes of what was edited (Enter gives CR LF; wrapping on screen adds nothing). Characters
// Windows-1252 cannot hold are folded as they are typed, pasted or dropped (textcodec::fold),
// so the list always shows what text() gives.
//
// The control keeps the bytes itself and lays out only the lines it shows, so a list of a
// million lines costs little more than its bytes and every edit stays quick. Positions count
// bytes; a CR LF pair is one line break and the caret never stands inside it. A CR or LF on
// its own is a line break too.
class ListEdit : public QAbstractScrollArea {
    Q_OBJECT

public:
    // The lines of the text, as the program adds them.
    class Lines {
    public:
        explicit Lines(ListEdit& edit) : edit_(edit) {}
        // The text becomes empty.
        void clear();
        // After an empty text or one ending in CR LF: the line and CR LF; after a text
        // ending without a line break: CR LF and the line. The line's bytes go in unchanged.
        void add(std::string_view line);

    private:
        ListEdit& edit_;
    };

    // A caret with an optional selection, as a value: read it with textCursor(), change it,
    // put it back with setTextCursor(). Positions count bytes.
    class Cursor {
    public:
        Cursor() = default;

        qsizetype position() const { return position_; }
        qsizetype anchor() const { return anchor_; }
        bool hasSelection() const { return anchor_ != position_; }
        qsizetype selectionStart() const { return std::min(anchor_, position_); }
        qsizetype selectionEnd() const { return std::max(anchor_, position_); }
        // The selected text as shown, a line break as U+2029.
        QString selectedText() const;
        void clearSelection() { anchor_ = position_; }

        void setPosition(qsizetype position, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
        // Start, End, StartOfBlock/Line, EndOfBlock/Line, PreviousBlock, NextBlock, Left,
        // Right, PreviousCharacter and NextCharacter; false for any other or when the caret
        // cannot move.
        bool movePosition(QTextCursor::MoveOperation operation,
                          QTextCursor::MoveMode mode = QTextCursor::MoveAnchor, int n = 1);

    private:
        friend class ListEdit;
        Cursor(const ListEdit* edit, qsizetype anchor, qsizetype position)
            : edit_(edit), anchor_(anchor), position_(position)
        {
        }
        const ListEdit* edit_ = nullptr;
        qsizetype anchor_ = 0;
        qsizetype position_ = 0;
    };

    explicit ListEdit(QWidget* parent = nullptr);
    ~ListEdit() override;

    Lines& lines() { return lines_; }

    // The whole text as bytes.
    std::string text() const;
    // The same bytes without a copy; valid until the next change.
    std::string_view bytes() const { return text_.bytes(); }
    // A new text; nothing to undo.
    void setText(std::string_view bytes);

    // The number of lines: one more than the number of line breaks.
    qsizetype lineCount() const { return text_.lineCount(); }
    // The text as shown: every byte decoded, every line break as U+2029.
    QString displayText() const;
    // How many rows of the screen the line takes at the current width.
    int rowsOfLine(qsizetype line) const;

    // The background colour.
    QColor color() const;
    void setColor(const QColor& color);

    // A read-only text can still be selected with the mouse and keys, and shows its caret.
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    Cursor textCursor() const { return Cursor(this, text_.anchor(), text_.caret()); }
    void setTextCursor(const Cursor& cursor);
    // Scrolls so that the caret is in view.
    void ensureCursorVisible();

    // Puts text in place of the selection, folded as typed text is (nothing in a read-only
    // list); an empty text removes the selection.
    void replaceSelection(const QString& text);
    // Where the character at this position is drawn in the viewport; empty when out of view.
    QRect characterRect(qsizetype position) const;

    // Edits, caret moves and selections are told to assistive technology while it is active.
    // A listener set here hears them instead, whether it is active or not (for tests).
    using Listener = void (*)(QAccessibleEvent* event);
    static void setAccessibilityListener(Listener listener) { listener_ = listener; }

    // A drag of the selected text runs QDrag::exec; a runner set here plays the drag instead
    // (for tests): it gets the drag with its data and the actions allowed, sends the drop
    // events itself, and returns the action the drop took.
    using DragRunner = Qt::DropAction (*)(QDrag* drag, Qt::DropActions actions);
    static void setDragRunner(DragRunner runner) { dragRunner_ = runner; }

    bool isUndoAvailable() const { return text_.canUndo(); }
    bool isRedoAvailable() const { return text_.canRedo(); }

public slots:
    void clear();
    void selectAll();
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Only plain text goes in, folded as typed text is; a drag that carries file addresses
    // is left to the window, which imports the file.
    virtual bool canInsertFromMimeData(const QMimeData* source) const;
    virtual void insertFromMimeData(const QMimeData* source);
    // The selected characters as they are: a copied marker stays a no-break space.
    virtual QMimeData* createMimeDataFromSelection() const;

private:
    // Shows the edits an undo or a redo made: announced, laid out again, the list changed.
    void showHistoryStep(const std::vector<core::ListText::Edit>& edits);
    friend class ListEditAccessible;

    // Lines.
    qsizetype lineOf(qsizetype position) const { return text_.lineOf(position); }
    qsizetype lineStart(qsizetype line) const { return text_.lineStart(line); }
    qsizetype lineEnd(qsizetype line) const { return text_.lineEnd(line); } // before the break
    qsizetype size() const { return text_.size(); }
    qsizetype snapped(qsizetype position) const { return text_.snapped(position); }
    qsizetype nextPosition(qsizetype position) const { return text_.nextPosition(position); }
    qsizetype previousPosition(qsizetype position) const
    {
        return text_.previousPosition(position);
    }
    qsizetype caret() const { return text_.caret(); }
    qsizetype anchor() const { return text_.anchor(); }
    // A position as assistive technology counts it: every line break one character.
    int characterOffset(qsizetype position) const;

    // Changes.
    void edit(qsizetype position, qsizetype length, const std::string& inserted,
              core::ListText::Kind kind);
    void insertTyped(const QString& text, core::ListText::Kind kind);
    void removeSelection(core::ListText::Kind kind);
    void deleteBackward(QTextCursor::MoveOperation unit);
    void deleteForward(QTextCursor::MoveOperation unit);
    void programChanged();
    void changed();
    // Tells assistive technology what an edit did.
    void announce(const core::ListText::Edit& edit);
    // Tells assistive technology where the caret and the selection went, once per move.
    void announceCaret();

    // Caret and selection.
    void moveCaret(qsizetype position, bool keepAnchor, bool keepColumn = false);
    qsizetype wordBoundary(qsizetype position, bool forward) const;
    qsizetype verticalMove(qsizetype position, int rows) const;
    qsizetype visualLineEdge(qsizetype position, bool end) const;
    bool navigate(QKeyEvent* event);
    void restartBlink();

    // Layout and view.
    // The line laid out at the current width; the layouts of lines without a change are kept.
    std::shared_ptr<ListEditLayout> layoutOf(qsizetype line, bool withPreedit = false) const;
    QString decodedLine(qsizetype line) const;
    void forgetLayouts() const { layouts_.clear(); }
    // After an edit: one within a line lays out only that line's rows from the edit on and
    // keeps the other layouts; any other forgets them all.
    void layoutsEdited(const core::ListText::Edit& edit);
    int textWidth() const;
    int rowHeight() const;
    int visibleHeight() const;
    qsizetype topLine() const { return topLine_; }
    // The view starts at this row of this line; the scroll bar follows.
    void setTop(qsizetype line, int row);
    // The row of the top line the view starts at, within the line as it is laid out now.
    int topRowShown() const;
    void updateScrollRange();
    // Screen rows: how many each line takes as far as it has been laid out (0: not yet, counted
    // as one), and their sum, which the scroll bar counts.
    int rowsCounted(qsizetype line) const { return std::max(1, rows_[static_cast<size_t>(line)]); }
    void measured(qsizetype line, int rows) const;
    void linesEdited(const core::ListText::Edit& edit);
    void resetRows();
    qsizetype rowsBefore(qsizetype line) const;
    qsizetype positionAt(const QPoint& point) const;
    QRect caretRect() const;
    void autoScroll(const QPoint& point);
    // The selection as a mouse drag extends it: by characters, or by the words or lines
    // a double or triple click started with.
    void selectTo(qsizetype position);
    // The word or the line (with its break) around a position.
    std::pair<qsizetype, qsizetype> wordAround(qsizetype position) const;
    std::pair<qsizetype, qsizetype> lineAround(qsizetype position) const;
    // A selection made with the keys or the mouse becomes the primary selection, where the
    // window system has one.
    void setPrimarySelection() const;
    void deleteSelected();
    void startDrag();
    // A drag of this list's own selection, this one or one that came back to it.
    bool ownDrag(const QDropEvent* event) const;

    Lines lines_{*this};
    static bool announcing() { return listener_ || QAccessible::isActive(); }
    static void send(QAccessibleEvent* event)
    {
        if (listener_)
            listener_(event);
        else
            QAccessible::updateAccessibility(event);
    }
    static inline Listener listener_ = nullptr;
    static inline DragRunner dragRunner_ = nullptr;

    core::ListText text_;
    mutable std::unordered_map<qsizetype, std::shared_ptr<ListEditLayout>> layouts_;
    qsizetype announcedCaret_ = -1;
    qsizetype announcedAnchor_ = -1;
    int wantedX_ = -1; // the column kept by up and down moves
    qsizetype topLine_ = 0;
    int topRow_ = 0;
    bool settingTop_ = false;
    mutable std::vector<int> rows_;
    mutable qsizetype totalRows_ = 0;
    // The rows before a line, as rowsBefore last counted them.
    struct RowsBefore {
        qsizetype line = 0;
        qsizetype rows = 0;
    };
    mutable RowsBefore before_;
    mutable bool rowsPosted_ = false;
    bool readOnly_ = false;
    bool caretOn_ = false;
    bool rangeStale_ = false;
    bool refreshPosted_ = false;
    QString preedit_;
    int preeditCaret_ = 0;
    QBasicTimer blink_;
    QBasicTimer scrollTimer_;
    QPoint scrollPoint_;
    bool selecting_ = false;
    enum class Unit { Character, Word, Line };
    Unit selectUnit_ = Unit::Character;
    qsizetype unitStart_ = 0; // the word or line the selection started with
    qsizetype unitEnd_ = 0;
    QBasicTimer tripleClick_;
    QPoint tripleClickPoint_;
    bool mayDrag_ = false;
    QPoint pressPoint_;
    qsizetype dropCaret_ = -1;
    bool dragging_ = false; // while a drag of this list's selection runs
};
