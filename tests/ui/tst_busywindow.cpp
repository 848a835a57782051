// SPDX-License-Identifier: GPL-3.0-or-later
// The window while long work runs: a sort, a transfer and a load are held on their worker
// while the user drops a file, clicks "Importeer", closes the window or drags a column title.
// Whatever comes in between, the grid, its marks and the list end as the work alone leaves
// them, and a saved list is the list as shown.
#include "ListFixture.h"
#include "WindowFixture.h"
#include "controls/ErrorDisplay.h"
#include "controls/SaveFileDialog.h"
#include "csvimport/GridImportDialog.h"
#include "csvimport/ImportSettingsDialog.h"
#include "tests/LongWorkHelpers.h"
#include "tests/TestBytes.h"
#include "tests/ui/DropFixture.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace listfixture;
using longwork::HeldWork;

class TestBusyWindow : public QObject {
    Q_OBJECT

    WindowFixture window_;
    QTemporaryDir dir_;
    QString loadFile_; // what "Importeer" chooses
    QString dropFile_; // what is dropped
    int chooserAsked_ = 0;
    int settingsSeen_ = 0;      // import settings dialogs that came
    int settingsWhileBusy_ = 0; // of those, the ones that came while long work ran
    QPointer<ImportSettingsDialog> lastSettings_;
    QStringList errors_;
    QTimer okWatcher_;

    StringGrid* grid() const { return window_.grid(); }

    // Three pupils, not in the order of their group; the names of all three selected, so
    // that painting marks them.
    void fillGrid()
    {
        core::CellTable table(4, 4);
        const char* cells[4][4] = {{"Groep", "Voornaam", "Tussenvoegsel", "Achternaam"},
                                   {"7", "Roosje", "de", "Brink"},
                                   {"4", "Jelmar", "van der", "Vlietman"},
                                   {"5", "Anna", "ter", "Bos"}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                table.setCell(c, r, cells[r][c]);
        grid()->setTable(std::move(table));
        QWidget* surface = grid()->viewport();
        QTest::mousePress(surface, Qt::LeftButton, {}, grid()->cellRect(1, 1).center());
        QMouseEvent move(QEvent::MouseMove, grid()->cellRect(3, 3).center(),
                         surface->mapToGlobal(grid()->cellRect(3, 3).center()), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, grid()->cellRect(3, 3).center());
        grid()->viewport()->repaint();
        QCOMPARE(bytes(grid()->getCellEx(1, 3)), QByteArray("Anna\xA0"));
    }

    // A drag of the first column's title onto the third, with real mouse events.
    void dragFirstTitle()
    {
        QWidget* surface = grid()->viewport();
        const QPoint from = grid()->cellRect(0, 0).center();
        const QPoint to = grid()->cellRect(2, 0).center();
        QTest::mousePress(surface, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, surface->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    }

    void startWork(const QString& work)
    {
        if (work == QLatin1String("sort"))
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                              grid()->cellRect(0, 0).center());
        else if (work == QLatin1String("transfer"))
            QTest::mouseClick(form::tbNaarmemo(), Qt::LeftButton);
        else
            QTest::mouseClick(form::tbImporteer(), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        loadFile_ = putIn(dir_, QStringLiteral("groep8.csv"), "Naam;Groep\r\nDaan;8\r\nEva;8\r\n");
        dropFile_ = putIn(dir_, QStringLiteral("groep3.csv"), "Naam;Groep\r\nBram;3\r\n");
        errordisplay::setSink([this](const QString& text) { errors_ << text; });
        GridImportDialog::setFileChooser([this] {
            ++chooserAsked_;
            return loadFile_;
        });
        // Whenever the import settings dialog is on top, "OK" is pressed (a dialog whose load
        // runs refuses that).
        okWatcher_.setInterval(5);
        connect(&okWatcher_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<ImportSettingsDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (dialog != lastSettings_) {
                lastSettings_ = dialog;
                ++settingsSeen_;
                settingsWhileBusy_ += LongWork::isBusy() ? 1 : 0;
            }
            dialog->accept();
        });
        okWatcher_.start();
    }

    void cleanupTestCase()
    {
        GridImportDialog::setFileChooser({});
        errordisplay::setSink({});
        SaveFileDialog::setAnswer({});
    }

    void init()
    {
        chooserAsked_ = 0;
        settingsSeen_ = 0;
        settingsWhileBusy_ = 0;
        errors_.clear();
        QVERIFY(window_.open());
        fillGrid();
    }

    void cleanup() { window_.close(); }

    void intrusionWhileHeld_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("intrusion");
        for (const char* work : {"sort", "transfer", "load"})
            for (const char* intrusion : {"drop", "importeer", "close", "column move"})
                QTest::addRow("%s, %s", work, intrusion)
                    << QString::fromLatin1(work) << QString::fromLatin1(intrusion);
    }

    void intrusionWhileHeld()
    {
        QFETCH(QString, work);
        QFETCH(QString, intrusion);
        const bool load = work == QLatin1String("load");
        const int settingsBefore = settingsSeen_;
        HeldWork held;
        bool intruded = false;
        int chooserBefore = 0;
        QTimer poll;
        poll.setInterval(1);
        // Once the work waits on its worker: the intrusion, then the work goes on.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!held.held() || intruded)
                return;
            intruded = true;
            const auto release = qScopeGuard([&held] { held.release(); });
            QVERIFY(LongWork::isBusy());
            if (intrusion == QLatin1String("drop")) {
                const auto data = dropfixture::filesDrag({dropFile_});
                QVERIFY(!dropfixture::dragAndDrop(grid()->viewport(), data.get()));
            } else if (intrusion == QLatin1String("importeer")) {
                chooserBefore = chooserAsked_;
                QTest::mouseClick(form::tbImporteer(), Qt::LeftButton);
                QCOMPARE(chooserAsked_, chooserBefore);
            } else if (intrusion == QLatin1String("close")) {
                QVERIFY(!window_.window()->close());
                QVERIFY(window_.window()->isVisible());
            } else {
                dragFirstTitle();
                QCOMPARE(bytes(grid()->getCellEx(0, 0)), QByteArray("Groep"));
            }
        });
        poll.start();
        startWork(work);
        poll.stop();
        QVERIFY(intruded);
        QVERIFY(!LongWork::isBusy());
        QCOMPARE(errors_, QStringList());

        // What the work alone leaves.
        if (work == QLatin1String("sort")) {
            QCOMPARE(grid()->sortColumn(), 0);
            QCOMPARE(bytes(grid()->getCellEx(0, 0)), QByteArray("Groep"));
            const QByteArray groups[] = {"4", "5", "7"};
            const QByteArray names[] = {"Jelmar", "Anna", "Roosje"};
            for (int r = 1; r <= 3; ++r) {
                QCOMPARE(bytes(core::unmark(grid()->getCellEx(0, r))), groups[r - 1]);
                QCOMPARE(bytes(core::unmark(grid()->getCellEx(1, r))), names[r - 1]);
            }
            QCOMPARE(listOf(*fMain), placeholder());
        } else if (work == QLatin1String("transfer")) {
            QCOMPARE(listOf(*fMain), QByteArray("Roosje\xA0"
                                                "de\xA0"
                                                "Brink\xA0\r\n"
                                                "Jelmar\xA0van der\xA0Vlietman\xA0\r\n"
                                                "Anna\xA0ter\xA0"
                                                "Bos\xA0\r\n"));
            QCOMPARE(bytes(grid()->getCellEx(0, 0)), QByteArray("Groep"));
            QCOMPARE(bytes(grid()->getCellEx(1, 1)), QByteArray("Roosje\xA0"));
        } else {
            QCOMPARE(chooserAsked_, 1);
            QCOMPARE(settingsSeen_, 1);
            // Every line of the file is a data row (no titles chosen).
            QCOMPARE(grid()->rowCount(), 4);
            QCOMPARE(bytes(core::unmark(grid()->getCellEx(0, 1))), QByteArray("Naam"));
            QCOMPARE(bytes(core::unmark(grid()->getCellEx(0, 2))), QByteArray("Daan"));
            QCOMPARE(bytes(core::unmark(grid()->getCellEx(0, 3))), QByteArray("Eva"));
            QCOMPARE(listOf(*fMain), placeholder());
        }

        if (intrusion == QLatin1String("close")) {
            // The close waited for the work's end.
            QTRY_VERIFY(!window_.window()->isVisible());
            return;
        }
        QVERIFY(window_.window()->isVisible());
        // Nothing else was imported meanwhile or afterwards.
        QTest::qWait(20);
        QCOMPARE(settingsSeen_, settingsBefore + (load ? 1 : 0));

        // A saved list is the list as shown.
        const QByteArray shown = listOf(*fMain);
        const QString saved = dir_.filePath(work + QLatin1String("-") + intrusion + ".zbr");
        SaveFileDialog::setAnswer([saved](const SaveFileDialog&) { return saved; });
        QTest::mouseClick(form::tbBewaar(), Qt::LeftButton);
        SaveFileDialog::setAnswer({});
        QCOMPARE(errors_, QStringList());
        QCOMPARE(contents(saved), shown);
    }

    // A drop the window took just before long work began is imported once the work has
    // ended, not in the middle of it.
    void dropTakenBeforeWorkWaitsForItsEnd()
    {
        HeldWork held;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (held.held())
                held.release();
        });
        watch.start();
        const auto data = dropfixture::filesDrag({dropFile_});
        QVERIFY(dropfixture::dragAndDrop(grid()->viewport(), data.get()));
        // The sort starts before the import the drop queued.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->cellRect(0, 0).center());
        QCOMPARE(grid()->sortColumn(), 0);
        QCOMPARE(settingsSeen_, 0);
        QTRY_COMPARE(settingsSeen_, 1);
        watch.stop();
        QCOMPARE(settingsWhileBusy_, 0);
        QCOMPARE(bytes(core::unmark(grid()->getCellEx(0, 2))), QByteArray("Bram"));
        QCOMPARE(errors_, QStringList());
    }
};

QTEST_MAIN(TestBusyWindow)
#include "tst_busywindow.moc"
