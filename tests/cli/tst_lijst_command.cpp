// SPDX-License-Identifier: GPL-3.0-or-later
// pluvana-lijst as a shell runs it: the real program, its standard streams and exit status.
#include "tests/TestBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// A semicolon-separated export with a title row and CRLF line ends: two pupils, in groups 10 and
// 9, with first and last name in columns 2 and 3.
const QByteArray kExport = "Groep;Voornaam;Achternaam\r\n"
                           "10;Anna;Bakker\r\n"
                           "9;Roosje;Brink\r\n";
// The exact bytes expected when columns 2 and 3 of kExport are chosen and the title row is
// skipped: each row's two fields, each followed by the same byte, then CRLF. For example,
// "10;Anna;Bakker" becomes "Anna", that byte, "Bakker", that byte, CRLF.
const QByteArray kList = "Anna\xA0"
                         "Bakker\xA0\r\n"
                         "Roosje\xA0"
                         "Brink\xA0\r\n";

// The result of one run. A status of -1 cannot match the 0, 1 or 2 that the tests expect, so a run
// that never started, timed out or crashed fails every status check.
struct Outcome {
    int status = -1;
    QByteArray out;
    QString err;
};

} // namespace

// Each test starts the built program at the path PLUVANA_LIJST and checks only what a shell would
// see: bytes on standard output, text on standard error, the exit code and the files left in the
// scratch folder. initTestCase runs first and creates the files that the other tests name by
// relative path.
class TestLijstCommand : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The absolute path of klas.csv. redirectedFile needs it because it does not set a working
    // directory.
    QString csv_;

    // Runs the program in the scratch folder, with `input` on standard input through a pipe.
    Outcome run(const QStringList& args, const QByteArray& input = {})
    {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        process.start(PLUVANA_LIJST, args);
        // An empty Outcome here keeps status at -1, so the caller's comparisons fail instead of
        // reading a process that does not exist.
        if (!process.waitForStarted())
            return {};
        process.write(input);
        // Closing the write side gives the program end of input. Without it, a program reading
        // standard input would wait until the 60-second timeout. With empty input, it sees an
        // empty standard input, which is what the "empty standard input" row relies on.
        process.closeWriteChannel();
        // A crash or a signal counts as failure here rather than as an exit code.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return {};
        return {process.exitCode(), process.readAllStandardOutput(),
                QString::fromUtf8(process.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        csv_ = dir_.filePath("klas.csv");
        put(csv_, kExport);
        // An empty file for the "empty file" message. "lijsten" below is an existing folder for
        // the rows that pass a folder where a file or a missing folder is expected.
        put(dir_.filePath("leeg.csv"), "");
        QVERIFY(QDir(dir_.path()).mkdir("lijsten"));
    }

    // Standard input through a pipe, as "-" or as /dev/stdin, and standard output as "-o -".
    void pipes_data()
    {
        QTest::addColumn<QStringList>("args");
        // Column numbers start at 1, so 2,3 picks Voornaam and Achternaam. --kolomtitels makes the
        // first row titles, which do not appear in kList.
        const QStringList columns{"--kolomtitels", "--kolommen", "2,3"};
        QTest::newRow("dash") << columns + QStringList{"-"};
        QTest::newRow("/dev/stdin") << columns + QStringList{"/dev/stdin"};
        QTest::newRow("dash, -o -") << columns + QStringList{"-o", "-", "-"};
        QTest::newRow("titles, -o -")
            << QStringList{"--kolomtitels", "--kolommen", "Voornaam,Achternaam", "-o", "-", "-"};
    }

    void pipes()
    {
        QFETCH(QStringList, args);
        const Outcome result = run(args, kExport);
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, kList);
        QCOMPARE(result.err, QString());
        // "-" after -o must mean standard output, not a file called "-" in the working folder.
        QVERIFY(!QFile::exists(dir_.filePath("-")));
    }

    // A file as standard input is read from the start, like the file named.
    void redirectedFile()
    {
        // Unlike run, standard input here is the file itself rather than a pipe. The program must
        // still read all of it when given "-".
        QProcess process;
        process.setStandardInputFile(csv_);
        process.start(PLUVANA_LIJST, {"--kolomtitels", "--kolommen", "2,3", "-"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardOutput(), kList);
    }

    // Every message is Dutch, names what it is about, and comes with its exit status:
    // 1 for reading and writing, 2 for wrong use. Nothing reaches standard output then.
    void messages_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file")
            << QStringList{"bestaat-niet.csv"} << 1
            << "pluvana-lijst: Kan bestand niet openen: bestaat-niet.csv bestaat niet.\n";
        // klas.csv is a file, not a folder, so the path through it cannot exist, and the same
        // "bestaat niet" wording is expected.
        QTest::newRow("missing folder on the way")
            << QStringList{"klas.csv/x.csv"} << 1
            << "pluvana-lijst: Kan bestand niet openen: klas.csv/x.csv bestaat niet.\n";
        QTest::newRow("folder as input")
            << QStringList{"lijsten"} << 1
            << "pluvana-lijst: Kan bestand niet openen: lijsten is een map.\n";
        QTest::newRow("empty file")
            << QStringList{"leeg.csv"} << 1 << "pluvana-lijst: Bestand is leeg: leeg.csv.\n";
        QTest::newRow("empty standard input")
            << QStringList{"-"} << 1 << "pluvana-lijst: Bestand is leeg: standaardinvoer.\n";
        QTest::newRow("missing --map folder")
            << QStringList{"--per-groep", "1", "--map", "lijsten2", "klas.csv"} << 1
            << "pluvana-lijst: Map bestaat niet: lijsten2/.\n";
        QTest::newRow("missing folder for -o")
            << QStringList{"-o", "nergens/groep6.zbr", "klas.csv"} << 1
            << "pluvana-lijst: Map bestaat niet: nergens/.\n";
        QTest::newRow("-o onto a folder")
            << QStringList{"-o", "lijsten", "klas.csv"} << 1
            << "pluvana-lijst: Kan bestand niet maken: lijsten is een map.\n";
        QTest::newRow("-o onto a folder, joined")
            << QStringList{"-olijsten", "klas.csv"} << 1
            << "pluvana-lijst: Kan bestand niet maken: lijsten is een map.\n";
        QTest::newRow("unknown option") << QStringList{"--groep", "x", "klas.csv"} << 2
                                        << "pluvana-lijst: Onbekende optie: --groep.\n"
                                           "Zie pluvana-lijst --help.\n";
        QTest::newRow("unknown option with a value")
            << QStringList{"--groep=x", "klas.csv"} << 2
            << "pluvana-lijst: Onbekende optie: --groep=x.\nZie pluvana-lijst --help.\n";
        QTest::newRow("value for a switch")
            << QStringList{"--kolomtitels=ja", "klas.csv"} << 2
            << "pluvana-lijst: Bij --kolomtitels hoort geen waarde.\nZie pluvana-lijst --help.\n";
        // After "--", "--kolomtitels" is taken as a file name, so it is refused as a second file
        // instead of being read as an option.
        QTest::newRow("option after --, a second file")
            << QStringList{"--", "klas.csv", "--kolomtitels"} << 2
            << "pluvana-lijst: Geef één CSV-bestand, niet ook '--kolomtitels'.\n"
               "Zie pluvana-lijst --help.\n";
        QTest::newRow("empty joined value")
            << QStringList{"--kolommen=", "klas.csv"} << 2
            << "pluvana-lijst: Lege kolom in --kolommen.\nZie pluvana-lijst --help.\n";
        QTest::newRow("no file") << QStringList{"--kolomtitels"} << 2
                                 << "pluvana-lijst: Geef het CSV-bestand.\n"
                                    "Zie pluvana-lijst --help.\n";
        // a.csv does not exist, yet the usage error with status 2 is expected. The argument check
        // must therefore come before any file is opened.
        QTest::newRow("two files") << QStringList{"a.csv", "klas.csv"} << 2
                                   << "pluvana-lijst: Geef één CSV-bestand, niet ook 'klas.csv'.\n"
                                      "Zie pluvana-lijst --help.\n";
        // klas.csv has three columns, which the message must report.
        QTest::newRow("column number too large")
            << QStringList{"--kolommen", "2,9", "klas.csv"} << 2
            << "pluvana-lijst: Kolom 9 bestaat niet: het bestand heeft 3 kolommen.\n";
        QTest::newRow("unknown title")
            << QStringList{"--kolomtitels", "--kolommen", "Klas", "klas.csv"} << 2
            << "pluvana-lijst: Geen kolom met de titel 'Klas'.\n";
        QTest::newRow("title without titles")
            << QStringList{"--kolommen", "Voornaam", "klas.csv"} << 2
            << "pluvana-lijst: Kolom 'Voornaam' is geen nummer; titels kunnen alleen met "
               "--kolomtitels.\n";
        QTest::newRow("group without folder")
            << QStringList{"--per-groep", "1", "klas.csv"} << 2
            << "pluvana-lijst: Bij --per-groep hoort --map met de map voor de lijsten.\n"
               "Zie pluvana-lijst --help.\n";
        QTest::newRow("bad separator")
            << QStringList{"--scheidingsteken", "ab", "klas.csv"} << 2
            << "pluvana-lijst: Ongeldig scheidingsteken 'ab': geef auto, tab of precies één "
               "teken.\nZie pluvana-lijst --help.\n";
        QTest::newRow("bad split") << QStringList{"--vast", "3,x", "klas.csv"} << 2
                                   << "pluvana-lijst: Ongeldige knippositie 'x' bij --vast: geef "
                                      "positieve getallen, bijvoorbeeld 3,13.\n"
                                      "Zie pluvana-lijst --help.\n";
    }

    void messages()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Outcome result = run(args);
        // The message is compared before the status, so a failing row shows the program's own text
        // first.
        QCOMPARE(result.err, message);
        QCOMPARE(result.status, status);
        QCOMPARE(result.out, QByteArray());
    }

    // Standard output that takes no bytes (a full disk) is a failure, not a success.
    void fullStandardOutput()
    {
        // About 200000 rows, around 4 MB, so the list is far larger than a small output that is
        // only written at exit.
        QByteArray big = "Groep;Naam\r\n";
        for (int i = 0; i < 200000; ++i)
            big += "4;Leerling " + QByteArray::number(i) + "\r\n";
        put(dir_.filePath("groot.csv"), big);
        QProcess full;
        full.setWorkingDirectory(dir_.path());
        // Every write to /dev/full fails because the device reports no space.
        full.setStandardOutputFile("/dev/full");
        full.start(PLUVANA_LIJST, {"groot.csv"});
        QVERIFY(full.waitForFinished(60000));
        // NormalExit shows the program noticed the failed write and chose exit code 1, rather than
        // being killed.
        QCOMPARE(full.exitStatus(), QProcess::NormalExit);
        QCOMPARE(full.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(full.readAllStandardError()),
                 QStringLiteral("pluvana-lijst: Kan niet schrijven naar standaarduitvoer.\n"));
    }

    // The spellings every option parser of this kind takes: "--" ends the options, so a file
    // whose name starts with a dash needs no "./"; a value joins its option with "=" or, for
    // -o, directly.
    void spellings_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--optie waarde")
            << QStringList{"--kolomtitels", "--kolommen", "2,3", "-o", "uit.zbr", "klas.csv"};
        QTest::newRow("--optie=waarde")
            << QStringList{"--kolomtitels", "--kolommen=2,3", "-o", "uit.zbr", "klas.csv"};
        QTest::newRow("-oBESTAND")
            << QStringList{"--kolomtitels", "--kolommen", "2,3", "-ouit.zbr", "klas.csv"};
        QTest::newRow("title with =") << QStringList{
            "--kolomtitels", "--kolommen=Voornaam,Achternaam", "-ouit.zbr", "klas.csv"};
        QTest::newRow("-- before a dash name")
            << QStringList{"--kolomtitels", "--kolommen=2,3", "-ouit.zbr", "--", "-klas.csv"};
        QTest::newRow("-- before a plain name")
            << QStringList{"--kolomtitels", "-ouit.zbr", "--kolommen", "2,3", "--", "klas.csv"};
    }

    void spellings()
    {
        QFETCH(QStringList, args);
        // Recreated for each row, so the "-- before a dash name" row finds its input whatever ran
        // before.
        put(dir_.filePath("-klas.csv"), kExport);
        // Removing the output first means a file left by an earlier row cannot make this row pass.
        QFile::remove(dir_.filePath("uit.zbr"));
        const Outcome result = run(args);
        QCOMPARE(result.err, QString());
        QCOMPARE(result.status, 0);
        QFile list(dir_.filePath("uit.zbr"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(list.readAll(), kList);
    }

    // --help and --version answer on standard output; one that takes no bytes is a failure.
    void answers_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("start");
        // PLUVANA_VERSION is joined to the surrounding literals at compile time. Only the start of
        // the text is checked, so the rest of the licence text may change.
        QTest::newRow("--version") << "--version"
                                   << QByteArray("pluvana-lijst (Pluvana) " PLUVANA_VERSION "\n"
                                                 "Licentie GPLv3+: ");
        QTest::newRow("--help") << "--help" << QByteArray("Gebruik: pluvana-lijst [opties]");
        QTest::newRow("-h") << "-h" << QByteArray("Gebruik: pluvana-lijst [opties]");
    }

    void answers()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, start);
        const Outcome result = run({option});
        QCOMPARE(result.status, 0);
        // On failure, the actual output is printed next to the check.
        QVERIFY2(result.out.startsWith(start), result.out.constData());
        QVERIFY(result.out.endsWith('\n'));

        // The same option again, with standard output on /dev/full. No working directory is
        // needed, since no file is named.
        QProcess full;
        full.setStandardOutputFile("/dev/full");
        full.start(PLUVANA_LIJST, {option});
        QVERIFY(full.waitForFinished(60000));
        QCOMPARE(full.exitStatus(), QProcess::NormalExit);
        QCOMPARE(full.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(full.readAllStandardError()),
                 QStringLiteral("pluvana-lijst: Kan niet schrijven naar standaarduitvoer.\n"));
    }

    // A file the user may not read is refused with that reason (root reads every file).
    void noAccess()
    {
        // With effective user id 0, permission bits do not stop reading, so the refusal could not
        // happen.
        if (::geteuid() == 0)
            QSKIP("root may read every file");
        const QString name = dir_.filePath("geheim.csv");
        put(name, kExport);
        // The only permission left is the owner's write bit, so the owner, group and others all
        // lose read permission.
        QVERIFY(QFile::setPermissions(name, QFileDevice::WriteOwner));
        const Outcome result = run({"geheim.csv"});
        QCOMPARE(result.err,
                 QStringLiteral("pluvana-lijst: Kan bestand niet openen: geen toegang tot "
                                "geheim.csv.\n"));
        QCOMPARE(result.status, 1);
    }
};

// Starts the tests on a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestLijstCommand)
#include "tst_lijst_command.moc"
