// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ErrorDisplay.h"
#include "controls/ListEdit.h"
#include "controls/StringGrid.h"
#include "csvimport/ImportSettingsDialog.h"
#include "tests/TestBytes.h"
#include "tests/ui/DropFixture.h"
#include "tests/ui/WindowFixture.h"
#include "ui/TfMain.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>

using dropfixture::dragAndDrop;
using dropfixture::filesDrag;

class TestDrop : public QObject {
    Q_OBJECT

    WindowFixture window_;

    QTemporaryDir dir_;
    QStringList files_;
    QTimer okWatcher_;
    int dialogsSeen_ = 0;
    QStringList errors_; // what the error display showed
    QString dialogFile_;

    StringGrid* grid() const { return window_.grid(); }
    ListEdit* memo() const { return window_.control<ListEdit>("Memo"); }

    QWidget* control(const QString& name) const
    {
        if (name == QLatin1String("Memo"))
            return memo()->viewport();
        if (name == QLatin1String("Grid"))
            return grid()->viewport();
        return fMain->findChild<QWidget*>(name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        files_ << dir_.filePath(QStringLiteral("groep6.csv"))
               << dir_.filePath(QStringLiteral("groep7.csv"));
        put(files_[0], "Naam;Groep\r\nAnna;6\r\n");
        put(files_[1], "Naam;Groep\r\nBram;7\r\n");
        put(dir_.filePath(QStringLiteral("leeg.csv")), "");
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("map")));
        errordisplay::setSink([this](const QString& text) { errors_ << text; });
        // Whenever the import settings dialog is open, note it and press "OK".
        okWatcher_.setInterval(5);
        connect(&okWatcher_, &QTimer::timeout, this, [this] {
            if (auto* dialog =
                    qobject_cast<ImportSettingsDialog*>(QApplication::activeModalWidget())) {
                ++dialogsSeen_;
                dialog->accept();
            }
        });
        okWatcher_.start();
    }

    void init()
    {
        dialogsSeen_ = 0;
        errors_.clear();
        QVERIFY(window_.open());
    }

    void cleanup()
    {
        window_.close();
        // No error was shown that the test did not expect.
        QCOMPARE(errors_, QStringList());
    }

    // Files imported from a drop anywhere on the window, the list included; a folder, or a
    // drag from elsewhere that is no file, does nothing. An import that fails shows its error
    // as the import button's does.
    void filesDropped_data()
    {
        QTest::addColumn<QString>("on");
        QTest::addColumn<QStringList>("dropped"); // names in the test folder
        QTest::addColumn<QByteArray>("imported"); // the first data cell; empty: no import
        QTest::addColumn<QString>("error");       // the error display's text; empty: none
        const QStringList one{QStringLiteral("groep6.csv")};
        QTest::newRow("on the grid") << "Grid" << one << QByteArray("Anna") << QString();
        QTest::newRow("on the list") << "Memo" << one << QByteArray("Anna") << QString();
        QTest::newRow("on the instructions")
            << "mToelichting" << one << QByteArray("Anna") << QString();
        QTest::newRow("on a button") << "tbBewaar" << one << QByteArray("Anna") << QString();
        QTest::newRow("several files: the first")
            << "Memo" << QStringList{"groep7.csv", "groep6.csv"} << QByteArray("Bram") << QString();
        QTest::newRow("a folder on the window")
            << "Grid" << QStringList{"map"} << QByteArray() << QString();
        QTest::newRow("a folder on the list")
            << "Memo" << QStringList{"map"} << QByteArray() << QString();
        QTest::newRow("a file that is gone")
            << "Memo" << QStringList{"weg.csv"} << QByteArray() << QString();
        QTest::newRow("an empty file")
            << "Grid" << QStringList{"leeg.csv"} << QByteArray() << "File is empty.";
    }

    void filesDropped()
    {
        QFETCH(QString, on);
        QFETCH(QStringList, dropped);
        QFETCH(QByteArray, imported);
        QFETCH(QString, error);
        QStringList paths;
        for (const QString& name : dropped)
            paths << dir_.filePath(name);
        const std::string listBefore = memo()->text();
        const QByteArray cellBefore = bytes(grid()->getCellEx(0, 1));

        const auto data = filesDrag(paths);
        QWidget* target = control(on);
        QVERIFY(target);
        QCOMPARE(dragAndDrop(target, data.get()), !imported.isEmpty() || !error.isEmpty());
        if (imported.isEmpty()) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(dialogsSeen_, 0);
            QCOMPARE(bytes(grid()->getCellEx(0, 1)), cellBefore);
        } else {
            QTRY_COMPARE(dialogsSeen_, 1);
            // The import's current cell (0, 1) is selected, so it carries the marker.
            QTRY_COMPARE(bytes(grid()->getCellEx(0, 1)), QByteArray("Naam\xA0"));
            QCOMPARE(bytes(grid()->getCellEx(0, 2)), imported);
        }
        QCOMPARE(errors_, error.isEmpty() ? QStringList() : QStringList{error});
        errors_.clear();
        // The list never takes in a file's address.
        QCOMPARE(memo()->text(), listBefore);
    }

    // Plain text dropped on the list goes in, folded as typed text is; on the grid it does
    // nothing.
    void textDropped()
    {
        memo()->setText("");
        QMimeData text;
        text.setText(QStringLiteral("\u0141ukasz No\u00EBl"));
        QVERIFY(dragAndDrop(memo()->viewport(), &text));
        QCOMPARE(bytes(memo()->text()), QByteArray("Lukasz No\xEBl"));
        QVERIFY(!dragAndDrop(grid()->viewport(), &text));
        QCOMPARE(dialogsSeen_, 0);
    }
};

QTEST_MAIN(TestDrop)
#include "tst_drop.moc"
