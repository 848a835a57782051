#include "ListFixture.h"
#include "WindowFixture.h"
#include "controls/SystemColors.h"
#include "core/ListLines.h"

#include <QTest>

using namespace listfixture;

class TestTransfer : public QObject {
    Q_OBJECT

private:
    void transfer() { form::tbNaarmemo()->click(); }

    WindowFixture fixture;

private slots:
    void init() { QVERIFY(fixture.open()); }
    void cleanup() { fixture.close(); }

    void sampleTransfer()
    {
        QCOMPARE(listOf(*fMain), placeholder());
        QCOMPARE(form::Memo()->color(), syscolors::window());
        setMarks(*fMain, sampleNames());
        transfer();
        QCOMPARE(listOf(*fMain), sampleList());
        QCOMPARE(listOf(*fMain).size(), 44);
        QCOMPARE(form::Memo()->color(), syscolors::yellow());

        // Again without changing the marks: the same list, still yellow; the grid untouched.
        transfer();
        QCOMPARE(listOf(*fMain), sampleList());
        QCOMPARE(form::Memo()->color(), syscolors::yellow());
        QCOMPARE(form::Grid()->getCellEx(1, 1), std::string_view("Jelmar\xA0"));
        QCOMPARE(form::Grid()->getCellEx(0, 1), std::string_view("4"));
        QCOMPARE(form::Grid()->getCellEx(1, 0), std::string_view("Voornaam"));
    }

    // The list is replaced on every click; the colour turns yellow only when a line was added.
    void listAndColour_data()
    {
        QTest::addColumn<QList<QPoint>>("marks");
        QTest::addColumn<bool>("startYellow");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("yellow");
        QTest::newRow("nothing marked, white stays white")
            << QList<QPoint>{} << false << QByteArray() << false;
        QTest::newRow("nothing marked, yellow stays yellow")
            << QList<QPoint>{} << true << QByteArray() << true;
        QTest::newRow("gap") << QList<QPoint>{{1, 1}, {3, 1}} << false
                             << QByteArray("Jelmar\xA0Vlietman\xA0\r\n") << true;
        QTest::newRow("first row without marks gives no blank line")
            << QList<QPoint>{{3, 2}, {0, 2}} << false
            << QByteArray("5\xA0"
                          "Brink\xA0\r\n")
            << true;
    }
    void listAndColour()
    {
        QFETCH(QList<QPoint>, marks);
        QFETCH(bool, startYellow);
        QFETCH(QByteArray, list);
        QFETCH(bool, yellow);
        form::Memo()->setColor(startYellow ? syscolors::yellow() : syscolors::window());
        setMarks(*fMain, marks);
        transfer();
        QCOMPARE(listOf(*fMain), list);
        QCOMPARE(form::Memo()->color(), yellow ? syscolors::yellow() : syscolors::window());
    }

    // Texts as they are: blanks, CR LF, a 0xA0 inside, marked empty cells, titles.
    void cellTextsUnchanged()
    {
        StringGrid* grid = form::Grid();
        grid->setCellEx(1, 0, "Voornaam\xA0");
        grid->setCellEx(1, 1, " Jan \xA0");
        grid->setCellEx(2, 1,
                        "van\xA0"
                        "der");
        grid->setCellEx(3, 1, "de\r\nVries\xA0");
        grid->setCellEx(0, 2, "\xA0");
        grid->setCellEx(1, 2, "\xA0");
        grid->setCellEx(0, 1, "4");
        grid->setCellEx(2, 2, "de");
        grid->setCellEx(3, 2, "Brink");
        transfer();
        QCOMPARE(listOf(*fMain), QByteArray(" Jan \xA0"
                                            "de\r\nVries\xA0\r\n\xA0\xA0\r\n"));
        QCOMPARE(form::Memo()->lineCount(), 4); // the CR LF shows as a line break
    }

    // A school board's worth of rows: the list holds exactly the lines the list rule makes,
    // each followed by CR LF, whatever the rows hold (rows without marks, marks in any
    // column, a CR LF inside a cell, marked empty cells).
    void largeTransferGivesTheRuleBytes()
    {
        auto* grid = fMain->findChild<StringGrid*>("Grid");
        auto* list = fMain->findChild<ListEdit*>("Memo");
        QVERIFY(grid && list);
        const int rows = 100'000;
        grid->setColCount(5);
        grid->setRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            const std::string n = std::to_string(r);
            grid->setCellEx(0, r, r % 7 == 0 ? core::mark("6") : "6");
            grid->setCellEx(1, r, r % 11 == 0 ? "Voornaam" + n : core::mark("Voornaam" + n));
            grid->setCellEx(2, r, r % 3 == 0 ? core::mark("") : "van der");
            grid->setCellEx(3, r,
                            r % 13 == 0 ? core::mark("de\r\nVries" + n) : core::mark("Achternaam"));
            grid->setCellEx(4, r, r % 5 == 0 ? "\xA0x" : core::mark("\xE9\x80"));
        }
        std::string expected;
        for (const std::string& line :
             core::listLines(grid->rowCount(), grid->colCount(),
                             [grid](int col, int row) { return grid->getCellEx(col, row); }))
            expected += line + "\r\n";
        QVERIFY(expected.size() > 2'000'000);

        transfer();
        QCOMPARE(list->bytes().size(), expected.size());
        QVERIFY(list->bytes() == expected);
        // One line per row, one more for every CR LF in a cell, and the empty last line.
        QCOMPARE(list->lineCount(), rows + rows / 13 + 1);
        QCOMPARE(list->color(), syscolors::yellow());

        // A second transfer replaces the list with the same bytes.
        transfer();
        QVERIFY(list->bytes() == expected);
        QCOMPARE(list->lineCount(), rows + rows / 13 + 1);
    }

    // Whatever the list held, edits included, a transfer replaces it.
    void replacesEditedList()
    {
        form::Memo()->setFocus();
        QTest::keyClicks(form::Memo(), "extra");
        setMarks(*fMain, {{1, 2}});
        transfer();
        QCOMPARE(listOf(*fMain), QByteArray("Roosje\xA0\r\n"));
    }
};

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
