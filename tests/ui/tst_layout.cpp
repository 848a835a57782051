// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFixture.h"
#include "controls/AlignLayout.h"
#include "tests/TestBytes.h"
#include "tests/WindowControls.h"
#include "ui/LayoutRules.h"
#include "ui/TfMain.h"

#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

namespace {

// The instructions panel as the program fills it, byte for byte.
const QByteArray kInstructions =
    "Hoe maak je uit de gegevens van een CSV-bestand een leerlingenlijst?\r\n"
    "1. Klik op 'Importeer' en zoek een csv-bestand met leerlinggegevens\r\n"
    "2. Wijzig zo nodig het scheidingsteken en klik op 'Kolomtitels bovenaan'\r\n"
    "3. Klik op ok\r\n"
    "4. Versleep de kolomtitels zodat de voornamen en tussenvoegsels en achternamen naast elkaar "
    "staan\r\n"
    "5. Klik op een kolomtitel om de kolom te sorteren\r\n"
    "6. Klik bv op de kolomtitel van 'Groep' om deze kolom te sorteren\r\n"
    "7. Selecteer de kolommen die je wilt gebruiken door de linker muistoets ingedrukt te "
    "houden\r\n"
    "8. Klik op 'Zet in de lijst' om de namen in de leerlingenlijst te zetten\r\n"
    "9. Controleer de leerlingenlijst en pas die zonodig aan\r\n"
    "10. Klik op 'Bewaar', kies een geschikte naam (bv groep6) en zet die in de map met "
    "leerlingenlijsten\r\n"
    "11. Herhaal zo nodig vanaf punt 7 de procedure\r\n"
    "\xA9 Uitgeverij Pluvana\r\n";

const QPoint kDown(5, 200);

// A splitter drag with real mouse events.
void dragSplitter(int dx)
{
    QWidget* splitter = form::Splitter();
    QTest::mousePress(splitter, Qt::LeftButton, {}, kDown);
    QTest::mouseMove(splitter, kDown + QPoint(dx, 0));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, kDown + QPoint(dx, 0));
}

// Where the labels belong for the transfer button's and the save button's Lefts, with the
// widths the labels' font gives their texts.
int expectedCsvLeft(int naarmemoLeft)
{
    return 113 + (naarmemoLeft - 113) / 2 - form::lCSV()->width() / 2;
}

int expectedZbrLeft(int naarmemoLeft, int bewaarLeft)
{
    const int b = naarmemoLeft + 113;
    return (bewaarLeft - b) / 2 + b - form::lZBR()->width() / 2;
}

// The instructions scrolled down with a selection, as a user may leave them.
void scrollAndSelect()
{
    ListEdit* panel = form::mToelichting();
    ListEdit::Cursor cursor = panel->textCursor();
    cursor.setPosition(20);
    cursor.setPosition(40, QTextCursor::KeepAnchor);
    panel->setTextCursor(cursor);
    QScrollBar* bar = panel->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
}

bool resizeWindow(int width, int height)
{
    fMain->resize(width, height);
    return QTest::qWaitFor([&] { return fMain->size() == QSize(width, height); });
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT

    WindowFixture fixture;

private slots:
    void init() { QVERIFY(fixture.open()); }
    void cleanup() { fixture.close(); }

    // The rules with the stored sizes, and halving toward zero where a gap is negative.
    void rules_data()
    {
        QTest::addColumn<int>("splitterLeft");
        QTest::addColumn<int>("bewaarLeft");
        QTest::addColumn<int>("csvWidth");
        QTest::addColumn<int>("zbrWidth");
        QTest::addColumn<int>("naarmemoLeft");
        QTest::addColumn<int>("csvLeft");
        QTest::addColumn<int>("zbrLeft");
        QTest::newRow("stored sizes") << 467 << 805 << 161 << 166 << 411 << 182 << 581;
        // b = 524; the save button 5 pixels left of it: -5 / 2 is -2, not -3.
        QTest::newRow("negative gap right") << 467 << 519 << 161 << 166 << 411 << 182 << 439;
        // a = 108 - 113 = -5, halved to -2.
        QTest::newRow("negative gap left") << 164 << 805 << 161 << 166 << 108 << 31 << 430;
        QTest::newRow("odd gaps, even labels") << 500 << 806 << 160 << 170 << 444 << 198 << 596;
    }

    void rules()
    {
        QFETCH(int, splitterLeft);
        QFETCH(int, bewaarLeft);
        QFETCH(int, csvWidth);
        QFETCH(int, zbrWidth);
        QFETCH(int, naarmemoLeft);
        QFETCH(int, csvLeft);
        QFETCH(int, zbrLeft);
        const int naarmemo = layoutrules::naarmemoLeft(splitterLeft, 113);
        QCOMPARE(naarmemo, naarmemoLeft);
        QCOMPARE(layoutrules::csvLeft(naarmemo, 113, 113, csvWidth), csvLeft);
        QCOMPARE(layoutrules::zbrLeft(naarmemo, 113, bewaarLeft, zbrWidth), zbrLeft);
    }

    void instructionsWidthRule()
    {
        QCOMPARE(layoutrules::toelichtingWidth(919, 113), 806);
        QCOMPARE(layoutrules::toelichtingWidth(100, 113), -13);
    }

    // After start-up at the stored size of 919 by 620.
    void startUp()
    {
        QCOMPARE(fMain->size(), QSize(919, 620));
        QCOMPARE(form::Grid()->width(), 467);
        QCOMPARE(form::Splitter()->x(), 467);
        QCOMPARE(form::tbNaarmemo()->geometry(), QRect(411, 1, 113, 98));
        QCOMPARE(form::tbBewaar()->x(), 805);
        QCOMPARE(form::lCSV()->x(), expectedCsvLeft(411));
        QCOMPARE(form::lZBR()->x(), expectedZbrLeft(411, 805));
        QCOMPARE(form::lCSV()->y(), 32);
        QCOMPARE(form::lZBR()->y(), 32);
        QCOMPARE(form::mToelichting()->geometry(), QRect(112, 1, 806, 98));
        QVERIFY(form::AdvPanel1()->findChild<QScrollBar*>() == nullptr);
        QVERIFY(AlignLayout::of(form::Grid())->horizontalScrollBar()->isHidden());
        QVERIFY(AlignLayout::of(form::Grid())->verticalScrollBar()->isHidden());
    }

    // Thirteen lines, each with CR LF, the credit line with the copyright sign 0xA9.
    void instructionsText()
    {
        const QByteArray text = bytes(form::mToelichting()->text());
        QCOMPARE(text, kInstructions);
        QCOMPARE(text.count("\r\n"), 13);
        QVERIFY(text.endsWith("\r\n\xA9 Uitgeverij Pluvana\r\n"));
        QVERIFY(form::mToelichting()->isReadOnly());
    }

    // Widening or narrowing keeps the grid, the transfer button and the grid's label; the
    // list's label follows the save button; the instructions get the new width.
    void resizeKeepsTheGrid_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wider") << 1200;
        QTest::newRow("narrower") << 800;
        QTest::newRow("odd") << 1001;
        QTest::newRow("back to the stored width") << 919;
    }

    void resizeKeepsTheGrid()
    {
        QFETCH(int, width);
        const int csvLeft = form::lCSV()->x();
        QVERIFY(resizeWindow(width, 700));
        QCOMPARE(form::Grid()->width(), 467);
        QCOMPARE(form::Splitter()->x(), 467);
        QCOMPARE(form::tbNaarmemo()->x(), 411);
        QCOMPARE(form::lCSV()->x(), csvLeft);
        const int bewaarLeft = width - 1 - 113;
        QCOMPARE(form::tbBewaar()->x(), bewaarLeft);
        QCOMPARE(form::lZBR()->x(), expectedZbrLeft(411, bewaarLeft));
        QCOMPARE(form::mToelichting()->geometry(), QRect(112, 1, width - 113, 98));
        QCOMPARE(form::Memo()->geometry(), QRect(477, 100, width - 477, 700 - 200));
        QCOMPARE(bytes(form::mToelichting()->text()), kInstructions);
    }

    // A resize refills the instructions and shows them from the top, nothing selected.
    void resizeResetsTheInstructions()
    {
        ListEdit* panel = form::mToelichting();
        scrollAndSelect();
        panel->lines().clear();
        panel->lines().add("iets anders");
        QVERIFY(resizeWindow(1000, 620));
        QCOMPARE(bytes(panel->text()), kInstructions);
        QCOMPARE(panel->verticalScrollBar()->value(), 0);
        QVERIFY(!panel->textCursor().hasSelection());
        QCOMPARE(panel->textCursor().position(), 0);
        QCOMPARE(panel->width(), 1000 - 113);
    }

    // A splitter drag places the transfer button and the labels again but leaves the
    // instructions alone: their width, text, scroll position and selection.
    void splitterDragLeavesTheInstructions()
    {
        ListEdit* panel = form::mToelichting();
        scrollAndSelect();
        const int scrolled = panel->verticalScrollBar()->value();
        dragSplitter(100);
        QCOMPARE(form::Grid()->width(), 567);
        QCOMPARE(form::Splitter()->x(), 567);
        QCOMPARE(form::tbNaarmemo()->x(), 511);
        QCOMPARE(form::lCSV()->x(), expectedCsvLeft(511));
        QCOMPARE(form::lZBR()->x(), expectedZbrLeft(511, 805));
        QCOMPARE(panel->verticalScrollBar()->value(), scrolled);
        QCOMPARE(panel->textCursor().selectionStart(), 20);
        QCOMPARE(panel->textCursor().selectionEnd(), 40);
        QCOMPARE(panel->geometry(), QRect(112, 1, 806, 98));
        QCOMPARE(bytes(panel->text()), kInstructions);
    }

    // Dragging the splitter as far as it goes either way.
    void splitterDrags_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("gridWidth");
        QTest::newRow("far left") << -1000 << 353;
        QTest::newRow("a little left") << -14 << 453;
        QTest::newRow("far right") << 1000 << 919 - 40;
    }

    void splitterDrags()
    {
        QFETCH(int, dx);
        QFETCH(int, gridWidth);
        dragSplitter(dx);
        QCOMPARE(form::Grid()->width(), gridWidth);
        QCOMPARE(form::Splitter()->x(), gridWidth);
        const int naarmemo = gridWidth - 56;
        QCOMPARE(form::tbNaarmemo()->x(), naarmemo);
        QCOMPARE(form::lCSV()->x(), expectedCsvLeft(naarmemo));
        // The list keeps at least 300 pixels, cut off at the window's right edge if need be.
        QCOMPARE(form::Memo()->x(), gridWidth + 10);
        QCOMPARE(form::Memo()->width(), std::max(300, 919 - gridWidth - 10));
    }

    // The window's layout at several widths, after an optional splitter drag: the content
    // scrolls only when the window is narrower than the grid and the splitter; the panels,
    // the save button, the list's label and the instructions follow the window's width,
    // while the list keeps its 300 pixels and is cut off at the right edge.
    void layoutAtWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("dx");        // splitter drag after the resize
        QTest::addColumn<int>("gridWidth"); // expected
        QTest::addColumn<bool>("scrolls");  // expected
        QTest::addColumn<int>("panelWidth");
        QTest::newRow("stored width") << 919 << 0 << 467 << false << 919;
        QTest::newRow("600") << 600 << 0 << 467 << false << 600;
        QTest::newRow("just wide enough") << 477 << 0 << 467 << false << 477;
        QTest::newRow("a pixel too narrow") << 476 << 0 << 467 << true << 477;
        QTest::newRow("400") << 400 << 0 << 467 << true << 477;
        QTest::newRow("far right") << 919 << 1000 << 879 << false << 919;
        QTest::newRow("far right at 600") << 600 << 1000 << 560 << false << 600;
        QTest::newRow("far left at 600") << 600 << -1000 << 353 << false << 600;
    }

    void layoutAtWidths()
    {
        QFETCH(int, width);
        QFETCH(int, dx);
        QFETCH(int, gridWidth);
        QFETCH(bool, scrolls);
        QFETCH(int, panelWidth);
        QVERIFY(resizeWindow(width, 620));
        if (dx != 0)
            dragSplitter(dx);
        AlignLayout* layout = AlignLayout::of(form::Grid());
        QCOMPARE(form::Grid()->width(), gridWidth);
        QCOMPARE(layout->horizontalScrollBar()->isVisible(), scrolls);
        QVERIFY(layout->verticalScrollBar()->isHidden());
        QCOMPARE(form::AdvPanel1()->geometry(), QRect(0, 0, panelWidth, 100));
        QCOMPARE(form::pOnder()->width(), panelWidth);
        const int bewaarLeft = panelWidth - 1 - 113;
        QCOMPARE(form::tbBewaar()->x(), bewaarLeft);
        QCOMPARE(form::mToelichting()->geometry(), QRect(112, 1, panelWidth - 113, 98));
        QCOMPARE(form::Memo()->x(), gridWidth + 10);
        QCOMPARE(form::Memo()->width(), std::max(300, panelWidth - gridWidth - 10));
        // The transfer button's middle pixel column is the splitter's leftmost one.
        QCOMPARE(form::tbNaarmemo()->x(), gridWidth - 56);
        QCOMPARE(form::tbNaarmemo()->mapTo(fMain, QPoint(56, 0)).x(), form::Splitter()->x());
        QCOMPARE(form::lCSV()->x(), expectedCsvLeft(gridWidth - 56));
        QCOMPARE(form::lZBR()->x(), expectedZbrLeft(gridWidth - 56, bewaarLeft));
    }

    // With the content scrolled, a resize and a splitter drag still centre the transfer
    // button on the splitter.
    void centredOnTheSplitterWhenScrolled()
    {
        QVERIFY(resizeWindow(400, 620));
        QScrollBar* bar = AlignLayout::of(form::Grid())->horizontalScrollBar();
        QVERIFY(bar->isVisible());
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 0);
        auto centred = [] {
            return form::tbNaarmemo()->mapTo(fMain, QPoint(56, 0)).x() == form::Splitter()->x();
        };
        QVERIFY(centred());

        QVERIFY(resizeWindow(340, 620));
        QVERIFY(bar->value() > 0);
        QVERIFY(centred());
        QCOMPARE(form::tbNaarmemo()->x(), 467 - 56);

        // Far left: the grid's minimum width still needs scrolling in a window this narrow.
        dragSplitter(-1000);
        QCOMPARE(form::Grid()->width(), 353);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->value() > 0);
        QVERIFY(centred());
        QCOMPARE(form::tbNaarmemo()->x(), 353 - 56);

        bar->setValue(0);
        QVERIFY(centred());
    }

    // Escape ends a drag without changing a width; the handler still runs and changes
    // nothing.
    void escapeKeepsTheWidths()
    {
        form::tbNaarmemo()->move(0, 1); // the handler puts it back
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::mousePress(form::Splitter(), Qt::LeftButton, {}, kDown);
        QTest::mouseMove(form::Splitter(), kDown + QPoint(200, 0));
        QTest::keyClick(focus, Qt::Key_Escape);
        QTest::mouseRelease(form::Splitter(), Qt::LeftButton, {}, kDown + QPoint(200, 0));
        QCOMPARE(form::Grid()->width(), 467);
        QCOMPARE(form::Splitter()->x(), 467);
        QCOMPARE(form::Memo()->geometry(), QRect(477, 100, 442, 420));
        QCOMPARE(form::tbNaarmemo()->x(), 411);
        QCOMPARE(form::lCSV()->x(), expectedCsvLeft(411));
        QVERIFY(!fMain->findChild<QWidget*>(QStringLiteral("splitterDragBar")));
    }

    // The window scrolls when narrower than the grid and the splitter, or lower than the two
    // panels together; the list's minimum width does not count.
    void windowScrollBars_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("stored size") << QSize(919, 620) << false << false;
        QTest::newRow("narrower than grid and list") << QSize(776, 620) << false << false;
        QTest::newRow("just wide enough") << QSize(477, 620) << false << false;
        QTest::newRow("a pixel too narrow") << QSize(476, 620) << true << false;
        QTest::newRow("just high enough") << QSize(919, 200) << false << false;
        QTest::newRow("a pixel too low") << QSize(919, 199) << false << true;
        QTest::newRow("too low") << QSize(919, 150) << false << true;
        QTest::newRow("both") << QSize(450, 150) << true << true;
        // The vertical scroll bar takes width, so the window is then too narrow as well.
        QTest::newRow("wide enough but too low") << QSize(480, 150) << true << true;
    }

    void windowScrollBars()
    {
        QFETCH(QSize, size);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        QVERIFY(resizeWindow(size.width(), size.height()));
        AlignLayout* layout = AlignLayout::of(form::Grid());
        QCOMPARE(layout->horizontalScrollBar()->isVisible(), horizontal);
        QCOMPARE(layout->verticalScrollBar()->isVisible(), vertical);
        if (horizontal) {
            // Scrolled to the end, the splitter's right edge meets the window's right edge.
            QScrollBar* bar = layout->horizontalScrollBar();
            bar->setValue(bar->maximum());
            QCOMPARE(form::Splitter()->x() + form::Splitter()->width(), layout->clientRect().width());
        }
        if (vertical) {
            QScrollBar* bar = layout->verticalScrollBar();
            bar->setValue(bar->maximum());
            QCOMPARE(form::pOnder()->y() + 100, layout->clientRect().height());
        }
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
