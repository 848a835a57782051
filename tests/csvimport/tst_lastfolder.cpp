// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/StringGrid.h"
#include "csvimport/GridImportDialog.h"
#include "csvimport/ImportSettingsDialog.h"
#include "tests/TestBytes.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The open-file dialog opens in the folder of the last import, kept in the settings store
// (here a temporary one), so that it survives the end of the program.
class TestLastFolder : public QObject {
    Q_OBJECT

    QTemporaryDir store_;
    QTemporaryDir files_;

    static void useStore(const QString& folder)
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }

    // One import of `path` through a dialog object that ends with it, cancelled in the
    // settings dialog.
    static bool importOnce(const QString& path)
    {
        StringGrid grid;
        GridImportDialog importer(&grid);
        GridImportDialog::setFileChooser([path] { return path; });
        bool shown = false;
        QTimer::singleShot(0, [&shown] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->reject();
            }
        });
        importer.openAndExecute();
        GridImportDialog::setFileChooser({});
        return shown;
    }

    // The folder the real open-file dialog shows when it opens.
    static QString folderShown()
    {
        StringGrid grid;
        GridImportDialog importer(&grid);
        QString shown = QStringLiteral("<no dialog>");
        QTimer::singleShot(0, [&shown] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shown = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        importer.openAndExecute();
        return shown;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(store_.isValid());
        QVERIFY(files_.isValid());
        useStore(store_.path());
        QVERIFY(QDir(files_.path()).mkdir(QStringLiteral("groep6")));
        QVERIFY(QDir(files_.path()).mkdir(QStringLiteral("groep7")));
        put(files_.filePath(QStringLiteral("groep6/klas.csv")), "Naam\r\nAnna\r\n");
        put(files_.filePath(QStringLiteral("groep7/klas.csv")), "Naam\r\nBram\r\n");
        QSettings::setDefaultFormat(QSettings::NativeFormat);
    }

    void survivesARestart()
    {
        QCOMPARE(GridImportDialog::startFolder(), QString());
        QVERIFY(importOnce(files_.filePath(QStringLiteral("groep6/klas.csv"))));
        // A new dialog object, as after a restart, reads the folder from the store.
        QCOMPARE(GridImportDialog::startFolder(), files_.filePath(QStringLiteral("groep6")));
        QCOMPARE(folderShown(), files_.filePath(QStringLiteral("groep6")));

        QVERIFY(importOnce(files_.filePath(QStringLiteral("groep7/klas.csv"))));
        QCOMPARE(folderShown(), files_.filePath(QStringLiteral("groep7")));

        // The store holds this one value and nothing else.
        const QSettings settings(QStringLiteral("Pluvana"), QStringLiteral("pluvana"));
        QCOMPARE(settings.allKeys(), QStringList{QStringLiteral("import/lastFolder")});
        QVERIFY(QFile::exists(settings.fileName()));
        QVERIFY(settings.fileName().startsWith(store_.path()));
    }

    // A folder that is gone since, or a store that cannot be written, leaves the dialog where
    // it opens without one; the import itself goes on.
    void goneOrUnwritable()
    {
        QTemporaryDir gone;
        const QString csv = gone.filePath(QStringLiteral("klas.csv"));
        put(csv, "Naam\r\nCor\r\n");
        QVERIFY(importOnce(csv));
        QVERIFY(gone.remove());
        QCOMPARE(GridImportDialog::startFolder(), QString());

        useStore(QStringLiteral("/dev/null/geen-map"));
        QVERIFY(importOnce(files_.filePath(QStringLiteral("groep6/klas.csv"))));
        QCOMPARE(GridImportDialog::startFolder(), QString());
        useStore(store_.path());
    }
};

QTEST_MAIN(TestLastFolder)
#include "tst_lastfolder.moc"
