// SPDX-License-Identifier: GPL-3.0-or-later
// The primary selection of the X window system: what is selected with the keys or the mouse
// becomes it, and the middle button pastes it. Runs on a platform that has one (xcb in a
// virtual X server); skips elsewhere.
#include "controls/ListEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

QByteArray bytesOf(const ListEdit& edit)
{
    return QByteArray::fromStdString(edit.text());
}

QString primary()
{
    return QGuiApplication::clipboard()->text(QClipboard::Selection);
}

// The middle of the character at this position, in the viewport.
QPoint pointAt(const ListEdit& edit, qsizetype position)
{
    const QRect rect = edit.characterRect(position);
    return QPoint(rect.left() + 1, rect.center().y());
}

} // namespace

class TestListEditSelection : public QObject {
    Q_OBJECT

private:
    ListEdit* edit = nullptr;

    void select(qsizetype anchor, qsizetype position)
    {
        ListEdit::Cursor cursor = edit->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }
    void putCaret(qsizetype position) { select(position, position); }

private slots:
    void initTestCase()
    {
        if (!QGuiApplication::clipboard()->supportsSelection())
            QSKIP("This platform has no primary selection.");
    }
    void init()
    {
        edit = new ListEdit;
        edit->resize(300, 200);
        edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(edit));
        edit->activateWindow();
        edit->setFocus();
        // "Jan", "Ren\xE9 de Vries", "Piet", each with CR LF.
        edit->setText("Jan\r\nRen\xE9 de Vries\r\nPiet\r\n");
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
    }
    void cleanup()
    {
        delete edit;
        edit = nullptr;
    }

    // Each way of selecting with the keys makes the selected text the primary selection, as
    // the list shows it: the byte 0xE9 as "é", a CR LF as one line break.
    void keysSetThePrimarySelection_data()
    {
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("selected");
        QTest::newRow("shift+right") << 5 << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 4
                                     << QStringLiteral("Ren\u00e9");
        QTest::newRow("shift+left over a line break")
            << 7 << int(Qt::Key_Left) << int(Qt::ShiftModifier) << 5 << QStringLiteral("an\nRe");
        QTest::newRow("shift+down")
            << 0 << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 1 << QStringLiteral("Jan\n");
        QTest::newRow("shift+end") << 5 << int(Qt::Key_End) << int(Qt::ShiftModifier) << 1
                                   << QStringLiteral("Ren\u00e9 de Vries");
        QTest::newRow("ctrl+a") << 2 << int(Qt::Key_A) << int(Qt::ControlModifier) << 1
                                << QStringLiteral("Jan\nRen\u00e9 de Vries\nPiet\n");
    }
    void keysSetThePrimarySelection()
    {
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, presses);
        QFETCH(QString, selected);
        putCaret(caret);
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->textCursor().selectedText(),
                 QString(selected).replace(u'\n', QChar(0x2029)));
        QTRY_COMPARE(primary(), selected);
    }

    // A drag with the mouse, a double click and a triple click each do the same.
    void mouseSetsThePrimarySelection()
    {
        QWidget* port = edit->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, pointAt(*edit, 5));
        QTest::mouseMove(port, pointAt(*edit, 9));
        QTest::mouseRelease(port, Qt::LeftButton, {}, pointAt(*edit, 9));
        QCOMPARE(edit->textCursor().selectionStart(), 5);
        QCOMPARE(edit->textCursor().selectionEnd(), 9);
        QTRY_COMPARE(primary(), QStringLiteral("Ren\u00e9"));

        // A double click as the test sends it has no release; the user's has one.
        QTest::mouseDClick(port, Qt::LeftButton, {}, pointAt(*edit, 11));
        QTest::mouseRelease(port, Qt::LeftButton, {}, pointAt(*edit, 11));
        QTRY_COMPARE(primary(), QStringLiteral("de"));

        QTest::mouseClick(port, Qt::LeftButton, {}, pointAt(*edit, 11));
        QTRY_COMPARE(primary(), QStringLiteral("Ren\u00e9 de Vries\n"));
        // A plain click selects nothing and leaves the primary selection as it was.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(port, Qt::LeftButton, {}, pointAt(*edit, 1));
        QVERIFY(!edit->textCursor().hasSelection());
        QCOMPARE(primary(), QStringLiteral("Ren\u00e9 de Vries\n"));
    }

    // The middle button pastes the primary selection where it is clicked, in one step that one
    // undo takes back: the bytes exact, a line break as one CR LF.
    void middleClickPastes()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("Ren\u00e9e\nKees "),
                                              QClipboard::Selection);
        QTRY_COMPARE(primary(), QStringLiteral("Ren\u00e9e\nKees "));
        select(0, 3); // a selection elsewhere is not replaced
        QTest::mouseClick(edit->viewport(), Qt::MiddleButton, {}, pointAt(*edit, 20));
        const QByteArray pasted("Jan\r\nRen\xE9 de Vries\r\nRen\xE9"
                                "e\r\nKees Piet\r\n");
        QCOMPARE(bytesOf(*edit), pasted);
        QCOMPARE(edit->textCursor().position(), 32);
        QVERIFY(!edit->textCursor().hasSelection());
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(bytesOf(*edit), QByteArray("Jan\r\nRen\xE9 de Vries\r\nPiet\r\n"));
        QVERIFY(!edit->isUndoAvailable());
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(bytesOf(*edit), pasted);

        // The list's own selection pasted into itself, the selection's text as shown.
        select(5, 9);
        QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
        QTRY_COMPARE(primary(), QStringLiteral("Ren\u00e9 "));
        QTest::mouseClick(edit->viewport(), Qt::MiddleButton, {}, pointAt(*edit, 0));
        QCOMPARE(bytesOf(*edit).left(8), QByteArray("Ren\xE9 Jan"));
    }

    // Nothing goes into a read-only list, and the middle button does not move its caret.
    void middleClickInReadOnly()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("Kees"), QClipboard::Selection);
        QTRY_COMPARE(primary(), QStringLiteral("Kees"));
        edit->setReadOnly(true);
        putCaret(2);
        QTest::mouseClick(edit->viewport(), Qt::MiddleButton, {}, pointAt(*edit, 16));
        QCOMPARE(bytesOf(*edit), QByteArray("Jan\r\nRen\xE9 de Vries\r\nPiet\r\n"));
        QCOMPARE(edit->textCursor().position(), 2);
        QVERIFY(!edit->isUndoAvailable());
        // Its selections still become the primary selection.
        QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
        QTRY_COMPARE(primary(), QStringLiteral("n"));
    }
};

QTEST_MAIN(TestListEditSelection)
#include "tst_listeditselection.moc"
