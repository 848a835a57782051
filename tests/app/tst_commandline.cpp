// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QProcess>
#include <QTest>

// The real program's arguments, without a display (none is set here): --help and --version
// answer on standard output, an unknown option is refused, anything else opens the window.
class TestCommandLine : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    static Run run(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PLUVANA_BINARY), args);
        Run result;
        if (!process.waitForFinished(30000))
            return result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

private slots:
    void version()
    {
        const Run result = run({QStringLiteral("--version")});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.startsWith("pluvana (Pluvana) " PLUVANA_VERSION "\nLicentie GPLv3+"),
                 result.out.constData());
        QVERIFY(QByteArray(PLUVANA_VERSION).count('.') == 2);
        QCOMPARE(result.err, QByteArray());
    }

    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--help") << QStringList{"--help", "--version"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("after a folder") << QStringList{QDir::tempPath(), "-h"};
    }

    void help()
    {
        QFETCH(QStringList, args);
        const Run result = run(args);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.startsWith("Gebruik: pluvana [BESTAND | MAP]\n"),
                 result.out.constData());
        QVERIFY(result.out.contains("--version"));
        QVERIFY(!result.out.contains("pluvana (Pluvana)"));
    }

    // An option the program does not know is refused with the usage, before any window:
    // there is no display here, so a window would fail differently.
    void unknownOption_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("option");
        QTest::newRow("-x") << QStringList{"-x"} << QByteArray("-x");
        QTest::newRow("after a folder")
            << QStringList{QDir::tempPath(), "--verbose"} << QByteArray("--verbose");
        QTest::newRow("before --help") << QStringList{"-v", "--help"} << QByteArray("-v");
    }

    void unknownOption()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, option);
        const Run result = run(args);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QByteArray());
        QVERIFY2(
            result.err.startsWith("pluvana: Onbekende optie: " + option + ".\n\nGebruik: pluvana"),
            result.err.constData());
    }

    // --help and --version that cannot be written fail.
    void fullOutput_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << "--help";
        QTest::newRow("--version") << "--version";
    }

    void fullOutput()
    {
        QFETCH(QString, option);
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(PLUVANA_BINARY), {option});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardError(),
                 QByteArray("pluvana: Kan niet schrijven naar standaarduitvoer.\n"));
    }

    // Qt's own options, "--" and a folder or file go on to open the window, which fails here
    // for want of a display: none of them is refused as an unknown option or answered.
    void goesOnToTheWindow_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--version after --") << QStringList{"--", "--version"};
        QTest::newRow("-- before a dash name") << QStringList{"--", "-lijst.csv"};
        QTest::newRow("Qt option") << QStringList{"-style", "fusion", QDir::tempPath()};
        QTest::newRow("Qt option joined") << QStringList{"--platform=xcb"};
    }

    void goesOnToTheWindow()
    {
        QFETCH(QStringList, args);
        const Run result = run(args);
        QVERIFY(result.exitCode != 0);
        QVERIFY(result.exitCode != 2);
        QVERIFY(!result.out.contains("pluvana (Pluvana)"));
        QVERIFY(!result.err.contains("Onbekende optie"));
    }
};

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
