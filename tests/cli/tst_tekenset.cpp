// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/TestBytes.h"
#include "tests/cli/RunConverter.h"

#include <QTemporaryDir>
#include <QTest>

// pluvana-lijst --tekenset: a UTF-8 export gives the same list bytes as its Windows-1252 twin.
using clitest::Outcome;
using clitest::run;

class TestTekenset : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Every row writes into this directory, so a temporary directory that could not be made stops
    // the run here.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void charsets_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("list");
        // The UTF-8 export starts with a byte-order mark, and its twin spells the names in single
        // Windows-1252 bytes.
        const QByteArray utf8 = "\xEF\xBB\xBFGroep;Naam\r\n6;No\xC3\xABl\r\n6;\xC5\x81ukasz\r\n";
        const QByteArray cp1252 = "Groep;Naam\r\n6;No\xEBl\r\n6;Lukasz\r\n";
        // Both files must give these bytes: each name in Windows-1252, followed by 0xA0 and CR LF.
        const QByteArray expected = "No\xEBl\xA0\r\nLukasz\xA0\r\n";
        const QStringList names{"--kolomtitels", "--kolommen", "Naam"};
        QTest::newRow("UTF-8, automatic") << utf8 << names << expected;
        QTest::newRow("UTF-8, auto named")
            << utf8 << (QStringList{"--tekenset", "auto"} + names) << expected;
        // mid(3) drops the three-byte byte-order mark, so the forced setting, not the mark,
        // decides.
        QTest::newRow("UTF-8, forced")
            << utf8.mid(3) << (QStringList{"--tekenset", "utf-8"} + names) << expected;
        QTest::newRow("Windows-1252, automatic") << cp1252 << names << expected;
        // Read as Windows-1252, each UTF-8 byte is taken as a character of its own, so the
        // multibyte sequences reach the list unchanged.
        QTest::newRow("UTF-8 read as Windows-1252")
            << utf8.mid(3) << (QStringList{"--tekenset", "windows-1252"} + names)
            << QByteArray("No\xC3\xABl\xA0\r\n\xC5\x81ukasz\xA0\r\n");
        // Forced UTF-8 on single-byte text: the lone 0xEB is not valid UTF-8 and comes out as "?".
        QTest::newRow("invalid UTF-8, forced")
            << cp1252 << (QStringList{"--tekenset", "utf-8"} + names)
            << QByteArray("No?l\xA0\r\nLukasz\xA0\r\n");
    }

    void charsets()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, list);
        const QString path = dir_.filePath(QStringLiteral("klas.csv"));
        put(path, file);
        // The path goes last, after the options.
        const Outcome result = run(options << path);
        QCOMPARE(result.err, QString());
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, list);
    }

    void unknownCharset()
    {
        const Outcome result = run({QStringLiteral("--tekenset"), QStringLiteral("latin-1"),
                                    dir_.filePath(QStringLiteral("klas.csv"))});
        // An unknown character-set name exits with status 2 and names the value it rejected.
        QCOMPARE(result.status, 2);
        QVERIFY2(result.err.contains(QStringLiteral("Ongeldige tekenset 'latin-1'")),
                 qPrintable(result.err));
        QVERIFY(run({QStringLiteral("--help")}).out.contains("--tekenset"));
    }
};

// QTEST_APPLESS_MAIN creates no application object.
QTEST_APPLESS_MAIN(TestTekenset)
#include "tst_tekenset.moc"
