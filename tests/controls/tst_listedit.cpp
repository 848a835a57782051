// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListEdit.h"
#include "controls/ListEditAccessible.h"
#include "controls/TextCodec.h"
#include "core/ListFile.h"
#include "tests/TestBytes.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

namespace {

QByteArray bytesOf(const ListEdit& edit)
{
    return QByteArray::fromStdString(edit.text());
}

QByteArray everyByte()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    return bytes;
}

const QByteArray kPlaceholder("Hier komen de leerlingennamen te \r\nstaan.\r\nOp elke regel "
                              "\xE9\xE9n naam.\r\n");

// The line starts the bytes define: after every CR LF, lone CR and lone LF.
QList<qsizetype> startsOf(const QByteArray& bytes)
{
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        if (bytes[i] == '\r' || bytes[i] == '\n')
            starts.append(i + 1);
    }
    return starts;
}

// The line starts as the list keeps them, walked line by line with its own cursor.
QList<qsizetype> startsIn(const ListEdit& edit)
{
    QList<qsizetype> starts;
    ListEdit::Cursor cursor = edit.textCursor();
    cursor.movePosition(QTextCursor::Start);
    do
        starts.append(cursor.position());
    while (cursor.movePosition(QTextCursor::NextBlock));
    return starts;
}

// What the list shows for these bytes: each decoded, each line break one U+2029.
QString shownFor(const QByteArray& bytes)
{
    QString shown;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        if (bytes[i] == '\r' || bytes[i] == '\n')
            shown.append(QChar::ParagraphSeparator);
        else
            shown.append(textcodec::decode(std::string_view(bytes.constData() + i, 1)));
    }
    return shown;
}

void select(ListEdit& edit, qsizetype anchor, qsizetype position)
{
    ListEdit::Cursor cursor = edit.textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
}

// One edit as the user makes it: "<" Backspace, ">" Delete, "|" Enter, "^" paste of the
// clipboard, "!" an input method's commit of "Q", "z" and "y" undo and redo, "{" and "}"
// the caret one left and right, anything else typed.
void act(ListEdit& edit, QChar action)
{
    switch (action.unicode()) {
    case u'<':
        QTest::keyClick(&edit, Qt::Key_Backspace);
        break;
    case u'>':
        QTest::keyClick(&edit, Qt::Key_Delete);
        break;
    case u'|':
        QTest::keyClick(&edit, Qt::Key_Return);
        break;
    case u'^':
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        break;
    case u'!': {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("Q"));
        QApplication::sendEvent(&edit, &commit);
        break;
    }
    case u'{':
        QTest::keyClick(&edit, Qt::Key_Left);
        break;
    case u'}':
        QTest::keyClick(&edit, Qt::Key_Right);
        break;
    case u'z':
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
        break;
    case u'y':
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    default: {
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(action));
        QApplication::sendEvent(&edit, &typed);
    }
    }
}

// The events assistive technology hears from the lists, as "insert 0 a", "remove 1 b",
// "update 0 a b", "caret 1" and "selection 0 2".
QStringList heard;
void hear(QAccessibleEvent* event)
{
    if (!qobject_cast<ListEdit*>(event->object()))
        return;
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        heard << QStringLiteral("insert %1 %2").arg(e->changePosition()).arg(e->textInserted());
        break;
    }
    case QAccessible::TextRemoved: {
        auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        heard << QStringLiteral("remove %1 %2").arg(e->changePosition()).arg(e->textRemoved());
        break;
    }
    case QAccessible::TextUpdated: {
        auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        heard << QStringLiteral("update %1 %2 %3")
                     .arg(e->changePosition())
                     .arg(e->textRemoved(), e->textInserted());
        break;
    }
    case QAccessible::TextCaretMoved:
        heard << QStringLiteral("caret %1")
                     .arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
        break;
    case QAccessible::TextSelectionChanged: {
        auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
        heard << QStringLiteral("selection %1 %2").arg(e->selectionStart()).arg(e->selectionEnd());
        break;
    }
    default:
        break;
    }
}

// The text as a screen reader keeps it, changed only by what it hears; `followed` turns false
// when an event names text the model does not hold where the event says.
QString model;
bool followed = true;
void follow(QAccessibleEvent* event)
{
    if (!qobject_cast<ListEdit*>(event->object()))
        return;
    const auto replace = [](int at, const QString& removed, const QString& inserted) {
        if (at < 0 || at > model.size() || model.mid(at, removed.size()) != removed)
            followed = false;
        else
            model.replace(at, removed.size(), inserted);
    };
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        replace(e->changePosition(), {}, e->textInserted());
        break;
    }
    case QAccessible::TextRemoved: {
        auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        replace(e->changePosition(), e->textRemoved(), {});
        break;
    }
    case QAccessible::TextUpdated: {
        auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        replace(e->changePosition(), e->textRemoved(), e->textInserted());
        break;
    }
    default:
        break;
    }
}

// A window that takes file drops, as the main window does.
class DropTarget : public QWidget {
public:
    DropTarget() { setAcceptDrops(true); }
    int entered = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        ++entered;
        event->acceptProposedAction();
    }
};

void dropOn(ListEdit& edit, QMimeData* data, const QPoint& at, bool& enterAccepted,
            bool& dropAccepted)
{
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &enter);
    enterAccepted = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    drop.setDropAction(Qt::CopyAction);
    QApplication::sendEvent(edit.viewport(), &drop);
    dropAccepted = drop.isAccepted();
}

// The drag of the list's selection, played without a window system: it ends with a drop at
// dropPoint on dropTarget (the list's viewport) with dropAction, after an enter and a move.
QWidget* dropTarget = nullptr;
QPoint dropPoint;
Qt::DropAction dropAction = Qt::MoveAction;
Qt::DropAction playDrag(QDrag* drag, Qt::DropActions actions)
{
    QDragEnterEvent enter(dropPoint, actions, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropTarget, &enter);
    QDragMoveEvent move(dropPoint, actions, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropTarget, &move);
    if (!enter.isAccepted() || !move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(dropTarget, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(dropPoint), actions, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(dropAction);
    QApplication::sendEvent(dropTarget, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// The middle of the character at this position (its left edge for a caret there).
QPoint pointAt(const ListEdit& edit, qsizetype position)
{
    const QRect rect = edit.characterRect(position);
    return QPoint(rect.left() + 1, rect.center().y());
}

} // namespace

class TestListEdit : public QObject {
    Q_OBJECT

private:
    ListEdit* edit = nullptr;

    void putCaret(int position)
    {
        ListEdit::Cursor cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    }
    void putCaretAtEnd()
    {
        ListEdit::Cursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
    }
    QString shown() const { return edit->displayText(); }

private slots:
    void init()
    {
        edit = new ListEdit;
        edit->resize(300, 200);
        edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(edit));
        edit->setFocus();
    }
    void cleanup()
    {
        ListEdit::setAccessibilityListener(nullptr);
        ListEdit::setDragRunner(nullptr);
        delete edit;
        edit = nullptr;
    }

    // What the program puts in comes back byte for byte, in an editable and a read-only list.
    void programTextRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("placeholder") << kPlaceholder << false;
        QTest::newRow("every byte value") << everyByte() << false;
        QTest::newRow("every byte value, read-only") << everyByte() << true;
        QTest::newRow("CR LF inside a line") << QByteArray("Jan\r\nde\xA0\r\n") << false;
        QTest::newRow("lone CR and lone LF") << QByteArray("a\rb\nc\n\rd\r\r\n") << false;
        QTest::newRow("no final break, blanks") << QByteArray("  a \r\n\r\n b  ") << false;
    }
    void programTextRoundTrips()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readOnly);
        edit->setReadOnly(readOnly);
        edit->setText(view(bytes));
        QCOMPARE(bytesOf(*edit), bytes);

        // The same bytes added as lines come back too.
        edit->lines().clear();
        QCOMPARE(bytesOf(*edit), QByteArray());
        edit->lines().add(view(bytes));
        QCOMPARE(bytesOf(*edit), bytes + "\r\n");
    }

    void shownDecoded()
    {
        edit->setText(view(kPlaceholder + "\x80\xA0x\x8A"));
        QCOMPARE(edit->displayText(),
                 QStringLiteral("Hier komen de leerlingennamen te \u2029staan.\u2029Op elke regel "
                                "\u00e9\u00e9n naam.\u2029\u20ac\u00a0x\u0160"));
        QCOMPARE(edit->lineCount(), 4);
    }

    void linesAdd_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("empty text")
            << QByteArray() << QByteArray("Jan\xA0") << QByteArray("Jan\xA0\r\n");
        QTest::newRow("after CR LF")
            << QByteArray("a\r\n") << QByteArray("b") << QByteArray("a\r\nb\r\n");
        QTest::newRow("after a line without break")
            << QByteArray("a") << QByteArray("b") << QByteArray("a\r\nb");
        QTest::newRow("after a lone CR")
            << QByteArray("a\r") << QByteArray("b") << QByteArray("a\r\r\nb");
        QTest::newRow("empty line")
            << QByteArray("a\r\n") << QByteArray() << QByteArray("a\r\n\r\n");
    }
    void linesAdd()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, after);
        edit->setText(view(before));
        edit->lines().add(view(line));
        QCOMPARE(bytesOf(*edit), after);
    }

    void enterGivesCrLf()
    {
        edit->setText("ab");
        putCaret(1);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(bytesOf(*edit), QByteArray("a\r\nb"));
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(bytesOf(*edit), QByteArray("a\r\n\r\nb"));
        // At the very end too: the text then ends with the break.
        putCaretAtEnd();
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(bytesOf(*edit), QByteArray("a\r\n\r\nb\r\n"));
    }

    void deletedFinalBreakStaysDeleted()
    {
        edit->setText(view(kPlaceholder));
        putCaretAtEnd();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(bytesOf(*edit), kPlaceholder.chopped(2));
        QVERIFY(bytesOf(*edit).endsWith("naam."));
    }

    // Typing changes exactly the bytes typed; the bytes around stay, whatever they are.
    void editsKeepTheOtherBytes()
    {
        const QByteArray all = everyByte();
        edit->setText(view(all));
        putCaret(0);
        QTest::keyClicks(edit, QStringLiteral("  x"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(bytesOf(*edit), "  x\r\n\r\n" + all);

        putCaretAtEnd();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u00e9 "));
        QApplication::sendEvent(edit, &typed);
        QCOMPARE(bytesOf(*edit), "  x\r\n\r\n" + all.chopped(1) + "\xE9 ");

        // Undo goes back to the bytes, not to what the screen shows.
        edit->setText(view(all));
        QTest::keyClick(edit, Qt::Key_Delete);
        QVERIFY(bytesOf(*edit) != all);
        edit->undo();
        QCOMPARE(bytesOf(*edit), all);
    }

    void removingLoneBreaksKeepsTheOthers()
    {
        edit->setText("a\rb\nc\r\nd");
        // Remove the lone LF, the break between "b" and "c".
        putCaret(4);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(bytesOf(*edit), QByteArray("a\rbc\r\nd"));
    }

    void wrappingAddsNothing()
    {
        const QByteArray longLine = QByteArray("Jelmar van der Vlietman ").repeated(20);
        edit->setText(view(longLine));
        edit->resize(120, 200);
        QTest::qWait(0);
        QVERIFY(edit->rowsOfLine(0) > 1);
        putCaretAtEnd();
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCOMPARE(bytesOf(*edit), longLine + "x");
    }

    void color()
    {
        edit->setColor(QColor(255, 255, 0));
        QCOMPARE(edit->color(), QColor(255, 255, 0));
        QCOMPARE(edit->viewport()->palette().color(QPalette::Base), QColor(255, 255, 0));
        edit->setColor(QColor(255, 255, 255));
        QCOMPARE(edit->color(), QColor(255, 255, 255));
    }

    // Characters Windows-1252 cannot hold are folded as they enter, by typing, pasting or an
    // input method, so the list shows what it will save.
    void folding_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("L with stroke")
            << QStringLiteral("\u0141ukasz") << QStringLiteral("Lukasz") << QByteArray("Lukasz");
        QTest::newRow("l with stroke")
            << QStringLiteral("Micha\u0142") << QStringLiteral("Michal") << QByteArray("Michal");
        QTest::newRow("s with cedilla")
            << QStringLiteral("Ay\u015Fe") << QStringLiteral("Ayse") << QByteArray("Ayse");
        QTest::newRow("o with double acute")
            << QStringLiteral("Er\u0151s") << QStringLiteral("Eros") << QByteArray("Eros");
        QTest::newRow("dotless i")
            << QStringLiteral("Y\u0131lmaz") << QStringLiteral("Yilmaz") << QByteArray("Yilmaz");
        QTest::newRow("emoji") << QStringLiteral("Jan \U0001F600") << QStringLiteral("Jan ?")
                               << QByteArray("Jan ?");
        QTest::newRow("no plain form")
            << QStringLiteral("\u03A9\u4E2D") << QStringLiteral("??") << QByteArray("??");
        QTest::newRow("euro stays")
            << QStringLiteral("\u20AC 5") << QStringLiteral("\u20AC 5") << QByteArray("\x80 5");
        QTest::newRow("held letters stay")
            << QStringLiteral("\u00e9\u0160\u00c5") << QStringLiteral("\u00e9\u0160\u00c5")
            << QByteArray("\xE9\x8A\xC5");
        QTest::newRow("combining accent")
            << QStringLiteral("Jose\u0301 o\u030B") << QStringLiteral("Jos\u00e9 o")
            << QByteArray("Jos\xE9 o");
        QTest::newRow("ring above and acute")
            << QStringLiteral("\u01FB") << QStringLiteral("\u00e5") << QByteArray("\xE5");
    }
    void folding()
    {
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(QByteArray, bytes);

        QCOMPARE(textcodec::fold(input), shown);

        // Typed: one key event carrying the text, as a keyboard layout delivers it.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, input);
        QApplication::sendEvent(edit, &press);
        QCOMPARE(this->shown(), shown);
        QCOMPARE(bytesOf(*edit), bytes);

        // Pasted.
        edit->clear();
        QCOMPARE(bytesOf(*edit), QByteArray());
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(this->shown(), shown);
        QCOMPARE(bytesOf(*edit), bytes);

        // Committed by an input method.
        edit->clear();
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QApplication::sendEvent(edit, &commit);
        QCOMPARE(this->shown(), shown);
        QCOMPARE(bytesOf(*edit), bytes);
    }

    // Copying within the list keeps every byte a line holds, markers included.
    void copyAndPasteKeepBytes()
    {
        const QByteArray line("Jelmar\xA0van der\xA0\x80\r\n");
        edit->setText(view(line));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        putCaretAtEnd();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(bytesOf(*edit), line + line);
    }

    // Edits that bring a CR and an LF side by side, part them or cross line breaks keep the
    // lines in step with the bytes; undo and redo give back the exact bytes.
    void lineBreakBookkeeping_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("lone CR and LF become one break")
            << QByteArray("a\rX\nb") << 3 << 3 << QString() << "<" << QByteArray("a\r\nb");
        QTest::newRow("deleted the same way forward")
            << QByteArray("a\rX\nb") << 2 << 2 << QString() << ">" << QByteArray("a\r\nb");
        QTest::newRow("Enter between a CR and an LF")
            << QByteArray("a\rX\nb") << 2 << 3 << QString() << "|" << QByteArray("a\r\r\n\nb");
        QTest::newRow("CR LF deleted as one")
            << QByteArray("a\r\nb") << 1 << 1 << QString() << ">" << QByteArray("ab");
        QTest::newRow("CR LF backspaced as one")
            << QByteArray("a\r\nb") << 3 << 3 << QString() << "<" << QByteArray("ab");
        QTest::newRow("selection over breaks typed over")
            << QByteArray("a\r\nb\nc\rd") << 1 << 7 << QString() << "x" << QByteArray("axd");
        QTest::newRow("paste with every kind of break")
            << QByteArray("ab") << 1 << 1 << QStringLiteral("x\ny\rz\r\n") << "^"
            << QByteArray("ax\r\ny\r\nz\r\nb");
        QTest::newRow("paste after a lone CR at the end")
            << QByteArray("a\r") << 2 << 2 << QStringLiteral("\nb") << "^"
            << QByteArray("a\r\r\nb");
        QTest::newRow("typing at the end after a lone CR")
            << QByteArray("a\r") << 2 << 2 << QString() << "b|" << QByteArray("a\rb\r\n");
        QTest::newRow("everything deleted")
            << QByteArray("\r\n\r\n") << 0 << 4 << QString() << "<" << QByteArray();
    }
    void lineBreakBookkeeping()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, clipboard);
        QFETCH(QString, actions);
        QFETCH(QByteArray, after);
        edit->setText(view(before));
        select(*edit, anchor, position);
        if (!clipboard.isNull())
            QGuiApplication::clipboard()->setText(clipboard);
        for (QChar action : actions)
            act(*edit, action);
        QCOMPARE(bytesOf(*edit), after);
        QCOMPARE(startsIn(*edit), startsOf(after));
        QCOMPARE(edit->lineCount(), startsOf(after).size());
        QCOMPARE(edit->displayText(), shownFor(after));

        while (edit->isUndoAvailable())
            edit->undo();
        QCOMPARE(bytesOf(*edit), before);
        QCOMPARE(startsIn(*edit), startsOf(before));
        while (edit->isRedoAvailable())
            edit->redo();
        QCOMPARE(bytesOf(*edit), after);
        QCOMPARE(startsIn(*edit), startsOf(after));
    }

    // Many random edits on a text full of lone CRs, lone LFs and CR LFs: after each one the
    // lines are those of the bytes, and undoing them all gives back the first bytes.
    void randomEditsKeepLinesAndUndo()
    {
        QRandomGenerator random(1302);
        const char alphabet[] = {'a', 'b', '\r', '\n', '\xA0', ' '};
        QByteArray start;
        for (int i = 0; i < 200; ++i)
            start.append(alphabet[random.bounded(6)]);
        edit->setText(view(start));
        const QString actions = QStringLiteral("<<>>|x\u00e9^zy");
        const QStringList pastes{QStringLiteral("\n"), QStringLiteral("\r"),
                                 QStringLiteral("p\r\nq"), QStringLiteral("\u0141\n\r")};
        for (int round = 0; round < 400; ++round) {
            const QByteArray now = bytesOf(*edit);
            const int a = random.bounded(static_cast<int>(now.size()) + 1);
            const int b =
                random.bounded(4) == 0 ? random.bounded(static_cast<int>(now.size()) + 1) : a;
            select(*edit, a, b);
            QGuiApplication::clipboard()->setText(pastes[random.bounded(pastes.size())]);
            act(*edit, actions[random.bounded(actions.size())]);
            const QByteArray after = bytesOf(*edit);
            QCOMPARE(startsIn(*edit), startsOf(after));
            QCOMPARE(edit->displayText(), shownFor(after));
            const qsizetype caret = edit->textCursor().position();
            QVERIFY(caret >= 0 && caret <= after.size());
            // The caret never stands inside a CR LF.
            QVERIFY(!(caret > 0 && caret < after.size() && after[caret - 1] == '\r' &&
                      after[caret] == '\n'));
        }
        while (edit->isUndoAvailable())
            edit->undo();
        QCOMPARE(bytesOf(*edit), start);
        QCOMPARE(startsIn(*edit), startsOf(start));
    }

    // The keys move the caret by characters (a CR LF is one), lines and the whole text, and
    // with Shift they select.
    void caretKeys_data()
    {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        using K = QList<QKeyCombination>;
        const auto ctrl = [](Qt::Key key) {
            return QKeyCombination(Qt::ControlModifier, key);
        };
        const auto shift = [](Qt::Key key) {
            return QKeyCombination(Qt::ShiftModifier, key);
        };
        QTest::newRow("to the end and back") << K{ctrl(Qt::Key_End)} << 24 << 24;
        QTest::newRow("home of the text") << K{ctrl(Qt::Key_End), ctrl(Qt::Key_Home)} << 0 << 0;
        QTest::newRow("right over a CR LF")
            << K{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << 5 << 5;
        QTest::newRow("left over a CR LF") << K{Qt::Key_Down, Qt::Key_Left} << 3 << 3;
        QTest::newRow("down twice") << K{Qt::Key_Down, Qt::Key_Down} << 20 << 20;
        QTest::newRow("down at the last line goes to the end")
            << K{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 24 << 24;
        QTest::newRow("end of a line") << K{Qt::Key_Down, Qt::Key_End} << 18 << 18;
        QTest::newRow("home of a line") << K{Qt::Key_Down, Qt::Key_End, Qt::Key_Home} << 5 << 5;
        QTest::newRow("shift selects") << K{shift(Qt::Key_Right), shift(Qt::Key_Down)} << 0 << 6;
        QTest::newRow("select to the end")
            << K{QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_End)} << 0 << 24;
        QTest::newRow("left ends a selection at its start")
            << K{Qt::Key_Down, shift(Qt::Key_Down), Qt::Key_Left} << 5 << 5;
        QTest::newRow("select all") << K{ctrl(Qt::Key_A)} << 0 << 24;
    }
    void caretKeys()
    {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(int, anchor);
        QFETCH(int, position);
        edit->resize(400, 200);
        edit->setText("Jan\r\nPiet de Vries\r\nKees");
        for (const QKeyCombination key : keys)
            QTest::keyClick(edit, key.key(), key.keyboardModifiers());
        QCOMPARE(edit->textCursor().anchor(), anchor);
        QCOMPARE(edit->textCursor().position(), position);
    }

    // The mouse puts the caret where it clicks, selects by dragging and a word by a double
    // click.
    void mouse()
    {
        edit->resize(400, 200);
        edit->setText("Jan\r\nPiet de Vries\r\nKees");
        QWidget* port = edit->viewport();
        const int row = edit->fontMetrics().height();
        const int pietX = 4 + edit->fontMetrics().horizontalAdvance(QStringLiteral("Piet"));
        const QPoint afterPiet(pietX, 4 + row + row / 2);
        QTest::mouseClick(port, Qt::LeftButton, {}, afterPiet);
        QCOMPARE(edit->textCursor().position(), 9);
        QVERIFY(!edit->textCursor().hasSelection());

        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(1, 4 + row / 2));
        QTest::mouseMove(port, afterPiet);
        QTest::mouseRelease(port, Qt::LeftButton, {}, afterPiet);
        QCOMPARE(edit->textCursor().anchor(), 0);
        QCOMPARE(edit->textCursor().position(), 9);

        QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, QPoint(1, 4 + 2 * row + 2));
        QCOMPARE(edit->textCursor().anchor(), 0);
        QCOMPARE(edit->textCursor().position(), 20);

        QTest::mouseDClick(port, Qt::LeftButton, {}, afterPiet - QPoint(3, 0));
        QCOMPARE(edit->textCursor().selectionStart(), 5);
        QCOMPARE(edit->textCursor().selectionEnd(), 9);
        QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("Piet"));
    }

    // Plain text dropped on the list goes in where it is dropped, folded as typed text is; a
    // drag that carries file addresses is left alone, for the window to import the file.
    void drops()
    {
        edit->setText("Jan\r\n");
        const QPoint lineStart(1, 4 + edit->fontMetrics().height() / 2);
        auto* text = new QMimeData;
        text->setText(QStringLiteral("\u0141ukasz\u00a0\n"));
        bool enter = false;
        bool dropped = false;
        dropOn(*edit, text, lineStart, enter, dropped);
        QVERIFY(enter);
        QVERIFY(dropped);
        QCOMPARE(bytesOf(*edit), QByteArray("Lukasz\xA0\r\nJan\r\n"));
        delete text;

        auto* files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/leerlingen.csv"))});
        files->setText(QStringLiteral("/tmp/leerlingen.csv"));
        dropOn(*edit, files, lineStart, enter, dropped);
        QVERIFY(!enter);
        QVERIFY(!dropped);
        QCOMPARE(bytesOf(*edit), QByteArray("Lukasz\xA0\r\nJan\r\n"));
        // In a window that takes file drops, the drag goes on to the window.
        DropTarget window;
        edit->setParent(&window);
        window.show();
        auto* again = new QMimeData;
        again->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/leerlingen.csv"))});
        QDragEnterEvent enterWithFile(lineStart, Qt::CopyAction, again, Qt::LeftButton,
                                      Qt::NoModifier);
        QApplication::sendEvent(edit->viewport(), &enterWithFile);
        QCOMPARE(window.entered, 1);
        QVERIFY(enterWithFile.isAccepted());
        edit->setParent(nullptr);
        delete again;
        delete files;

        // Nothing goes into a read-only list.
        edit->setReadOnly(true);
        auto* more = new QMimeData;
        more->setText(QStringLiteral("x"));
        dropOn(*edit, more, lineStart, enter, dropped);
        QVERIFY(!enter);
        QCOMPARE(bytesOf(*edit), QByteArray("Lukasz\xA0\r\nJan\r\n"));
        delete more;
    }

    // Selected text dragged with the mouse to another place in the list moves there in one
    // step (or is copied): one undo gives back the bytes as they were, one redo the move, and
    // what a save writes is what the list shows at every step. The dragged bytes stay exactly
    // as they were, those the code page leaves undefined too.
    void dragWithinTheList_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("dropAt");
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("after");
        // Jan 0-3, Ren\xE9 de Vries 5-18, Z\x81\x9D\xA0 20-24, Piet 26-30, end 32.
        QTest::newRow("a line moved down")
            << 5 << 20 << 32 << int(Qt::MoveAction)
            << QByteArray("Jan\r\nZ\x81\x9D\xA0\r\nPiet\r\nRen\xE9 de Vries\r\n");
        QTest::newRow("a line moved up")
            << 26 << 32 << 0 << int(Qt::MoveAction)
            << QByteArray("Piet\r\nJan\r\nRen\xE9 de Vries\r\nZ\x81\x9D\xA0\r\n");
        QTest::newRow("undefined bytes moved into a line")
            << 20 << 24 << 9 << int(Qt::MoveAction)
            << QByteArray("Jan\r\nRen\xE9Z\x81\x9D\xA0 de Vries\r\n\r\nPiet\r\n");
        QTest::newRow("a name copied")
            << 5 << 9 << 26 << int(Qt::CopyAction)
            << QByteArray("Jan\r\nRen\xE9 de Vries\r\nZ\x81\x9D\xA0\r\nRen\xE9Piet\r\n");
        QTest::newRow("dropped into itself: nothing")
            << 5 << 18 << 12 << int(Qt::MoveAction)
            << QByteArray("Jan\r\nRen\xE9 de Vries\r\nZ\x81\x9D\xA0\r\nPiet\r\n");
    }
    void dragWithinTheList()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, dropAt);
        QFETCH(int, action);
        QFETCH(QByteArray, after);
        const QByteArray before("Jan\r\nRen\xE9 de Vries\r\nZ\x81\x9D\xA0\r\nPiet\r\n");
        edit->setText(view(before));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        model = ListEditAccessible::textOf(edit->bytes());
        followed = true;
        ListEdit::setAccessibilityListener(follow);
        const auto savedAsShown = [&](const QByteArray& expected) {
            QCOMPARE(bytesOf(*edit), expected);
            // A screen reader's copy of the text follows too.
            QVERIFY(followed);
            QCOMPARE(model, ListEditAccessible::textOf(edit->bytes()));
            const QString path = folder.filePath(QStringLiteral("lijst.zbr"));
            core::writeListFile(path.toStdString(), edit->bytes());
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const QByteArray bytes = saved.readAll();
            QCOMPARE(bytes, expected);
            QCOMPARE(edit->displayText(), shownFor(bytes));
        };
        dropTarget = edit->viewport();
        dropPoint = pointAt(*edit, dropAt);
        dropAction = Qt::DropAction(action);
        ListEdit::setDragRunner(playDrag);
        select(*edit, from, to);
        QWidget* port = edit->viewport();
        const QPoint grab = pointAt(*edit, from + 1);
        QTest::mousePress(port, Qt::LeftButton, {}, grab);
        QTest::mouseMove(port, grab + QPoint(0, QApplication::startDragDistance() + 2));
        QTest::mouseRelease(port, Qt::LeftButton, {}, dropPoint);
        ListEdit::setDragRunner(nullptr);
        savedAsShown(after);
        if (after == before) {
            QVERIFY(!edit->isUndoAvailable());
            ListEdit::setAccessibilityListener(nullptr);
            return;
        }
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        savedAsShown(before);
        QVERIFY(!edit->isUndoAvailable());
        QVERIFY(!edit->textCursor().hasSelection());
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        savedAsShown(after);
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        savedAsShown(before);
        QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
        savedAsShown(after);
        ListEdit::setAccessibilityListener(nullptr);
    }

    // A read-only list: the keys move and select and copy, nothing changes the bytes.
    void readOnlyKeys()
    {
        edit->setText(view(kPlaceholder));
        edit->setReadOnly(true);
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(edit->textCursor().selectionEnd(), kPlaceholder.size());
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Hier komen de leerlingennamen te \nstaan.\nOp elke regel "
                                "\u00e9\u00e9n naam.\n"));
        QGuiApplication::clipboard()->setText(QStringLiteral("geplakt"));
        for (const QKeyCombination key :
             {QKeyCombination(Qt::Key_X), QKeyCombination(Qt::Key_Backspace),
              QKeyCombination(Qt::Key_Delete), QKeyCombination(Qt::Key_Return),
              QKeyCombination(Qt::ControlModifier, Qt::Key_V),
              QKeyCombination(Qt::ControlModifier, Qt::Key_X)})
            QTest::keyClick(edit, key.key(), key.keyboardModifiers());
        QCOMPARE(bytesOf(*edit), kPlaceholder);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("x"));
        QApplication::sendEvent(edit, &commit);
        QCOMPARE(bytesOf(*edit), kPlaceholder);
    }

    // A long list scrolls so that the caret stays in view; Ctrl+End shows the last line.
    void caretStaysInView()
    {
        QByteArray many;
        for (int i = 0; i < 500; ++i)
            many += "Leerling " + QByteArray::number(i) + "\xA0\r\n";
        edit->setText(view(many));
        QScrollBar* bar = edit->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() > 400 && bar->maximum() < 501);
        QTest::keyClick(edit, Qt::Key_PageUp);
        QVERIFY(bar->value() < bar->maximum());
        QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
    }

    // A wrapped line taller than the view scrolls by screen rows: the scroll bar counts them,
    // the caret stays in view while typing at the line's end, and a page up stays inside it.
    void tallLineScrollsByRows()
    {
        QByteArray names;
        for (int i = 0; i < 300; ++i)
            names += "Leerling" + QByteArray::number(i) + "\xA0 ";
        edit->setText(view("Jan\r\n" + names + "\r\nKees"));
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("xyz"));
        QCoreApplication::sendPostedEvents();
        const QRect caret = edit->characterRect(edit->textCursor().position());
        QVERIFY(!caret.isEmpty());
        QVERIFY(edit->viewport()->rect().contains(caret));

        const int tall = edit->rowsOfLine(1);
        QVERIFY(tall * edit->fontMetrics().height() > 3 * edit->viewport()->height());
        QScrollBar* bar = edit->verticalScrollBar();
        QCOMPARE(bar->maximum(), 1 + tall + 1 - bar->pageStep());
        QTest::keyClick(edit, Qt::Key_PageUp);
        QVERIFY(bar->value() > 1);
        QVERIFY(bar->value() < 1 + tall - bar->pageStep());
        const QRect after = edit->characterRect(edit->textCursor().position());
        QVERIFY(edit->viewport()->rect().contains(after));
        // The scroll bar moved to a row inside the line shows that row at the top.
        bar->setValue(5);
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {},
                          QPoint(5, 4 + edit->fontMetrics().height() / 2));
        const qsizetype clicked = edit->textCursor().position();
        QVERIFY(clicked > 5 + 40);
        QCOMPARE(edit->characterRect(clicked).top(), 4);
    }

    // Tab is never typed into the list: it moves the focus on.
    void tabMovesOn()
    {
        edit->setText("a");
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(bytesOf(*edit), QByteArray("a"));

        QWidget window;
        auto* list = new ListEdit(&window);
        auto* next = new ListEdit(&window);
        list->setText("a");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        list->setFocus();
        QVERIFY(list->hasFocus());
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab); // as from the keyboard
        QVERIFY(next->hasFocus());
        QCOMPARE(bytes(list->text()), QByteArray("a"));
        QCOMPARE(bytes(next->text()), QByteArray());
    }

    // Screen readers read the bytes as they are shown, follow the caret and selection, and
    // edit only an editable list, folding what they put in.
    void assistiveTechnology()
    {
        edit->setText("Jan\xA0\r\n\x80 5");
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::EditableText);
        QAccessibleTextInterface* text = list->textInterface();
        QVERIFY(text);
        // A CR LF is one line break; offsets count characters.
        QCOMPARE(text->characterCount(), 8);
        QCOMPARE(text->text(0, 8), QStringLiteral("Jan\u00a0\n\u20ac 5"));
        QCOMPARE(text->text(4, 6), QStringLiteral("\n\u20ac"));
        QCOMPARE(list->text(QAccessible::Value), text->text(0, 8));

        text->setSelection(0, 5, 8);
        QCOMPARE(edit->textCursor().selectionStart(), 6);
        QCOMPARE(edit->textCursor().selectionEnd(), 9);
        QCOMPARE(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 5);
        QCOMPARE(end, 8);
        QCOMPARE(text->cursorPosition(), 8);
        QVERIFY(text->characterRect(0).isValid());
        QCOMPARE(text->offsetAtPoint(text->characterRect(1).center()), 1);

        QAccessibleEditableTextInterface* editing = list->editableTextInterface();
        QVERIFY(editing);
        editing->replaceText(5, 8, QStringLiteral("\u0141ukasz"));
        QCOMPARE(bytesOf(*edit), QByteArray("Jan\xA0\r\nLukasz"));
        edit->undo();
        QCOMPARE(bytesOf(*edit), QByteArray("Jan\xA0\r\n\x80 5"));

        // Typing or pasting over a selection is undone in one step as well.
        select(*edit, 0, 3);
        QTest::keyClicks(edit, QStringLiteral("P"));
        QGuiApplication::clipboard()->setText(QStringLiteral("Kees"));
        select(*edit, 0, 1);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(bytesOf(*edit), QByteArray("Kees\xA0\r\n\x80 5"));
        edit->undo();
        QCOMPARE(bytesOf(*edit), QByteArray("P\xA0\r\n\x80 5"));
        edit->undo();
        QCOMPARE(bytesOf(*edit), QByteArray("Jan\xA0\r\n\x80 5"));

        edit->setReadOnly(true);
        QVERIFY(!list->editableTextInterface());
        QVERIFY(list->state().readOnly);
    }

    // Assistive technology hears every edit as text inserted, removed or replaced, every
    // move of the caret and every change of the selection, in characters.
    void assistiveTechnologyHearsEveryChange_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("typing, Backspace and Left")
            << QByteArray() << QStringLiteral("ab<{")
            << QStringList{"insert 0 a", "caret 1", "insert 1 b", "caret 2",
                           "remove 1 b", "caret 1", "caret 0"};
        QTest::newRow("after a CR LF offsets count it once")
            << QByteArray("Jan\r\n") << QStringLiteral("}}}}x")
            << QStringList{"caret 1", "caret 2", "caret 3", "caret 4", "insert 4 x", "caret 5"};
        QTest::newRow("Enter is one line break")
            << QByteArray("ab") << QStringLiteral("}|")
            << QStringList{"caret 1", "insert 1 \n", "caret 2"};
        QTest::newRow("undo and redo")
            << QByteArray() << QStringLiteral("az")
            << QStringList{"insert 0 a", "caret 1", "remove 0 a", "caret 0"};
        QTest::newRow("paste over a selection")
            << QByteArray("abc") << QStringLiteral("^")
            << QStringList{"update 0 ab P", "selection 1 1", "caret 1"};
    }
    void assistiveTechnologyHearsEveryChange()
    {
        QFETCH(QByteArray, start);
        QFETCH(QString, script);
        QFETCH(QStringList, events);
        edit->setText(view(start));
        QGuiApplication::clipboard()->setText(QStringLiteral("P"));
        if (script == QStringLiteral("^"))
            select(*edit, 0, 2);
        heard.clear();
        ListEdit::setAccessibilityListener(hear);
        for (const QChar c : script)
            act(*edit, c);
        ListEdit::setAccessibilityListener(nullptr);
        QCOMPARE(heard, events);
    }

    // What a screen reader hears keeps its copy of the text equal to the list's, line breaks
    // counted once, also where an edit makes a lone CR and an LF one break or splits a pair,
    // and through undo and redo of steps of several changes.
    void screenReaderFollows_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("script");
        QTest::newRow("a lone CR and an LF become one break")
            << QByteArray("a\rX\nb") << 3 << 3 << QStringLiteral("<zyx<");
        QTest::newRow("a lone LF after a typed CR LF")
            << QByteArray("a\nb") << 1 << 1 << QStringLiteral("|z}|");
        QTest::newRow("lines pasted over a selection, undone, redone")
            << QByteArray("Jan\r\nPiet\r\nKees") << 2 << 9 << QStringLiteral("^zy<z");
        QTest::newRow("everything replaced and given back")
            << QByteArray("Jan\r\nPiet\r\n") << 0 << 11 << QStringLiteral(">zyz");
    }
    void screenReaderFollows()
    {
        QFETCH(QByteArray, start);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, script);
        edit->setText(view(start));
        select(*edit, anchor, caret);
        QGuiApplication::clipboard()->setText(QStringLiteral("Ren\u00e9\nde Vries\n"));
        model = ListEditAccessible::textOf(edit->bytes());
        followed = true;
        ListEdit::setAccessibilityListener(follow);
        for (const QChar c : script) {
            act(*edit, c);
            QVERIFY2(followed, qPrintable(QStringLiteral("after ") + c));
            QCOMPARE(model, ListEditAccessible::textOf(edit->bytes()));
        }
        ListEdit::setAccessibilityListener(nullptr);
    }

    // A screen reader hears what the program changes too: a new text in place of the old,
    // lines added, the text cleared.
    void screenReaderHearsTheProgram()
    {
        edit->setText("Jan\r\n");
        model = ListEditAccessible::textOf(edit->bytes());
        followed = true;
        ListEdit::setAccessibilityListener(follow);
        edit->setText("Ren\xE9\r\nPiet");
        QVERIFY(followed);
        QCOMPARE(model, QStringLiteral("Ren\u00e9\nPiet"));
        edit->lines().add("Kees");
        edit->lines().add("Anna\xA0");
        edit->lines().clear();
        edit->lines().add("Els");
        QVERIFY(followed);
        QCOMPARE(model, ListEditAccessible::textOf(edit->bytes()));
        QCOMPARE(model, QStringLiteral("Els\n"));
        ListEdit::setAccessibilityListener(nullptr);
    }

    // Undo as in any text box: runs of typing, of Backspaces and of Deletes are one step
    // each, a paste and an input method's commit are steps of their own, and undo leaves the
    // caret after the text it gives back, with nothing selected.
    void undoSteps_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("after");

        QTest::newRow("paste after typing")
            << QByteArray() << 0 << QStringLiteral("ab^z") << QByteArray("ab") << 2;
        QTest::newRow("input method commit after typing")
            << QByteArray() << 0 << QStringLiteral("ab!z") << QByteArray("ab") << 2;
        QTest::newRow("typing run")
            << QByteArray("x") << 1 << QStringLiteral("abcz") << QByteArray("x") << 1;
        QTest::newRow("Backspace run") << QByteArray("Jan Piet") << 8 << QStringLiteral("<<<<z")
                                       << QByteArray("Jan Piet") << 8;
        QTest::newRow("Delete run") << QByteArray("Jan Piet") << 0 << QStringLiteral(">>>>z")
                                    << QByteArray("Jan Piet") << 4;
        QTest::newRow("typing after undo of a deletion keeps the restored text")
            << QByteArray("Jan") << 3 << QStringLiteral("<<zx") << QByteArray("Janx") << 4;
        QTest::newRow("a caret move ends a Backspace run")
            << QByteArray("abcd") << 4 << QStringLiteral("<{<z") << QByteArray("abc") << 2;
    }
    void undoSteps()
    {
        QFETCH(QByteArray, start);
        QFETCH(int, caret);
        QFETCH(QString, script);
        QFETCH(QByteArray, bytes);
        QFETCH(int, after);
        edit->setText(view(start));
        putCaret(caret);
        QGuiApplication::clipboard()->setText(QStringLiteral("Q"));
        for (const QChar c : script)
            act(*edit, c);
        QCOMPARE(bytesOf(*edit), bytes);
        QCOMPARE(edit->textCursor().position(), after);
        QVERIFY(!edit->textCursor().hasSelection());
    }

    // A Backspace that makes a CR and an LF neighbours leaves the caret before the new
    // pair; the keys that follow neither crash nor split it.
    void caretOutOfANewCrLf()
    {
        edit->setText("a\rX\nb");
        putCaret(3);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(bytesOf(*edit), QByteArray("a\r\nb"));
        QCOMPARE(edit->textCursor().position(), 1);
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("Y"));
        QCOMPARE(bytesOf(*edit), QByteArray("aY\r\nb"));
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(bytesOf(*edit), QByteArray("aY\r\nb"));
        QCOMPARE(startsIn(*edit), startsOf(bytesOf(*edit)));
    }

    // A triple click selects the line with its break; a drag after a double click extends
    // the selection by whole words.
    void clickUnits()
    {
        edit->resize(400, 200);
        edit->setText("Jan\r\nPiet de Vries\r\nKees");
        QWidget* port = edit->viewport();
        const QFontMetrics metrics = edit->fontMetrics();
        const int row = metrics.height();
        const QPoint inPiet(4 + metrics.horizontalAdvance(QStringLiteral("Pi")), 4 + row + row / 2);
        QTest::mouseDClick(port, Qt::LeftButton, {}, inPiet);
        QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("Piet"));
        QTest::mouseMove(port, QPoint(4 + metrics.horizontalAdvance(QStringLiteral("Piet d")),
                                      4 + row + row / 2));
        QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("Piet de"));
        QTest::mouseRelease(port, Qt::LeftButton, {}, inPiet);

        QTest::mouseDClick(port, Qt::LeftButton, {}, inPiet);
        QTest::mousePress(port, Qt::LeftButton, {}, inPiet);
        QCOMPARE(edit->textCursor().selectionStart(), 5);
        QCOMPARE(edit->textCursor().selectionEnd(), 20);
        QTest::mouseRelease(port, Qt::LeftButton, {}, inPiet);
    }

    // Drag-selecting beyond the bottom edge scrolls; the further beyond, the faster.
    void autoScrollSpeedsUp_data()
    {
        QTest::addColumn<int>("rowsBeyond");
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        QTest::newRow("just below the edge") << 0 << 1 << 2;
        QTest::newRow("ten rows below") << 10 << 100 << 300;
    }
    void autoScrollSpeedsUp()
    {
        QFETCH(int, rowsBeyond);
        QFETCH(int, least);
        QFETCH(int, most);
        QByteArray many;
        for (int i = 0; i < 5000; ++i)
            many += "Leerling " + QByteArray::number(i) + "\r\n";
        edit->setText(view(many));
        QWidget* port = edit->viewport();
        const int row = edit->fontMetrics().height();
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(port, QPoint(5, port->height() + 2 + rowsBeyond * row));
        QScrollBar* bar = edit->verticalScrollBar();
        // The first step of the scroll timer.
        QTRY_VERIFY(bar->value() > 0);
        QVERIFY2(bar->value() >= least && bar->value() <= most,
                 qPrintable(QString::number(bar->value())));
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(5, port->height() - 5));
        QVERIFY(edit->textCursor().hasSelection());
    }

    // The context menu has the items of a text box, with their shortcuts shown.
    void contextMenu()
    {
        edit->setText("Jan");
        select(*edit, 0, 3);
        QStringList items;
        QTimer::singleShot(0, this, [&items] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    items << QStringLiteral("-");
                else
                    items << action->text() + QLatin1Char(' ') +
                                 action->shortcut().toString(QKeySequence::NativeText) +
                                 (action->isShortcutVisibleInContextMenu() ? "" : " hidden") +
                                 (action->isEnabled() ? "" : " off");
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                edit->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit->viewport(), &event);
        // Each shortcut as the platform's first key for it shows it.
        const auto key = [](QKeySequence::StandardKey k) {
            return QKeySequence::keyBindings(k).value(0).toString(QKeySequence::NativeText);
        };
        QCOMPARE(items, (QStringList{
                            "&Ongedaan maken " + key(QKeySequence::Undo) + " off",
                            "&Opnieuw " + key(QKeySequence::Redo) + " off",
                            "-",
                            "K&nippen " + key(QKeySequence::Cut),
                            QStringLiteral("&Kopi\u00ebren ") + key(QKeySequence::Copy),
                            "&Plakken " + key(QKeySequence::Paste),
                            "&Verwijderen " + key(QKeySequence::Delete),
                            "-",
                            "&Alles selecteren " + key(QKeySequence::SelectAll),
                        }));
        QCOMPARE(key(QKeySequence::Delete), QStringLiteral("Del"));
    }

    void pastedLineBreaksBecomeCrLf()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\r\nc\rd"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(bytesOf(*edit), QByteArray("a\r\nb\r\nc\r\nd"));
    }
};

QTEST_MAIN(TestListEdit)
#include "tst_listedit.moc"
