// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QProcess>
#include <QTest>

// The real program started with an informational first argument: it answers on standard
// output and ends with exit code 0, without a display (none is set here).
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
        QCOMPARE(result.out, QByteArray("pluvana " PLUVANA_VERSION "\n"));
        QVERIFY(QByteArray(PLUVANA_VERSION).count('.') == 2);
        QCOMPARE(result.err, QByteArray());
    }

    void help()
    {
        const Run result = run({QStringLiteral("--help"), QStringLiteral("--version")});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.startsWith("Gebruik: pluvana [MAP]\n"), result.out.constData());
        QVERIFY(result.out.contains("--version"));
        QVERIFY(!result.out.contains("pluvana " PLUVANA_VERSION));
    }

    // Only the first argument is looked at; after a folder "--version" is no question, so the
    // program goes on to open its window, which fails here for want of a display.
    void onlyTheFirstArgument()
    {
        const Run result = run({QDir::tempPath(), QStringLiteral("--version")});
        QVERIFY(result.exitCode != 0);
        QVERIFY(!result.out.contains("pluvana " PLUVANA_VERSION));
    }
};

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
