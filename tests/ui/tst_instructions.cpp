// SPDX-License-Identifier: GPL-3.0-or-later
// The instructions panel with the keyboard: it has the focus at start, shows its caret before
// the first character, and can be read and selected with the keys but not changed.
#include "controls/ListEdit.h"
#include "tests/TestBytes.h"
#include "tests/ui/WindowFixture.h"
#include "ui/TfMain.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

namespace {

// The area in which two pictures of the same size differ; empty when they are the same.
QRect difference(const QImage& a, const QImage& b)
{
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

// A key as the keyboard delivers it: to the window, which hands it to its focus widget.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(fMain->windowHandle(), key, modifiers);
}

} // namespace

class TestInstructions : public QObject {
    Q_OBJECT

    WindowFixture window_;

private:
    ListEdit* panel = nullptr;

private slots:
    void init()
    {
        QVERIFY(window_.open());
        fMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fMain));
        panel = fMain->findChild<ListEdit*>("mToelichting");
        QVERIFY(panel);
    }
    void cleanup() { window_.close(); }

    // At start the panel has the focus, the caret stands before the first character and is
    // drawn there: the focused panel differs from the unfocused one only in a narrow strip
    // at the start of the first line.
    void caretShownAtStart()
    {
        QTRY_VERIFY(panel->hasFocus());
        QVERIFY(panel->isReadOnly());
        QCOMPARE(panel->textCursor().position(), 0);
        QVERIFY(!panel->textCursor().hasSelection());
        QCOMPARE(panel->verticalScrollBar()->value(), 0);

        press(Qt::Key_Home, Qt::ControlModifier); // shows the caret at once, whatever its blink
        const QImage focused = panel->viewport()->grab().toImage();
        fMain->findChild<QWidget*>("Grid")->setFocus();
        QTRY_VERIFY(!panel->hasFocus());
        const QImage unfocused = panel->viewport()->grab().toImage();
        const QRect caret = difference(focused, unfocused);
        QVERIFY(!caret.isEmpty());
        QVERIFY2(caret.width() <= 3 && caret.left() >= 2 && caret.right() <= 6 &&
                     caret.top() < panel->fontMetrics().height(),
                 qPrintable(QStringLiteral("caret drawn at %1,%2 %3x%4")
                                .arg(caret.x())
                                .arg(caret.y())
                                .arg(caret.width())
                                .arg(caret.height())));
    }

    // Ctrl+End goes to the end of the text and shows its last line; Ctrl+Home back to the
    // start and the first line; Shift selects, Ctrl+C copies; nothing typed changes the text.
    void keys()
    {
        QTRY_VERIFY(panel->hasFocus());
        const std::string text = panel->text();
        QScrollBar* bar = panel->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);

        press(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(panel->textCursor().position(), static_cast<qsizetype>(text.size()));
        QCOMPARE(bar->value(), bar->maximum());

        press(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(panel->textCursor().position(), 0);
        QCOMPARE(bar->value(), 0);

        press(Qt::Key_Down, Qt::ShiftModifier);
        const qsizetype firstLine = static_cast<qsizetype>(text.find("\r\n"));
        QCOMPARE(panel->textCursor().selectionStart(), 0);
        QCOMPARE(panel->textCursor().selectionEnd(), firstLine + 2);
        press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Hoe maak je uit de gegevens van een CSV-bestand een "
                                "leerlingenlijst?\n"));

        press(Qt::Key_X);
        press(Qt::Key_Delete);
        press(Qt::Key_Return);
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(bytes(panel->text()), bytes(text));
    }
};

QTEST_MAIN(TestInstructions)
#include "tst_instructions.moc"
