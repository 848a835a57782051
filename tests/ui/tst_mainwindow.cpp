// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFixture.h"
#include "controls/PictureButton.h"
#include "tests/TestBytes.h"
#include "tests/WindowControls.h"
#include "ui/TfMain.h"

#include <QApplication>
#include <QTest>

using namespace std::string_literals;

namespace {

const char* const kTable[3][4] = {
    {"Groep", "Voornaam", "Tussenvoegsel", "Achternaam"},
    {"4", "Jelmar", "van der", "Vlietman"},
    {"5", "Roosje", "de", "Brink"},
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    WindowFixture fixture;

private slots:
    // Not yet shown: some tests look at the window before its first showing.
    void init() { QVERIFY(fixture.open(false)); }
    void cleanup() { fixture.close(); }

    // Right after the show handler the titles carry the marker and no data cell does.
    void sampleTableAfterFormShow()
    {
        // FormShow is called on the window before it is first shown, so no paint has run yet and
        // the title cells still end in the marker byte that the first paint removes.
        fMain->FormShow();
        QCOMPARE(form::Grid()->colCount(), 4);
        QCOMPARE(form::Grid()->rowCount(), 3);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                // The expected bytes are the table text plus the marker on row 0 only. For
                // example, (0, 0) must read "Groep" followed by the marker, while (1, 1) must read
                // plain "Jelmar".
                const QByteArray expected = QByteArray(kTable[r][c]) + (r == 0 ? "\xA0" : "");
                QCOMPARE(bytes(form::Grid()->getCellEx(c, r)), expected);
            }
        }
        // The grid width is already fixed here, before any showing, and the later tests expect the
        // same 467 after a normal and a maximised show.
        QCOMPARE(form::Grid()->width(), 467);
    }

    // Once painted, the titles are plain and the current cell (0, 1) is marked.
    void firstShowing()
    {
        fMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(fMain));
        // QTRY is used because the marks change only when painting runs after exposure. The
        // current cell (0, 1) gains the marker and the titles lose theirs.
        QTRY_COMPARE(bytes(form::Grid()->getCellEx(0, 1)), QByteArray("4\xA0"));
        for (int c = 0; c < 4; ++c)
            QTRY_COMPARE(bytes(form::Grid()->getCellEx(c, 0)), QByteArray(kTable[0][c]));
        // (1, 1) is not the current cell, so its text stays unmarked.
        QCOMPARE(bytes(form::Grid()->getCellEx(1, 1)), QByteArray("Jelmar"));

        QCOMPARE(fMain->windowTitle(), QStringLiteral("Pluvana"));
        QCOMPARE(fMain->size(), QSize(919, 620));
        QCOMPARE(form::Grid()->width(), 467);
        QCOMPARE(bytes(form::Memo()->text()),
                 QByteArray("Hier komen de leerlingennamen te \r\nstaan.\r\n"
                            "Op elke regel \xE9\xE9n naam.\r\n"));
        // The length counts bytes, with each CRLF as two and each escaped byte as one: 35 for the
        // first line, 8 for the second and 25 for the third make 68.
        QCOMPARE(form::Memo()->text().size(), size_t(68));
        // Focus goes to the read-only instructions control, not to the editable list.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form::mToelichting()));
        QVERIFY(form::mToelichting()->isReadOnly());
        QVERIFY(!form::Memo()->isReadOnly());
    }

    // Started maximised, the grid still gets half the normal window width.
    void startedMaximised()
    {
        fMain->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(fMain));
        QCOMPARE(form::Grid()->width(), 467);
        // The splitter starts exactly where the grid ends, since the grid's left edge is 0.
        QCOMPARE(form::Splitter()->x(), 467);
    }

    // The aligned controls at the stored client size of 919 by 620.
    void alignedPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::newRow("top panel") << "AdvPanel1" << QRect(0, 0, 919, 100);
        QTest::newRow("bottom panel") << "pOnder" << QRect(0, 520, 919, 100);
        QTest::newRow("import button") << "tbImporteer" << QRect(1, 1, 113, 98);
        // 805 is 919 minus the button width 113 minus 1, which mirrors the one-pixel inset of the
        // import button at x = 1.
        QTest::newRow("save button") << "tbBewaar" << QRect(805, 1, 113, 98);
        QTest::newRow("stop button") << "tbStop" << QRect(1, 1, 113, 98);
        // The vertical places fit together: 100 for the top panel, 420 for the middle and 100 for
        // the bottom make 620. Across, the grid's 467, the splitter's 10 and the list's 442 make
        // 919.
        QTest::newRow("grid") << "Grid" << QRect(0, 100, 467, 420);
        QTest::newRow("splitter") << "Splitter" << QRect(467, 100, 10, 420);
        QTest::newRow("list") << "Memo" << QRect(477, 100, 442, 420);
    }

    void alignedPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        fMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(fMain));
        // Controls are looked up by object name. The QVERIFY stops the test before geometry() is
        // called on a missing control.
        auto* control = fMain->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), place);
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::newRow("import") << "tbImporteer"
                                << "&Importeer"
                                << "Klik hier om een csv-bestand in te lezen...";
        QTest::newRow("transfer") << "tbNaarmemo"
                                  << "&Zet in de lijst"
                                  << "Klik hier om de selectie in een leerlingenlijst te zetten...";
        QTest::newRow("save") << "tbBewaar"
                              << "&Bewaar"
                              << "Klik hier om de leerlingenlijst op te slaan...";
        QTest::newRow("stop") << "tbStop"
                              << "&Stop"
                              << "Klik hier om dit hulpprogramma te verlaten...";
    }

    // No show happens here, because init leaves the window unshown. These properties are fixed at
    // construction.
    void buttons()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        auto* button = fMain->findChild<PictureButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolTip(), hint);
        QCOMPARE(button->size(), QSize(113, 98));
        // NoFocus lets a click on a button leave the keyboard focus where it was.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(button->isEnabled());
    }

    void labels()
    {
        QCOMPARE(form::lCSV()->text(), QStringLiteral("CSV-bestand"));
        QCOMPARE(form::lZBR()->text(), QStringLiteral("Leerlingenlijst"));
        // pixelSize() is compared, so the fonts must be set in pixels.
        QCOMPARE(form::lCSV()->font().pixelSize(), 27);
        QCOMPARE(fMain->font().pixelSize(), 16);
        QCOMPARE(form::Grid()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(form::mToelichting()->viewport()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(form::Grid()->minimumWidth(), 353);
        QCOMPARE(form::Memo()->minimumWidth(), 300);
    }

    // Alt+S closes the window whichever control has the keyboard focus.
    void altSCloses_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("instructions") << "mToelichting";
        QTest::newRow("grid") << "Grid";
        QTest::newRow("list") << "Memo";
    }

    void altSCloses()
    {
        QFETCH(QString, focus);
        fMain->show();
        // The test waits for an active window, not just an exposed one, because the key click
        // below must reach the focused control.
        QVERIFY(QTest::qWaitForWindowActive(fMain));
        auto* target = fMain->findChild<QWidget*>(focus);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_S, Qt::AltModifier);
        // QTRY is used because the window may hide only after the event loop has handled the
        // close.
        QTRY_VERIFY(!fMain->isVisible());
    }

    // Alt and the underlined letter click the other buttons too.
    void accelerators()
    {
        fMain->show();
        QVERIFY(QTest::qWaitForWindowActive(fMain));
        int clicked = 0;
        // Both buttons feed one counter. Alt+Z must click only the button whose caption underlines
        // Z, so the count must end at exactly 1 and not 2.
        connect(form::tbNaarmemo(), &QAbstractButton::clicked, [&] { ++clicked; });
        connect(form::tbBewaar(), &QAbstractButton::clicked, [&] { ++clicked; });
        form::Memo()->setFocus();
        QTest::keyClick(form::Memo(), Qt::Key_Z, Qt::AltModifier);
        QTRY_COMPARE(clicked, 1);
    }
};

// QTEST_MAIN creates the application object and runs each private slot in turn, with init before
// it and cleanup after it, so every test starts on a new window.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
