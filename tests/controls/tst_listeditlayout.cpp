// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListEdit.h"
#include "controls/ListEditLayout.h"
#include "controls/TextCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

namespace {

// The row starts one QTextLayout of the whole line gives at this width: the truth the
// list's rows must match.
QList<int> wholeRows(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(width);
    layout.endLayout();
    QList<int> starts;
    for (int i = 0; i < layout.lineCount(); ++i)
        starts.append(layout.lineAt(i).textStart());
    return starts;
}

QList<int> rowsOf(const ListEditLayout& layout)
{
    QList<int> starts;
    for (int row = 0; row < layout.rowCount(); ++row)
        starts.append(layout.rowStart(row));
    return starts;
}

// Names as the list holds them, no-break spaces inside a name, a space after each.
QString names(int characters, int first = 0)
{
    QString text;
    for (int i = first; text.size() < characters; ++i)
        text += QStringLiteral("Voornaam%1\u00a0van\u00a0der\u00a0Achternaam\u00a0 ").arg(i);
    text.truncate(characters);
    return text;
}

// A line without a single place to wrap at a word: the rows break anywhere.
QString oneWord(int characters)
{
    QString text;
    for (int i = 0; text.size() < characters; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

// One edit: at `offset` from the start of row `row` (negative: before it; row -1 the last
// row, its offset from the row's end), `removed` characters (negative: all of the row but
// that many) become `inserted`.
struct Edit {
    int row = 0;
    int offset = 0;
    int removed = 0;
    QString inserted;
};

} // namespace
Q_DECLARE_METATYPE(QList<Edit>)

class TestListEditLayout : public QObject {
    Q_OBJECT

private slots:
    // A long line laid out in pieces wraps exactly as one layout of the whole line, at every
    // width, and after each edit of a run of edits laid out only from the edit on.
    void piecesWrapAsTheWholeLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<Edit>>("edits");
        const QString line = names(12'000);
        const auto x = QStringLiteral("x");
        QTest::newRow("typed at a row start") << line << 300 << QList<Edit>{{60, 0, 0, x}};
        QTest::newRow("deleted at a row start") << line << 300 << QList<Edit>{{60, 0, 1, {}}};
        QTest::newRow("typed at a row end") << line << 300 << QList<Edit>{{60, -1, 0, x}};
        QTest::newRow("backspace at a row end") << line << 300 << QList<Edit>{{60, -2, 1, {}}};
        QTest::newRow("word moves up to the row before")
            << line << 300 << QList<Edit>{{61, -20, 20, {}}, {61, 0, 12, {}}};
        QTest::newRow("a row's rest moves up to the row before")
            << line << 300 << QList<Edit>{{61, 0, -2, {}}};
        QTest::newRow("word moves down") << line << 300 << QList<Edit>{{61, -3, 0, oneWord(9)}};
        QTest::newRow("blank typed inside a word")
            << line << 300 << QList<Edit>{{30, 4, 0, QStringLiteral(" ")}};
        QTest::newRow("paste of many words")
            << line << 300 << QList<Edit>{{20, 5, 0, names(5000, 900)}};
        QTest::newRow("many rows deleted") << line << 300 << QList<Edit>{{10, 3, 6000, {}}};
        QTest::newRow("typed at the very start") << line << 442 << QList<Edit>{{0, 0, 0, x}};
        QTest::newRow("typed at the very end") << line << 442 << QList<Edit>{{-1, 0, 0, x}};
        QTest::newRow("a run of typing and erasing")
            << line << 442
            << QList<Edit>{{40, 2, 0, x},  {40, 3, 0, x},  {40, 4, 0, x},
                           {40, 4, 1, {}}, {40, 3, 1, {}}, {70, -1, 0, QStringLiteral("yy ")}};
        QTest::newRow("all of it replaced")
            << line << 442 << QList<Edit>{{0, 0, 12'000, QStringLiteral("Jan")}};
        QTest::newRow("narrow") << line << 60 << QList<Edit>{{200, 1, 3, x}};
        QTest::newRow("wide") << line << 2000 << QList<Edit>{{5, 1, 0, x}};
        QTest::newRow("rows broken anywhere")
            << oneWord(9000) << 300 << QList<Edit>{{50, 0, 0, x}, {80, -1, 2, {}}};
        QTest::newRow("words and a long word")
            << names(4000) + oneWord(5000) + names(4000) << 300
            << QList<Edit>{{70, 0, 0, QStringLiteral(" ")}, {20, 0, 40, {}}};
        QTest::newRow("short line")
            << QStringLiteral("Jan Piet") << 300 << QList<Edit>{{0, 3, 1, {}}};
        QTest::newRow("empty line")
            << QString() << 300 << QList<Edit>{{0, 0, 0, QStringLiteral("Jan")}};
    }
    void piecesWrapAsTheWholeLine()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QList<Edit>, edits);
        const QFont font = QApplication::font();
        const int height = QFontMetrics(font).height();
        ListEditLayout layout(text, font, width, height, nullptr);
        QCOMPARE(rowsOf(layout), wholeRows(text, font, width));
        for (const Edit& edit : edits) {
            const int row = edit.row < 0 ? layout.rowCount() + edit.row : edit.row;
            QVERIFY(row < layout.rowCount());
            const int column = std::clamp(layout.rowStart(row) + edit.offset +
                                              (edit.row < 0 ? layout.rowLength(row) : 0),
                                          0, static_cast<int>(text.size()));
            const int removed =
                std::min(edit.removed < 0 ? layout.rowLength(row) + edit.removed : edit.removed,
                         static_cast<int>(text.size()) - column);
            text.replace(column, removed, edit.inserted);
            layout.edit(text, column, removed, static_cast<int>(edit.inserted.size()));
            QCOMPARE(rowsOf(layout), wholeRows(text, font, width));
            QCOMPARE(layout.text(), text);
        }
        // A fresh layout of the edited line agrees, and the positions on the rows do too.
        const ListEditLayout fresh(text, font, width, height, nullptr);
        QCOMPARE(rowsOf(fresh), rowsOf(layout));
        for (int row = 0; row < layout.rowCount(); row += 7) {
            const int column = layout.rowStart(row) + layout.rowLength(row) / 2;
            QCOMPARE(layout.rowOf(column), row);
            QCOMPARE(layout.cursorToX(row, column), fresh.cursorToX(row, column));
            QCOMPARE(layout.xToCursor(row, 50), fresh.xToCursor(row, 50));
        }
    }

    // The same at the start of every row, wherever the pieces of the line begin: the rest of
    // a row taken away so that it moves up to the row before, and a word typed there.
    void everyRowStart_data()
    {
        QTest::addColumn<int>("removedBut");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("rest moves up") << 2 << QString();
        QTest::newRow("word typed") << -1 << QStringLiteral("Kees ");
    }
    void everyRowStart()
    {
        QFETCH(int, removedBut);
        QFETCH(QString, inserted);
        const QFont font = QApplication::font();
        const QString text = names(10'000);
        const ListEditLayout layout(text, font, 300, QFontMetrics(font).height(), nullptr);
        const QList<int> before = wholeRows(text, font, 300);
        for (int row = 1; row < layout.rowCount(); ++row) {
            ListEditLayout edited = layout; // the pieces are shared, never changed in place
            const int column = layout.rowStart(row);
            const int removed = removedBut < 0 ? 0 : layout.rowLength(row) - removedBut;
            const QString after = QString(text).replace(column, removed, inserted);
            edited.edit(after, column, removed, static_cast<int>(inserted.size()));
            QCOMPARE(rowsOf(edited), wholeRows(after, font, 300));
            QCOMPARE(rowsOf(layout), before);
        }
    }

    // The list draws a long line, scrolled to rows on both sides of where its pieces meet and
    // with a selection across them, pixel for pixel as one layout of the whole line draws it.
    void drawnAsTheWholeLine()
    {
        ListEdit list;
        list.resize(442, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QString line = names(12'000);
        list.setText(textcodec::fold(line).toLatin1().toStdString());
        ListEdit::Cursor cursor = list.textCursor();
        cursor.setPosition(1500);
        cursor.setPosition(5200, QTextCursor::KeepAnchor);
        list.setTextCursor(cursor);
        QCoreApplication::sendPostedEvents();
        const int height = list.fontMetrics().height();
        const int width = list.viewport()->width() - 8;
        QTextLayout whole(line, list.font(), list.viewport());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        whole.setTextOption(option);
        whole.setCacheEnabled(true);
        whole.beginLayout();
        int rows = 0;
        for (QTextLine row = whole.createLine(); row.isValid(); row = whole.createLine()) {
            row.setLineWidth(width);
            row.setPosition(QPointF(0, rows++ * height));
        }
        whole.endLayout();
        QTextCharFormat selected;
        selected.setBackground(list.palette().brush(QPalette::Highlight));
        selected.setForeground(list.palette().brush(QPalette::HighlightedText));
        const QList<QTextLayout::FormatRange> selection{{1500, 3700, selected}};
        // Without the focus, so that no caret shows.
        list.clearFocus();
        for (const int top : {0, 20, 50, 60, 100, 120, 180, rows - 10}) {
            list.verticalScrollBar()->setValue(top);
            const QImage shown = list.viewport()->grab().toImage();
            QImage expected(shown.size(), shown.format());
            expected.setDevicePixelRatio(shown.devicePixelRatio());
            expected.fill(list.palette().color(QPalette::Base));
            QPainter painter(&expected);
            painter.setPen(list.palette().color(QPalette::Text));
            // The last rows show as a full page.
            const int shownTop = list.verticalScrollBar()->value();
            QCOMPARE(shownTop, std::min(top, rows - list.verticalScrollBar()->pageStep()));
            whole.draw(&painter, QPointF(4, 4 - shownTop * height), selection);
            painter.end();
            QVERIFY2(shown == expected, qPrintable(QStringLiteral("scrolled to row %1").arg(top)));
        }
    }

    // Random edits, moves and scrolls in a list of wrapped lines of every length: after each,
    // the scroll bar counts every screen row, its value names the row the view starts with
    // (setting it again moves nothing), and after an edit or a move of the caret (by the keys
    // or the program) the caret is in view.
    void viewFollowsEdits()
    {
        ListEdit list;
        list.resize(260, 180);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setFocus();
        QRandomGenerator random(2212);
        std::string text;
        for (int i = 0; i < 120; ++i)
            text +=
                textcodec::fold(names(random.bounded(1, 900), i)).toLatin1().toStdString() + "\r\n";
        list.setText(text);
        QScrollBar* bar = list.verticalScrollBar();
        const QList<QKeyCombination> keys{
            Qt::Key_X | Qt::NoModifier,         Qt::Key_Space | Qt::NoModifier,
            Qt::Key_Backspace | Qt::NoModifier, Qt::Key_Delete | Qt::NoModifier,
            Qt::Key_Return | Qt::NoModifier,    Qt::Key_Up | Qt::NoModifier,
            Qt::Key_Down | Qt::NoModifier,      Qt::Key_PageUp | Qt::NoModifier,
            Qt::Key_PageDown | Qt::NoModifier,  Qt::Key_End | Qt::NoModifier,
            Qt::ControlModifier | Qt::Key_Z,    Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z,
            Qt::ControlModifier | Qt::Key_V,    Qt::ControlModifier | Qt::Key_End,
            Qt::ControlModifier | Qt::Key_Home};
        QGuiApplication::clipboard()->setText(names(700, 3) + QStringLiteral("\n") + names(90));
        for (int round = 0; round < 400; ++round) {
            const int choice = random.bounded(static_cast<int>(keys.size()) + 2);
            const std::string bytesBefore(list.bytes());
            const qsizetype caretBefore = list.textCursor().position();
            if (choice == keys.size()) {
                ListEdit::Cursor cursor = list.textCursor();
                cursor.setPosition(random.bounded(static_cast<int>(list.bytes().size()) + 1));
                list.setTextCursor(cursor);
                list.ensureCursorVisible();
            } else if (choice == keys.size() + 1) {
                bar->setValue(random.bounded(bar->maximum() + 1));
            } else {
                const QKeyCombination key = keys[choice];
                QTest::keyClick(&list, key.key(), key.keyboardModifiers());
            }
            QCoreApplication::sendPostedEvents();
            // Every line measured, the count the scroll bar keeps is exact.
            qsizetype rows = 0;
            for (qsizetype l = 0; l < list.lineCount(); ++l)
                rows += list.rowsOfLine(l);
            QCoreApplication::sendPostedEvents();
            QCOMPARE(bar->maximum(), std::max<qsizetype>(0, rows - bar->pageStep()));
            const qsizetype caret = list.textCursor().position();
            const QRect at = list.characterRect(caret);
            if (caret != caretBefore || list.bytes() != bytesBefore)
                QVERIFY2(list.viewport()->rect().contains(at),
                         qPrintable(QStringLiteral("round %1").arg(round)));
            const int value = bar->value();
            bar->setValue(value == 0 ? 1 : value - 1);
            bar->setValue(value);
            QCOMPARE(list.characterRect(caret), at);
        }
    }

    // The list shows a long line with the rows of one whole layout at its width, after
    // typing, a line break typed and taken away again, a paste of many words and a narrower
    // view.
    void listRowsAsTheWholeLine()
    {
        ListEdit list;
        list.resize(442, 420);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setFocus();
        const QString line = names(20'000);
        list.setText(textcodec::fold(line).toLatin1().toStdString());
        const auto check = [&list](const char* step, bool edited = true) {
            QCoreApplication::sendPostedEvents();
            list.viewport()->repaint();
            const int width = list.viewport()->width() - 8;
            for (qsizetype l = 0; l < list.lineCount(); ++l) {
                ListEdit::Cursor cursor = list.textCursor();
                cursor.setPosition(0);
                for (qsizetype i = 0; i < l; ++i)
                    cursor.movePosition(QTextCursor::NextBlock);
                const qsizetype start = cursor.position();
                cursor.movePosition(QTextCursor::EndOfBlock);
                const QString shown = textcodec::decode(
                    list.bytes().substr(size_t(start), size_t(cursor.position() - start)));
                const QList<int> rows = wholeRows(shown, list.font(), width);
                QVERIFY2(list.rowsOfLine(l) == rows.size(), step);
            }
            // After an edit the caret is in view.
            if (edited)
                QVERIFY2(list.viewport()->rect().contains(
                             list.characterRect(list.textCursor().position())),
                         step);
        };
        ListEdit::Cursor cursor = list.textCursor();
        cursor.setPosition(10'000);
        list.setTextCursor(cursor);
        list.ensureCursorVisible();
        check("start");
        QTest::keyClicks(&list, QStringLiteral("Kees "));
        check("typed");
        QTest::keyClick(&list, Qt::Key_Backspace);
        check("erased");
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(list.lineCount(), 2);
        check("line break");
        QTest::keyClick(&list, Qt::Key_Backspace);
        QCOMPARE(list.lineCount(), 1);
        check("joined");
        QGuiApplication::clipboard()->setText(names(3000, 500));
        QTest::keyClick(&list, Qt::Key_V, Qt::ControlModifier);
        check("pasted");
        QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier);
        check("undone");
        list.resize(301, 420);
        check("narrower", false);
        QTest::keyClicks(&list, QStringLiteral("Jan"));
        check("typed again");
        QTest::keyClick(&list, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&list, Qt::Key_Delete);
        check("deleted at the start");
    }
};

QTEST_MAIN(TestListEditLayout)
#include "tst_listeditlayout.moc"
