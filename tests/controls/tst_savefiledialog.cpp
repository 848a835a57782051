// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/SaveFileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
        QStringList types;
        QString title;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            title = dialog->windowTitle();
            auto* box = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; box && i < box->count(); ++i)
                types << box->itemText(i);
            dialog->reject();
        });
        poll.start(10);
        QVERIFY(!save.execute());
        QCOMPARE(title, save.title);
        QCOMPARE(types, QStringList{QStringLiteral("*.zbr")});
        QVERIFY(save.fileName.isEmpty());
    }
};

QTEST_MAIN(TestSaveFileDialog)
#include "tst_savefiledialog.moc"
