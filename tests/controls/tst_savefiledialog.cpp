// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/SaveFileDialog.h"
#include "tests/FileDialogSpy.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

class TestSaveFileDialog : public QObject {
    Q_OBJECT

private slots:
    // The dialog offers the one file type its filter names, shown as the pattern itself, and
    // a cancel changes nothing.
    void offersTheOneFileType()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SaveFileDialog save;
        save.title = QStringLiteral("Bewaar de leerlingenlijst");
        save.filter = QStringLiteral("*.zbr");
        save.defaultExt = QStringLiteral("zbr");
        save.initialDir = dir.path();
        const FileDialogSpy spy;
        QVERIFY(!save.execute());
        QVERIFY(spy.seen);
        QCOMPARE(spy.title, save.title);
        QCOMPARE(spy.types, QStringList{QStringLiteral("*.zbr")});
        QVERIFY(save.fileName.isEmpty());
    }
};

QTEST_MAIN(TestSaveFileDialog)
#include "tst_savefiledialog.moc"
