// SPDX-License-Identifier: GPL-3.0-or-later
// pluvana-lijst on workbooks: a sheet gives the list its CSV file gives; a workbook it cannot
// read gives a message and no list.
#include "core/Messages.h"
#include "tests/cli/RunConverter.h"

#include <QStringList>
#include <QTest>

namespace {

using clitest::Outcome;
using clitest::run;

// WORKBOOKS_DIR has to be a string literal, because it is pasted to "/" at compile time before
// QStringLiteral builds the string and the name is appended.
QString fixture(const QString& name)
{
    return QStringLiteral(WORKBOOKS_DIR "/") + name;
}

} // namespace

class TestLijstWorkbook : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a workbook, the CSV file that should yield the same list, an optional sheet
    // (an empty QString means no --werkblad option) and the options both runs get.
    void sameListAsCsv_data()
    {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("csvFile");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("every column, no titles") << "tekst.xlsx"
                                                 << "tekst-1.csv" << QString() << QStringList();
        QTest::newRow("ods, every column") << "tekst.ods"
                                           << "tekst-1.csv" << QString() << QStringList();
        QTest::newRow("titles, sorted")
            << "datums.xlsx"
            << "datums-1.csv" << QString()
            << QStringList{"--kolomtitels", "--kolommen", "Geboren,Naam", "--sorteer", "Tijd"};
        QTest::newRow("ods titles, sorted")
            << "datums.ods"
            << "datums-1.csv" << QString()
            << QStringList{"--kolomtitels", "--kolommen", "Geboren,Naam", "--sorteer", "Tijd"};
        // A sheet name and the number "2" are both expected to give the list of tweebladen-2.csv,
        // so naming and numbering a sheet must agree.
        QTest::newRow("sheet by name")
            << "tweebladen.xlsx"
            << "tweebladen-2.csv"
            << "Groep 6" << QStringList{"--kolomtitels", "--kolommen", "Naam,Groep"};
        QTest::newRow("sheet by number")
            << "tweebladen.ods"
            << "tweebladen-2.csv"
            << "2" << QStringList{"--kolomtitels", "--kolommen", "Groep,Naam"};
        // Without --werkblad the converter reads the workbook's first sheet, whose twin is
        // tweebladen-1.csv.
        QTest::newRow("first sheet")
            << "tweebladen.xlsx"
            << "tweebladen-1.csv" << QString() << QStringList{"--kolomtitels"};
        QTest::newRow("merged cells")
            << "samengevoegd.xlsx"
            << "samengevoegd-1.csv" << QString() << QStringList{"--kolommen", "1,2,3"};
        // Columns 2, 4 and 6 are taken by number, so any empty row or column the workbook keeps
        // must not shift them.
        QTest::newRow("empty rows and columns")
            << "leeg.ods"
            << "leeg-1.csv" << QString() << QStringList{"--kolommen", "2,4,6"};
        QTest::newRow("formulas") << "formules.xlsx"
                                  << "formules-1.csv" << QString()
                                  << QStringList{"--kolomtitels", "--kolommen", "Som,Naam"};
    }

    void sameListAsCsv()
    {
        QFETCH(QString, workbook);
        QFETCH(QString, csvFile);
        QFETCH(QString, sheet);
        QFETCH(QStringList, args);
        // Only rows with a sheet pass --werkblad, so the others test the run without one.
        const QStringList sheetArgs =
            sheet.isEmpty() ? QStringList() : QStringList{"--werkblad", sheet};
        // The sheet option comes first, then the row's options, and the file path last.
        const Outcome fromBook = run(sheetArgs + args + QStringList{fixture(workbook)});
        // Checking stderr before the status makes a failed run show its message in the test log.
        QCOMPARE(fromBook.err, QString());
        QCOMPARE(fromBook.status, int(cli::kSuccess));
        // The CSV run gets the same options but a fixed ";" separator and UTF-8, so nothing about
        // the CSV is guessed.
        const Outcome fromCsv = run(
            args + QStringList{"--scheidingsteken", ";", "--tekenset", "utf-8", fixture(csvFile)});
        QCOMPARE(fromCsv.status, int(cli::kSuccess));
        // Without this check, two runs that both print nothing would compare equal and pass.
        QVERIFY(!fromBook.out.isEmpty());
        QCOMPARE(fromBook.out, fromCsv.out);
    }

    // Each expected stderr is built from the message functions the program uses: the CLI prefix,
    // the message, then a newline.
    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString damaged = fixture("kapot-xml.xlsx");
        const QString csv = fixture("tekst-1.csv");
        // The damaged-workbook message names the path exactly as it was passed.
        QTest::newRow("damaged") << QStringList{damaged} << int(cli::kFailure)
                                 << QString::fromStdString(
                                        std::string(msg::kCliPrefix) +
                                        msg::workbookDamaged(damaged.toStdString()) + "\n");
        QTest::newRow("encrypted")
            << QStringList{fixture("versleuteld.xlsx")} << int(cli::kFailure)
            << QString::fromStdString(
                   std::string(msg::kCliPrefix) +
                   msg::workbookEncrypted(fixture("versleuteld.xlsx").toStdString()) + "\n");
        // An unknown sheet counts as wrong use (kWrongUse), not as a failed read (kFailure).
        QTest::newRow("no such sheet")
            << QStringList{"--werkblad", "Groep 7", fixture("tweebladen.ods")}
            << int(cli::kWrongUse)
            << QString::fromStdString(std::string(msg::kCliPrefix) + msg::noSuchSheet("Groep 7") +
                                      "\n");
        // --werkblad on a CSV file is rejected as wrong use, not ignored.
        QTest::newRow("sheet of a CSV file")
            << QStringList{"--werkblad", "1", csv} << int(cli::kWrongUse)
            << QString::fromStdString(std::string(msg::kCliPrefix) + msg::kSheetOnlyForWorkbook +
                                      "\n");
        // A missing option value gives its message and a newline, then kSeeHelp as it stands.
        QTest::newRow("sheet without option value")
            << QStringList{"--werkblad"} << int(cli::kWrongUse)
            << QString::fromStdString(std::string(msg::kCliPrefix) +
                                      msg::optionNeedsValue("--werkblad") + "\n" + msg::kSeeHelp);
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Outcome outcome = run(args);
        QCOMPARE(outcome.status, status);
        QCOMPARE(outcome.err, message);
        // No failure case may write any list bytes to stdout.
        QCOMPARE(outcome.out, QByteArray());
    }

    void helpNamesTheOption()
    {
        const Outcome outcome = run({"--help"});
        // The help text must name the sheet option.
        QVERIFY(outcome.out.contains("--werkblad"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestLijstWorkbook)
#include "tst_lijst_workbook.moc"
