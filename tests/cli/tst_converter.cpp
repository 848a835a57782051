// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Converter.h"
#include "controls/StringGrid.h"
#include "core/SortOrder.h"
#include "csvimport/rules/FileRead.h"
#include "csvimport/rules/Table.h"
#include "tests/GrowingFile.h"
#include "tests/cli/RunConverter.h"
#include "tests/TestBytes.h"
#include "tests/WindowControls.h"
#include "ui/TfMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A school's export: titles, groups out of order, an empty infix, a group with a slash.
const QByteArray kExport = "Groep;Voornaam;Tussenvoegsel;Achternaam\r\n"
                           "10;Anna;;Bakker\r\n"
                           "9;Jelmar;van der;Vlietman\r\n"
                           "9;Roosje;de;Brink\r\n"
                           "5/6;\xC9lise;;Dubois\r\n";


using clitest::Outcome;
using clitest::run;

} // namespace

// Each test runs the converter in this process through clitest::run and checks its exit status,
// the bytes on standard output and the text on standard error. Some tests check these against
// core::sortOrder, the StringGrid or the window program's transfer. In every expected output, each
// cell ends in the byte 0xA0 and each line in CR LF.
class TestConverter : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Path of klas.csv, which holds kExport. Tests that need other contents write their own files,
    // in dir_ or in a QTemporaryDir of their own, and leave this one as it is.
    QString csv_;

private slots:
    // Runs once before all test functions, so every test that reads csv_ finds kExport there.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        csv_ = dir_.filePath("klas.csv");
        QFile file(csv_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kExport);
    }

    // Without options every row is listed with all its columns, each cell followed by the
    // marker; the first line is an ordinary row then.
    void everyRowAllColumns()
    {
        // No options: the default path is Automatic, standard input is empty and output is not a
        // terminal.
        const Outcome result = run({csv_});
        QCOMPARE(result.status, 0);
        // Anna's empty infix gives two markers in a row, "Anna\xA0\xA0".
        QVERIFY(result.out.startsWith("Groep\xA0Voornaam\xA0Tussenvoegsel\xA0"
                                      "Achternaam\xA0\r\n10\xA0"
                                      "Anna\xA0\xA0"
                                      "Bakker\xA0\r\n"));
        // The title line plus the four students give five lines; no line is dropped or added.
        QCOMPARE(result.out.count("\r\n"), 5);
    }

    // Column numbers count from 1, so "2,3,4" names the same columns as the three titles. All
    // three rows must give the same bytes.
    void columnsByNumberOrTitle_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("numbers") << QStringList{"--kolommen", "2,3,4"};
        QTest::newRow("titles") << QStringList{"--kolommen", "Voornaam,Tussenvoegsel,Achternaam"};
        QTest::newRow("mixed") << QStringList{"--kolommen", "Voornaam,3,Achternaam"};
    }

    void columnsByNumberOrTitle()
    {
        QFETCH(QStringList, args);
        // With --kolomtitels the first line serves to find columns by title and is left out of the
        // list, as the expected bytes show.
        const Outcome result = run(QStringList{"--kolomtitels"} + args + QStringList{csv_});
        QCOMPARE(result.status, 0);
        // Only the chosen columns come out, in the order given; the group column is gone.
        QCOMPARE(result.out, QByteArray("Anna\xA0\xA0"
                                        "Bakker\xA0\r\n"
                                        "Jelmar\xA0van der\xA0Vlietman\xA0\r\n"
                                        "Roosje\xA0"
                                        "de\xA0"
                                        "Brink\xA0\r\n"
                                        "\xC9lise\xA0\xA0"
                                        "Dubois\xA0\r\n"));
    }

    // --sorteer orders the rows as the grid's sort does (core::sortOrder): texts without their
    // marker, case ignored, numbers by value, equal texts in file order.
    void sortedAsTheGridSorts()
    {
        // The group cells test each way of being equal: "9\xA0" has a trailing marker, "groep 9"
        // and "GROEP 9" differ only in case, "09" has a leading zero, and "b" and "B\xA0" combine
        // case with the marker.
        const QByteArray file = "Groep;Naam\r\n"
                                "10;Anna\r\n"
                                "9\xA0;Bob\r\n"
                                "groep 9;Cor\r\n"
                                "Groep 10;Dirk\r\n"
                                "GROEP 9;Eva\r\n"
                                "9;Fien\r\n"
                                "b;Gijs\r\n"
                                "B\xA0;Hans\r\n"
                                "09;Ids\r\n";
        const QString path = putIn(dir_, "sorteer.csv", file);
        csv::ImportChoices choices;
        choices.titlesOnTop = true;
        // Row 0 of the table is the title line, so data rows run from 1 to rowCount() - 1.
        const core::CellTable table = csv::buildTable(file.toStdString(), choices, 0);
        // core::sortOrder receives the number of data rows and a getter by data index. Index i
        // reads table row i + 1 to skip the titles, and the result lists data indexes in sorted
        // order.
        const std::vector<size_t> order =
            core::sortOrder(static_cast<size_t>(table.rowCount() - 1),
                            [&](size_t i) { return table.cell(0, static_cast<int>(i) + 1); });
        // Only Naam is listed, so the expected output is each row's Naam cell in sorted order,
        // followed by the marker and CR LF.
        QByteArray expected;
        for (size_t i : order)
            expected +=
                QByteArray::fromStdString(std::string(table.cell(1, static_cast<int>(i) + 1))) +
                "\xA0\r\n";
        // The grid sorts the same table the same way.
        StringGrid grid;
        grid.setTable(table);
        // The grid's order counts rows of the whole table, title row included. Each of its entries
        // is therefore one more than the matching data index from core::sortOrder.
        const std::vector<int> gridOrder = grid.sortOrder(0, true);
        QCOMPARE(gridOrder.size(), order.size());
        for (size_t k = 0; k < order.size(); ++k)
            QCOMPARE(gridOrder[k], static_cast<int>(order[k]) + 1);

        // The sort column is named by its title, so --kolomtitels is needed here too.
        const Outcome result =
            run({"--kolomtitels", "--kolommen", "Naam", "--sorteer", "Groep", path});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, expected);
        // A trailing marker, case and leading zeros do not count: equal texts keep file order.
        QVERIFY(expected.startsWith("Bob\xA0\r\nFien\xA0\r\nIds\xA0\r\n"));
    }

    // With --per-groep and --map, each distinct group value gets its own file in the folder, and
    // nothing goes to standard output.
    void oneListPerGroup()
    {
        const QString folder = dir_.filePath("lijsten");
        QVERIFY(QDir().mkpath(folder));
        const Outcome result = run({"--kolomtitels", "--kolommen", "2,3,4", "--per-groep", "Groep",
                                    "--map", folder, csv_});
        QCOMPARE(result.status, 0);
        QVERIFY(result.out.isEmpty());
        // File names are "groep" plus the value, with "5/6" becoming "5-6". entryList lists them
        // by name, which is why "groep10.zbr" comes before "groep5-6.zbr" here.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"groep10.zbr", "groep5-6.zbr", "groep9.zbr"}));
        QCOMPARE(contents(folder + "/groep9.zbr"),
                 QByteArray("Jelmar\xA0van der\xA0Vlietman\xA0\r\n"
                            "Roosje\xA0"
                            "de\xA0"
                            "Brink\xA0\r\n"));
        // The Windows-1252 byte 0xC9 of Élise reaches the list unchanged.
        QCOMPARE(contents(folder + "/groep5-6.zbr"), QByteArray("\xC9lise\xA0\xA0"
                                                                "Dubois\xA0\r\n"));
        // The summary comes in the groups' natural order.
        QCOMPARE(result.err, QStringLiteral("groep5-6.zbr: 1 leerling\n"
                                            "groep9.zbr: 2 leerlingen\n"
                                            "groep10.zbr: 1 leerling\n"));
    }

    // Group values become file names. Values that cannot have a file of their own, and folders
    // that cannot take every list, are refused before anything is written: exit status 1, a
    // message naming what is wrong, and the folder (and whatever a link in it names) exactly
    // as before.
    void perGroupRefusedBeforeWriting_data()
    {
        // One CSV row is written for each value, all under the same name.
        QTest::addColumn<QByteArrayList>("values");
        // groep4.zbr is: link, hard link, folder, read-only
        QTest::addColumn<QString>("folderHolds");
        QTest::addColumn<QString>("message");
        // The shared end of the collision messages. %1 is filled with the folder before the
        // comparison, and "/" and ":" both become "-" in the file name.
        const QString both = " krijgen allebei het bestand %1/groepa-b.zbr";
        QTest::newRow("slash and colon") << QByteArrayList{"3", "a/b", "a:b"} << ""
                                         << "\"a/b\" en \"a:b\"" + both;
        // "*", "-" and a control character also map to groepa-b.zbr. Only the shared end is
        // checked, so the test does not fix which two values the message names.
        QTest::newRow("five values, one name") << QByteArrayList{"a/b", "a:b", "a*b", "a-b",
                                                                 "a\x01"
                                                                 "b"}
                                               << "" << both;
        // The control byte 0x01 appears in the message as the text \x01. In each row shown here,
        // the two values appear in byte order: 0x01 before "-", "/" before ":", "A" before "a",
        // 0xC9 before 0xE9.
        QTest::newRow("control character shown") << QByteArrayList{"a-b", "a\x01"
                                                                          "b"}
                                                 << ""
                                                 << "\"a\\x01b\" en \"a-b\"" + both;
        // Values that differ only in case collide, and the file name in the message keeps the case
        // shown here.
        QTest::newRow("only the case differs") << QByteArrayList{"A/b", "a:B"} << ""
                                               << " krijgen allebei het bestand %1/groepa-B.zbr";
        // 0xC9 and 0xE9 are É and é in Windows-1252, and the message gives the name in UTF-8 text.
        QTest::newRow("accented capital") << QByteArrayList{"\xC9/1", "\xE9:1"} << ""
                                          << " krijgen allebei het bestand %1/groep\u00E9-1.zbr";
        QTest::newRow("capital and small letter")
            << QByteArrayList{"a", "3", "A"} << ""
            << "De groepen \"A\" en \"a\" krijgen allebei het bestand %1/groepa.zbr";
        QTest::newRow("accented capital and small letter")
            << QByteArrayList{"\xE9", "\xC9"} << ""
            << "De groepen \"\u00C9\" en \"\u00E9\" krijgen allebei het bestand %1/groep\u00E9.zbr";
        // For "link", groep4.zbr is a symbolic link to `secret`, which lies outside the folder.
        // The last check of the test confirms that nothing was written through it.
        QTest::newRow("link in the folder") << QByteArrayList{"3", "4"} << "link"
                                            << "%1/groep4.zbr is een koppeling";
        // A hard link makes groep4.zbr and `secret` one file under two names.
        QTest::newRow("hard link in the folder")
            << QByteArrayList{"3", "4"} << "hard link"
            << "%1/groep4.zbr heeft nog een andere naam (harde koppeling)";
        QTest::newRow("folder in the folder") << QByteArrayList{"3", "4"} << "folder"
                                              << "%1/groep4.zbr is een map";
        QTest::newRow("read-only list") << QByteArrayList{"3", "4"} << "read-only"
                                        << "%1/groep4.zbr is alleen-lezen";
        // "groep", the 250 bytes of the value and ".zbr" make a name of 5 + 250 + 4 = 259 bytes,
        // which the converter refuses as too long.
        QTest::newRow("250-byte value")
            << QByteArrayList{"3", QByteArray(250, 'x')} << ""
            << "De bestandsnaam %1/groep" + QString(250, 'x') + ".zbr is te lang";
        // For "missing" the folder is never made, and the message ends in the folder followed by
        // "/".
        QTest::newRow("missing folder") << QByteArrayList{"3", "4"} << "missing"
                                        << "Map bestaat niet: %1/";
    }
    // Each data row gets a fresh root holding the folder and a `secret` file, and the folder is
    // prepared as folderHolds says. Then a CSV with one row per value is written, the folder's
    // listing is taken, and the converter runs. The checks cover the status, the message, empty
    // output, an unchanged listing and an unchanged `secret`.
    void perGroupRefusedBeforeWriting()
    {
        QFETCH(QByteArrayList, values);
        QFETCH(QString, folderHolds);
        QFETCH(QString, message);
        // A QTemporaryDir of its own keeps one row's links and files away from the next row.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath("lijsten");
        const QString secret = root.filePath("geheim");
        put(secret, "secret");
        if (folderHolds != "missing")
            QVERIFY(QDir().mkpath(folder));
        if (folderHolds == "link")
            QVERIFY(QFile::link(secret, folder + "/groep4.zbr"));
        if (folderHolds == "hard link")
            QCOMPARE(::link(QFile::encodeName(secret).constData(),
                            QFile::encodeName(folder + "/groep4.zbr").constData()),
                     0);
        if (folderHolds == "folder")
            QVERIFY(QDir().mkpath(folder + "/groep4.zbr"));
        if (folderHolds == "read-only") {
            put(folder + "/groep4.zbr", "old");
            // Owner read permission only, so the existing list cannot be opened for writing by its
            // owner.
            QVERIFY(QFile::setPermissions(folder + "/groep4.zbr", QFile::ReadOwner));
        }
        QByteArray csv = "Groep;Naam\r\n";
        for (const QByteArray& value : values)
            csv += value + ";Jelmar\r\n";
        const QString input = root.filePath("klas.csv");
        put(input, csv);
        // Hidden entries and folders count too, so anything the converter left in the folder,
        // whatever its name, changes the listing. For a missing folder both listings are empty.
        const QStringList before =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const Outcome result =
            run({"--kolomtitels", "--per-groep", "Groep", "--map", folder, input});
        QCOMPARE(result.status, 1);
        // arg() puts the folder in place of %1 in the expected message.
        QVERIFY2(result.err.contains(message.arg(folder)), qPrintable(result.err));
        // A missing folder is named on its own; every other refusal says nothing was written.
        if (folderHolds != "missing")
            QVERIFY2(result.err.endsWith("Er is niets geschreven.\n"), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before);
        QCOMPARE(contents(secret), QByteArray("secret"));
    }

    // Every exact value is a group of its own, also values the sort takes as equal ("5" and
    // "05", "6A" and "6 A"): one list each, in natural order, the values' bytes deciding
    // between equal ones.
    void exactValuesEachTheirList()
    {
        // Values that the sort takes as equal are tested: 5 and 05, 1 and 01. They must still get
        // separate files.
        QTemporaryDir root;
        const QString input = root.filePath("klas.csv");
        put(input, "Groep;Naam\r\n5;Anna\r\n6A;Jelmar\r\n05;Roosje\r\n1;Elise\r\n"
                   "01;Bram\r\n5;Daan\r\n");
        const QString folder = root.filePath("lijsten");
        QVERIFY(QDir().mkpath(folder));
        const Outcome result = run({"--kolomtitels", "--kolommen", "Naam", "--per-groep", "Groep",
                                    "--map", folder, input});
        QCOMPARE(result.status, 0);
        // QDir::Name lists by plain name, so this fixed order is not the natural order of the
        // summary.
        QCOMPARE(
            QDir(folder).entryList(QDir::Files, QDir::Name),
            (QStringList{"groep01.zbr", "groep05.zbr", "groep1.zbr", "groep5.zbr", "groep6A.zbr"}));
        // Both rows whose value is exactly "5" share one file, in file order: Anna, then Daan.
        QCOMPARE(contents(folder + "/groep5.zbr"), QByteArray("Anna\xA0\r\nDaan\xA0\r\n"));
        QCOMPARE(contents(folder + "/groep05.zbr"), QByteArray("Roosje\xA0\r\n"));
        QCOMPARE(contents(folder + "/groep1.zbr"), QByteArray("Elise\xA0\r\n"));
        QCOMPARE(contents(folder + "/groep01.zbr"), QByteArray("Bram\xA0\r\n"));
        QCOMPARE(contents(folder + "/groep6A.zbr"), QByteArray("Jelmar\xA0\r\n"));
        // By value, 01 equals 1 and 05 equals 5, and the byte order of "01" before "1" and "05"
        // before "5" decides between them.
        QCOMPARE(result.err, QStringLiteral("groep01.zbr: 1 leerling\n"
                                            "groep1.zbr: 1 leerling\n"
                                            "groep05.zbr: 1 leerling\n"
                                            "groep5.zbr: 2 leerlingen\n"
                                            "groep6A.zbr: 1 leerling\n"));
    }

    // A name the user gives may be a link: the list goes to the file it names.
    void outputThroughALink()
    {
        // Each test that makes its own root leaves dir_ and the shared csv_ untouched.
        QTemporaryDir root;
        put(root.filePath("echt.zbr"), "old");
        QVERIFY(QFile::link(root.filePath("echt.zbr"), root.filePath("link.zbr")));
        const Outcome result =
            run({"--kolomtitels", "--kolommen", "4", "-o", root.filePath("link.zbr"), csv_});
        QCOMPARE(result.status, 0);
        QCOMPARE(contents(root.filePath("echt.zbr")),
                 QByteArray("Bakker\xA0\r\nVlietman\xA0\r\nBrink\xA0\r\nDubois\xA0\r\n"));
        // The link itself stays a symbolic link; it is not replaced by a regular file.
        QVERIFY(QFileInfo(root.filePath("link.zbr")).isSymLink());
    }

    // A file another program is still writing (growing, or cut back) is refused as a file held
    // open for writing, never loaded cut short. The writer appends names in two pieces, as a
    // program writing in blocks does; every read that overlaps a write must fail.
    void fileChangingWhileRead()
    {
        QTemporaryDir root;
        const QString input = root.filePath("groeiend.csv");
        // The file starts at 4 * 1024 * 1024 = 4194304 bytes. It grows without pause, and once it
        // passes 32 MiB it is cut back to its start.
        const GrowingFile growing(input, 4 * 1024 * 1024, 32 * 1024 * 1024);
        QVERIFY(growing.writing());
        const std::string path = QFile::encodeName(input).toStdString();
        // Each try may or may not overlap a write; the first refusal is kept, since QTRY_*
        // asks once more after the condition held.
        QString refused;
        // Tries one read unless an earlier try was already refused. The result tells QTRY whether
        // a refusal has been seen.
        const auto readRefused = [&] {
            if (refused.isEmpty()) {
                try {
                    // The bytes read are dropped, since only whether the read throws matters.
                    csv::readWholeFile(path, csv::OpenFailure::CannotOpen);
                } catch (const std::exception& error) {
                    refused = QString::fromUtf8(error.what());
                }
            }
            return !refused.isEmpty();
        };
        // Tries again for up to 10 seconds, until some read overlaps a write.
        QTRY_VERIFY_WITH_TIMEOUT(readRefused(), 10000);
        QCOMPARE(refused, "Cannot open file " + input);
        bool converterRefused = false;
        const auto tryConverter = [&] {
            if (!converterRefused) {
                // The converter names the same failure in Dutch, with exit status 1.
                const Outcome result = run({"--kolommen", "2", input});
                converterRefused =
                    result.status == 1 && result.err.contains("Kan bestand niet openen: " + input);
            }
            return converterRefused;
        };
        // Each try reads between 4 and 32 MiB, so this wait is longer than the one for a plain
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(tryConverter(), 30000);
    }

    void outputFile()
    {
        const QString target = dir_.filePath("groep6.zbr");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old contents are longer than the new list, so any of them left at the end would show
        // in the comparison below.
        old.write("oude inhoud die langer is dan de nieuwe lijst\r\n");
        old.close();
        const Outcome result = run({"--kolomtitels", "--kolommen", "4", "-o", target, csv_});
        QCOMPARE(result.status, 0);
        // Only the surname column of the four data rows comes out.
        QCOMPARE(contents(target),
                 QByteArray("Bakker\xA0\r\nVlietman\xA0\r\nBrink\xA0\r\nDubois\xA0\r\n"));
    }

    // The group value that cannot name a file stops everything before any file is written.
    void emptyGroupWritesNothing()
    {
        // Rows are counted from 1 with the title line included: the title line is row 1,
        // "4;Jelmar" is row 2 and ";Roosje" is row 3, which has an empty group.
        const QString gaps = putIn(dir_, "gaten.csv", "Groep;Naam\r\n4;Jelmar\r\n;Roosje\r\n");
        const QString folder = dir_.filePath("leeg-groep");
        QVERIFY(QDir().mkpath(folder));
        const Outcome result =
            run({"--kolomtitels", "--per-groep", "Groep", "--map", folder, gaps});
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains("Rij 3 heeft geen waarde in de groepkolom"),
                 qPrintable(result.err));
        // The valid group 4 gets no file either.
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    // "-" reads standard input; a pipe cannot be read twice, so listing every column from it
    // takes the table, and still gives the bytes of the file itself.
    void standardInput_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("every column") << QStringList{};
        QTest::newRow("by number") << QStringList{"--kolommen", "4,2"};
        QTest::newRow("by title") << QStringList{"--kolomtitels", "--kolommen", "Achternaam"};
        // --sorteer takes a column number as well: 1 is Groep.
        QTest::newRow("sorted") << QStringList{"--kolomtitels", "--sorteer", "1"};
    }

    void standardInput()
    {
        QFETCH(QStringList, options);
        // The same options applied to the file on disk give the reference bytes.
        const Outcome fromFile = run(options + QStringList{csv_});
        // kExport is written into the pipe before the run, which its small size allows.
        const Outcome fromPipe = run(options + QStringList{"-"}, cli::Path::Automatic, kExport);
        QCOMPARE(fromFile.status, 0);
        QCOMPARE(fromPipe.status, 0);
        QVERIFY(!fromFile.out.isEmpty());
        QCOMPARE(fromPipe.out, fromFile.out);
        // Reading from a pipe adds nothing to standard error.
        QCOMPARE(fromPipe.err, QString());
    }

    // -o - is standard output, not a file named "-".
    void dashOutputIsStandardOutput()
    {
        // A file named "-" would land in dir_, where the check at the end of the test looks for
        // it.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        const Outcome result = run({"--kolommen", "4", "-o", "-", csv_});
        // The old folder is set back before any QCOMPARE, since a failing comparison returns from
        // the test and would leave the process in dir_.
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(result.status, 0);
        // Without --kolomtitels the title "Achternaam" is listed as the first row.
        QCOMPARE(result.out, QByteArray("Achternaam\xA0\r\nBakker\xA0\r\nVlietman\xA0\r\n"
                                        "Brink\xA0\r\nDubois\xA0\r\n"));
        QVERIFY(!QFile::exists(dir_.filePath("-")));
    }

    // A list on a terminal is a mistake more often than not: one line on standard error says
    // where the bytes belong; the list itself is unchanged.
    void terminalHint()
    {
        const Outcome plain = run({csv_});
        const Outcome terminal = run({csv_}, cli::Path::Automatic, {}, true);
        QCOMPARE(plain.err, QString());
        QCOMPARE(terminal.status, 0);
        QCOMPARE(terminal.out, plain.out);
        // The hint takes exactly one line.
        QCOMPARE(terminal.err.count('\n'), 1);
        QVERIFY2(terminal.err.contains(".zbr") && terminal.err.contains("Windows-1252"),
                 qPrintable(terminal.err));

        // The terminal flag is set, but the list goes to a file, so no hint is given.
        const Outcome toFile =
            run({"-o", dir_.filePath("hint.zbr"), csv_}, cli::Path::Automatic, {}, true);
        QCOMPARE(toFile.status, 0);
        QCOMPARE(toFile.err, QString());
    }

    void versionAndHelp()
    {
        const Outcome version = run({"--version"});
        QCOMPARE(version.status, 0);
        QVERIFY(
            version.out.startsWith("pluvana-lijst (Pluvana) " PLUVANA_VERSION "\nLicentie GPLv3+"));
        const Outcome help = run({"--help"});
        QCOMPARE(help.status, 0);
        // The help must name the encoding, the marker byte, the line end, writing to standard
        // output and --version.
        for (const char* expected : {"Windows-1252", "0xA0", "CR LF", "-o -", "--version"})
            QVERIFY2(help.out.contains(expected), expected);
    }

    // Listing every row streams; building the table first must give the same bytes, whatever
    // the file holds.
    void bothPathsSameBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("options");
        const QStringList all;
        const QStringList numbers{"--kolommen", "3,1"};
        const QStringList titles{"--kolomtitels", "--kolommen", "Naam,Groep"};
        // The title line has 3 cells and the rows have 2, 5 and 1.
        const QByteArray ragged = "Groep;Naam;Extra\r\n4;Jelmar\r\n5;Roosje;x;y;z\r\n6\r\n";
        QTest::newRow("ragged rows") << ragged << all;
        QTest::newRow("ragged rows by number") << ragged << numbers;
        QTest::newRow("ragged rows by title") << ragged << titles;
        QTest::newRow("ragged rows with titles") << ragged << QStringList{"--kolomtitels"};
        // Cases covered: CR LF inside a quoted cell, a vertical tab, a bare LF, a bare CR, and a
        // last line of "\n\r".
        const QByteArray breaks = "Groep;Naam\r\n4;\"Jel\r\nmar\"\r\n5;Roos\x0bje\n6;Ada\rCor\n\r";
        QTest::newRow("CR LF in cells and every line end") << breaks << all;
        QTest::newRow("CR LF in cells by title") << breaks << titles;
        // Cases covered: a line of separators only, an empty line, and a row with an extra
        // trailing separator.
        const QByteArray empty = "Groep;Naam;Achter\r\n;;\r\n\r\n4;;Brink;\r\n;Ada;\r\n";
        QTest::newRow("empty cells and lines") << empty << all;
        QTest::newRow("empty cells by number") << empty << numbers;
        const QByteArray marked = "Groep;Naam\r\n4\xA0;Jelmar\xA0\r\n5;\xA0\r\n";
        QTest::newRow("cells already ending in the marker") << marked << all;
        // The last record opens a quote that never closes.
        QTest::newRow("quotes and separators in quotes")
            << QByteArray("Naam,Groep\r\n\"Bakker, Anna\",4\r\n\"Zei \"\"hoi\"\"\",5\r\n"
                          "\"open,6\r\nx\"y,7\r\n")
            << all;
        // The widest line decides how many marker-only cells a shorter row gets.
        QTest::newRow("widest line ends in the separator")
            << QByteArray("a;b;c;\r\nd\r\n;\r\n") << all;
        // The widest line has four cells, two of them quoted, and the last line has an unbalanced
        // quote.
        QTest::newRow("widest line is quoted")
            << QByteArray("a;b\r\n\"x;y\";\"z\";w;v\r\n\"q\"\"\r\n") << all;
        QTest::newRow("no separator at all") << QByteArray("Anna\r\n\"Bakker\"\r\n") << all;
        QTest::newRow("one line") << QByteArray("Groep;Naam") << all;
        QTest::newRow("titles and a last line without end")
            << QByteArray("Groep;Naam\r\n4;Ada") << titles;
        // The first 10 bytes are "a;b\r\nc;d\r\n" (the "e" is dropped), and 5 bytes follow,
        // starting with a NUL, so the file is "a;b\r\nc;d\r\n\0;f\r\n". The length arguments keep
        // the NUL, which a plain literal would stop at.
        QTest::newRow("text ends at NUL")
            << QByteArray("a;b\r\nc;d\r\ne", 10) + QByteArray("\0;f\r\n", 5) << all;
        QTest::newRow("fixed width") << QByteArray("  Anna   Bakker \r\nJelmar\nx  Vliet\r\n\x1a"
                                                   "na het einde\r\n")
                                     << QStringList{"--vast", "7"};
        QTest::newRow("fixed width by number") << QByteArray("NaamAchter\rAnnaBakker\r\n")
                                               << QStringList{"--vast", "4", "--kolommen", "2"};
        // Both "," and ";" appear in the text; only the one given separates cells.
        QTest::newRow("separator given")
            << QByteArray("a,b;c\r\nd;e,f\r\n") << QStringList{"--scheidingsteken", ","};
        // In UTF-8, C3 AB is ë and C5 81 is Ł.
        const QByteArray utf8 = "Groep;Naam\r\n4;No\xC3\xABl\r\n5;\xC5\x81ukasz\r\n";
        QTest::newRow("UTF-8") << utf8 << all;
        QTest::newRow("UTF-8 with a byte-order mark") << "\xEF\xBB\xBF" + utf8 << titles;
        QTest::newRow("Windows-1252 stays as it is") << QByteArray("Naam\r\nNo\xEBl\r\n") << all;
        // The later byte 0xE9 is not valid UTF-8, so the whole file is read as Windows-1252.
        QTest::newRow("UTF-8 with a bad byte later is Windows-1252")
            << QByteArray("Naam\r\nNo\xC3\xABl\r\nJos\xE9\r\n") << all;
        QTest::newRow("UTF-8 forced, bad bytes become ?")
            << QByteArray("Naam\r\nNo\xC3\xABl\r\nJos\xE9\r\n")
            << QStringList{"--tekenset", "utf-8"};
    }

    // A UTF-8 file is converted as it is read, in pieces: characters that straddle the pieces
    // come out as from the whole file converted at once.
    void utf8ConvertedInPieces()
    {
        // Builds more than 3 MiB of UTF-8 and a Windows-1252 file with the same lines.
        QByteArray utf8 = "Naam;Groep\r\n";
        QByteArray cp1252 = "Naam;Groep\r\n";
        // Each UTF-8 line has a 2-byte ë, a 3-byte € and a 2-byte Ł. Over some 200,000 lines these
        // characters fall at many offsets, so some of them straddle the pieces.
        for (int i = 0; utf8.size() < 3 * 1024 * 1024; ++i) {
            const QByteArray n = QByteArray::number(i % 7);
            utf8 += "No\xC3\xABl \xE2\x82\xAC" + n + ";\xC5\x81" + n + "\r\n";
            // ë is 0xEB and € is 0x80 in Windows-1252. The reference holds "L" where the UTF-8
            // holds Ł, so Ł must come out as L.
            cp1252 += "No\xEBl \x80" + n + ";L" + n + "\r\n";
        }
        const QString converted = putIn(dir_, "omgezet.csv", cp1252);
        // The reference comes from the Windows-1252 file, with the character set forced and the
        // table path.
        const Outcome expected =
            run({"--kolomtitels", "--tekenset", "windows-1252", converted}, cli::Path::Table);
        QCOMPARE(expected.status, 0);
        const QString path = putIn(dir_, "utf8.csv", utf8);
        // Both paths must give exactly the reference bytes.
        for (cli::Path route : {cli::Path::Table, cli::Path::Stream}) {
            const Outcome got = run({"--kolomtitels", path}, route);
            QCOMPARE(got.status, 0);
            QVERIFY(got.out == expected.out);
        }
    }

    // Each row is run on the table path and the stream path, and the results must match in status,
    // output and error text.
    void bothPathsSameBytes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, options);
        const QString path = putIn(dir_, "paden.csv", file);
        const Outcome table = run(options + QStringList{path}, cli::Path::Table);
        const Outcome stream = run(options + QStringList{path}, cli::Path::Stream);
        QCOMPARE(table.status, 0);
        QCOMPARE(stream.status, 0);
        QVERIFY(!table.out.isEmpty());
        QCOMPARE(stream.out, table.out);
        QCOMPARE(stream.err, table.err);

        // A list file holds the same bytes on both paths.
        for (cli::Path route : {cli::Path::Table, cli::Path::Stream}) {
            const QString target = dir_.filePath("paden.zbr");
            // The file is removed first so that each route writes a new file, not one left by the
            // other route or an earlier row.
            QFile::remove(target);
            const Outcome toFile = run(options + QStringList{"-o", target, path}, route);
            QCOMPARE(toFile.status, 0);
            // Both routes are compared with the table path's standard output.
            QCOMPARE(contents(target), table.out);
        }
    }

    // A wrong column stops both paths before anything is written.
    void bothPathsRefuseTheSame_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        // The widest line of kExport has 4 columns, so column 5 is refused.
        QTest::newRow("number beyond the widest line")
            << QStringList{"--kolommen", "5"}
            << "Kolom 5 bestaat niet: het bestand heeft 4 kolommen.";
        QTest::newRow("unknown title") << QStringList{"--kolomtitels", "--kolommen", "Klas"}
                                       << "Geen kolom met de titel 'Klas'.";
    }

    void bothPathsRefuseTheSame()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        for (cli::Path path : {cli::Path::Table, cli::Path::Stream}) {
            const Outcome result = run(options + QStringList{csv_}, path);
            // A wrong column gives status 2, where the per-group refusals give 1.
            QCOMPARE(result.status, 2);
            QVERIFY2(result.err.contains(message), qPrintable(result.err));
            QVERIFY(result.out.isEmpty());
        }
    }

    // The converter gives the bytes the window program's transfer gives after all data cells
    // were selected with the mouse.
    void sameBytesAsTheWindow()
    {
        // The window becomes fMain so that the form accessors find its controls by default. It is
        // deleted and fMain is set back to null once the bytes are taken.
        fMain = new TfMain;
        fMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(fMain));
        csv::ImportChoices choices;
        // Loads csv_ into the grid with default ImportChoices.
        form::Grid()->setTable(csv::buildTable(
            csv::readWholeFile(csv_.toStdString(), csv::OpenFailure::CannotOpen), choices, 0));
        StringGrid* grid = form::Grid();
        QWidget* surface = grid->viewport();
        const int lastCol = grid->colCount() - 1;
        const int lastRow = grid->rowCount() - 1;
        // A click on column 0, row 1 followed by a shift-click on the last cell selects every cell
        // from there to the last column and row.
        QTest::mousePress(surface, Qt::LeftButton, {}, grid->cellRect(0, 1).center());
        QTest::mouseRelease(surface, Qt::LeftButton, {}, grid->cellRect(0, 1).center());
        QTest::mousePress(surface, Qt::LeftButton, Qt::ShiftModifier,
                          grid->cellRect(lastCol, lastRow).center());
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::ShiftModifier,
                            grid->cellRect(lastCol, lastRow).center());
        // Waits until the last cell, read through getCellEx, ends in the marker byte.
        QTRY_VERIFY(grid->getCellEx(lastCol, lastRow).ends_with('\xA0'));
        QTest::qWait(50);
        // Calls the transfer handler directly instead of clicking tbNaarmemo, then reads the
        // result from Memo.
        fMain->tbNaarmemoClick();
        const QByteArray window = QByteArray::fromStdString(form::Memo()->text());
        delete fMain;
        fMain = nullptr;

        // The window's bytes must equal the converter's output on both paths, without options.
        for (cli::Path path : {cli::Path::Table, cli::Path::Stream}) {
            const Outcome result = run({csv_}, path);
            QCOMPARE(result.status, 0);
            QCOMPARE(window, result.out);
        }
    }
};

// QTEST_MAIN builds an application object for the whole run, and StringGrid and TfMain need one.
QTEST_MAIN(TestConverter)
#include "tst_converter.moc"
