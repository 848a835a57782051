// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks in the window: importing an .xlsx or .ods sheet gives the grid and the list a CSV
// file of the same cells gives; the settings dialog for a workbook; hostile workbooks change
// nothing; a file is told by its content, not its name.
#include "controls/ErrorDisplay.h"
#include "controls/HandlerSlot.h"
#include "controls/LongWork.h"
#include "controls/StringGrid.h"
#include "csvimport/ImportSettingsDialog.h"
#include "csvimport/PreviewGrid.h"
#include "csvimport/rules/Encoding.h"
#include "csvimport/rules/Table.h"
#include "tests/LongWorkHelpers.h"
#include "tests/TestBytes.h"
#include "tests/ui/DropFixture.h"
#include "tests/ui/ListFixture.h"
#include "tests/ui/WindowFixture.h"
#include "ui/TfMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(WORKBOOKS_DIR "/") + name;
}

// Everything of the window an import may change or must leave alone.
struct WindowState {
    QList<QByteArrayList> cells; // marks included
    QList<int> widths;
    QPoint current;
    QPoint anchor;
    QByteArray list;
    bool operator==(const WindowState&) const = default;
};

WindowState stateOf(TfMain& window)
{
    StringGrid* grid = form::Grid(&window);
    // The grid brings its marks in line with its selection as it paints.
    grid->repaint();
    WindowState state;
    state.cells = rowsOf(grid->table());
    for (int c = 0; c < grid->colCount(); ++c)
        state.widths << grid->colWidth(c);
    state.current = grid->currentCell();
    state.anchor = grid->anchorCell();
    state.list = listfixture::listOf(window);
    return state;
}

template <typename T> T* child(QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The preview of a UTF-8 CSV file cut at ';', as its settings dialog shows it.
QList<QByteArrayList> csvPreview(const QString& name)
{
    csv::ImportChoices choices;
    choices.automatic = false;
    choices.separator = ';';
    const std::string text =
        csv::toCp1252(contents(fixture(name)).toStdString(), csv::Charset::Utf8);
    return rowsOf(csv::buildPreview(text, choices, ImportSettingsDialog::kPreviewLines));
}

} // namespace

class TestWorkbookImport : public QObject {
    Q_OBJECT

    WindowFixture window_;
    QTemporaryDir dir_;
    QStringList errors_;
    // Works each settings dialog once it is on screen; none: the dialog is cancelled.
    std::function<void(ImportSettingsDialog*)> act_;
    QTimer watcher_;
    QPointer<ImportSettingsDialog> handled_;
    int dialogsSeen_ = 0;

    StringGrid* grid() const { return window_.grid(); }

    // Imports `path` as a dropped file is (and as `pluvana FILE` does).
    void importFile(const QString& path) { handlerSlot(fMain, &TfMain::FormDropFile)(path); }

    // A UTF-8 CSV file cut at ';', with titles on top or not.
    static void csvSettings(ImportSettingsDialog* dialog, bool titles)
    {
        child<QRadioButton>(dialog, "rbSemicolon")->click();
        auto* charset = child<QComboBox>(dialog, "cbTekenset");
        charset->setCurrentIndex(charset->findData(static_cast<int>(csv::Charset::Utf8)));
        child<QCheckBox>(dialog, "cbFirstRowHeaders")->setChecked(titles);
        dialog->accept();
    }

    static void sheetSettings(ImportSettingsDialog* dialog, int sheet, bool titles)
    {
        if (sheet > 0)
            child<QComboBox>(dialog, "cbWerkblad")->setCurrentIndex(sheet);
        child<QCheckBox>(dialog, "cbFirstRowHeaders")->setChecked(titles);
        dialog->accept();
    }

    // Selects every data cell and puts them in the list.
    void transferAll()
    {
        grid()->selectRange(QPoint(grid()->colCount() - 1, grid()->rowCount() - 1), QPoint(0, 1));
        grid()->repaint();
        form::tbNaarmemo()->click();
    }

    // The window after importing `path` with `act` in a new window, and after every data cell
    // went into the list.
    WindowState imported(const QString& path, std::function<void(ImportSettingsDialog*)> act,
                         WindowState* beforeList = nullptr)
    {
        if (!window_.open())
            qFatal("no window");
        act_ = std::move(act);
        dialogsSeen_ = 0;
        importFile(path);
        if (dialogsSeen_ != 1)
            qWarning("%d settings dialogs for %s", dialogsSeen_, qPrintable(path));
        if (beforeList)
            *beforeList = stateOf(*fMain);
        transferAll();
        return stateOf(*fMain);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        errordisplay::setSink([this](const QString& text) { errors_ << text; });
        watcher_.setInterval(5);
        connect(&watcher_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<ImportSettingsDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == handled_)
                return;
            handled_ = dialog;
            ++dialogsSeen_;
            if (act_)
                act_(dialog);
            else
                dialog->reject();
        });
        watcher_.start();
    }

    void init()
    {
        errors_.clear();
        act_ = {};
        dialogsSeen_ = 0;
    }

    void cleanup()
    {
        window_.close();
        QCOMPARE(errors_, QStringList());
    }

    // Each sheet gives the grid (texts, marks, widths, current cell) and the list that the CSV
    // file of the same cells gives.
    void sameAsCsv_data()
    {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("csvFile");
        QTest::addColumn<bool>("titles");
        for (const char* name : {"tekst", "getallen", "datums", "formules", "samengevoegd", "leeg"})
            for (const char* ext : {"xlsx", "ods"})
                for (bool titles : {false, true})
                    QTest::addRow("%s.%s titles %s", name, ext, titles ? "on" : "off")
                        << QStringLiteral("%1.%2").arg(name, ext) << 0
                        << QStringLiteral("%1-1.csv").arg(name) << titles;
        for (const char* ext : {"xlsx", "ods"})
            for (int sheet : {0, 1})
                for (bool titles : {false, true})
                    QTest::addRow("tweebladen.%s sheet %d titles %s", ext, sheet + 1,
                                  titles ? "on" : "off")
                        << QStringLiteral("tweebladen.%1").arg(ext) << sheet
                        << QStringLiteral("tweebladen-%1.csv").arg(sheet + 1) << titles;
        QTest::newRow("shared strings, 1904 dates, merge")
            << "gedeeld.xlsx" << 0 << "gedeeld-1.csv" << true;
    }

    void sameAsCsv()
    {
        QFETCH(QString, workbook);
        QFETCH(int, sheet);
        QFETCH(QString, csvFile);
        QFETCH(bool, titles);
        WindowState csvLoaded;
        const WindowState fromCsv = imported(
            fixture(csvFile), [titles](auto* d) { csvSettings(d, titles); }, &csvLoaded);
        WindowState bookLoaded;
        const WindowState fromBook = imported(
            fixture(workbook), [=](auto* d) { sheetSettings(d, sheet, titles); }, &bookLoaded);
        QCOMPARE(dialogsSeen_, 1);
        // The import replaced the sample table, and the list holds the data rows.
        QCOMPARE(bookLoaded.cells.size(), fromCsv.cells.size());
        QVERIFY(bookLoaded.cells.size() >= 2);
        QVERIFY(!fromBook.list.isEmpty());
        QCOMPARE(bookLoaded.cells, csvLoaded.cells);
        QCOMPARE(bookLoaded.widths, csvLoaded.widths);
        QCOMPARE(bookLoaded.current, csvLoaded.current);
        QCOMPARE(bookLoaded.anchor, csvLoaded.anchor);
        QCOMPARE(fromBook.cells, fromCsv.cells);
        QCOMPARE(fromBook.list, fromCsv.list);
        QCOMPARE(fromBook, fromCsv);
    }

    // A workbook's settings dialog: the sheet's first rows as the CSV file's preview; a
    // "Werkblad" choice only with more than one sheet, which refreshes the preview; the text
    // file's controls disabled, "Kolomtitels bovenaan" not.
    void dialogForWorkbook_data()
    {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QStringList>("sheets"); // the CSV file of each sheet
        QTest::newRow("xlsx, one sheet") << "datums.xlsx" << QStringList{"datums-1.csv"};
        QTest::newRow("ods, one sheet") << "tekst.ods" << QStringList{"tekst-1.csv"};
        const QStringList two{"tweebladen-1.csv", "tweebladen-2.csv"};
        QTest::newRow("xlsx, two sheets") << "tweebladen.xlsx" << two;
        QTest::newRow("ods, two sheets") << "tweebladen.ods" << two;
    }

    void dialogForWorkbook()
    {
        QFETCH(QString, workbook);
        QFETCH(QStringList, sheets);
        QVERIFY(window_.open());
        const WindowState before = stateOf(*fMain);
        bool checked = false;
        act_ = [&](ImportSettingsDialog* dialog) {
            for (const char* name :
                 {"rbDelimited", "rbFixed", "separatorFrame", "cbTekenset", "lTekenset"})
                QVERIFY2(!child<QWidget>(dialog, name)->isEnabled(), name);
            QVERIFY(child<QCheckBox>(dialog, "cbFirstRowHeaders")->isEnabled());
            QCOMPARE(rowsOf(dialog->preview()->table()), csvPreview(sheets[0]));
            auto* choice = dialog->findChild<QComboBox*>(QStringLiteral("cbWerkblad"));
            QCOMPARE(choice != nullptr, sheets.size() > 1);
            QCOMPARE(dialog->choices().sheet, 0);
            if (choice) {
                QCOMPARE(choice->count(), 2);
                QCOMPARE(choice->itemText(0), QStringLiteral("Groep 5"));
                QCOMPARE(choice->itemText(1), QStringLiteral("Groep 6"));
                QCOMPARE(choice->accessibleName(), QStringLiteral("Werkblad"));
                auto* label = child<QLabel>(dialog, "lWerkblad");
                QCOMPARE(label->text(), QStringLiteral("&Werkblad:"));
                QCOMPARE(label->buddy(), choice);
                QVERIFY(choice->isVisible() && choice->isEnabled());
                choice->setCurrentIndex(1);
                QCOMPARE(rowsOf(dialog->preview()->table()), csvPreview(sheets[1]));
                QCOMPARE(dialog->choices().sheet, 1);
                choice->setCurrentIndex(0);
                QCOMPARE(rowsOf(dialog->preview()->table()), csvPreview(sheets[0]));
            }
            checked = true;
            dialog->reject();
        };
        importFile(fixture(workbook));
        QVERIFY(checked);
        QCOMPARE(dialogsSeen_, 1);
        // "Annuleer" changes nothing.
        QCOMPARE(stateOf(*fMain), before);
    }

    // A hostile file: its message, and the grid, its marks and the list as they were.
    void hostile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("dialogs"); // 0: found before the settings dialog opens
        // What is wrong with the zip, or with the first sheet's first rows, is found while the
        // preview is read; damage further on only when "OK" reads the whole sheet.
        QTest::newRow("a zip that is no workbook") << "gewone-zip.xlsx"
                                                   << "geen werkboek" << 0;
        QTest::newRow("truncated zip") << "kapot-afgekapt.xlsx"
                                       << "beschadigd" << 0;
        QTest::newRow("damaged data") << "kapot-inhoud.xlsx"
                                      << "beschadigd" << 0;
        QTest::newRow("encrypted xlsx") << "versleuteld.xlsx"
                                        << "wachtwoord" << 0;
        QTest::newRow("encrypted ods") << "versleuteld.ods"
                                       << "wachtwoord" << 0;
        QTest::newRow("malformed XML") << "kapot-xml.xlsx"
                                       << "beschadigd" << 0;
        QTest::newRow("entities") << "entiteiten.xlsx"
                                  << "beschadigd" << 0;
        QTest::newRow("row beyond a sheet") << "rij-1048577.xlsx"
                                            << "meer rijen" << 0;
        QTest::newRow("string index beyond the table") << "index-te-groot.xlsx"
                                                       << "beschadigd" << 0;
        QTest::newRow("damage late in a long sheet") << "lang-kapot.xlsx"
                                                     << "beschadigd" << 1;
    }

    void hostile()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(int, dialogs);
        // A CSV file imported, some cells marked and put in the list.
        imported(fixture(QStringLiteral("tekst-1.csv")), [](auto* d) { csvSettings(d, true); });
        grid()->selectRange(QPoint(1, 2), QPoint(0, 1));
        grid()->repaint();
        form::tbNaarmemo()->click();
        const WindowState before = stateOf(*fMain);
        QVERIFY(!before.list.isEmpty());

        dialogsSeen_ = 0;
        act_ = [](ImportSettingsDialog* dialog) {
            dialog->accept();
        };
        const QString path = fixture(file);
        importFile(path);
        QCOMPARE(errors_.size(), 1);
        QVERIFY2(errors_[0].contains(message) && errors_[0].contains(path), qPrintable(errors_[0]));
        errors_.clear();
        QCOMPARE(dialogsSeen_, dialogs);
        QCOMPARE(stateOf(*fMain), before);
    }

    // A workbook named .csv is read as a workbook, a CSV file named .xlsx as text: dropped on
    // the window, given at the start (which imports it as a dropped file) or chosen after
    // "Importeer". Its folder is where the open-file dialog starts next time.
    void byContent_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("name");
        for (const char* way : {"dropped", "at the start", "Importeer"}) {
            QTest::addRow("workbook named .csv, %s", way) << way << "tekst.xlsx"
                                                          << "lijst.csv";
            QTest::addRow("ods named .csv, %s", way) << way << "tekst.ods"
                                                     << "lijst.csv";
            QTest::addRow("CSV named .xlsx, %s", way) << way << "tekst-1.csv"
                                                      << "lijst.xlsx";
            QTest::addRow("CSV named .ods, %s", way) << way << "tekst-1.csv"
                                                     << "lijst.ods";
        }
    }

    void byContent()
    {
        QFETCH(QString, way);
        QFETCH(QString, content);
        QFETCH(QString, name);
        const bool isCsv = content.endsWith(QLatin1String(".csv"));
        auto settings = [isCsv](ImportSettingsDialog* dialog) {
            // The dialog is that of the content: a workbook's has no character set.
            QCOMPARE(child<QComboBox>(dialog, "cbTekenset")->isEnabled(), isCsv);
            if (isCsv)
                csvSettings(dialog, true);
            else
                sheetSettings(dialog, 0, true);
        };
        const WindowState expected = imported(fixture(content), settings);

        QTemporaryDir folder(dir_.filePath(QStringLiteral("mapXXXXXX")));
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(name);
        QVERIFY(QFile::copy(fixture(content), path));
        QVERIFY(window_.open());
        act_ = settings;
        dialogsSeen_ = 0;
        if (way == QLatin1String("dropped")) {
            const auto data = dropfixture::filesDrag({path});
            QVERIFY(dropfixture::dragAndDrop(grid()->viewport(), data.get()));
            QTRY_COMPARE(dialogsSeen_, 1);
            QTRY_VERIFY(!LongWork::isBusy() && !QApplication::activeModalWidget());
        } else if (way == QLatin1String("at the start")) {
            importFile(path);
        } else {
            GridImportDialog::setFileChooser([path] { return path; });
            form::tbImporteer()->click();
            GridImportDialog::setFileChooser({});
        }
        QCOMPARE(dialogsSeen_, 1);
        transferAll();
        QCOMPARE(stateOf(*fMain), expected);
        QCOMPARE(GridImportDialog::startFolder(), folder.path());
    }

    // "Annuleer" in the load's progress dialog stops a workbook's load: no message, and the
    // window as it was.
    void stopDuringLoad()
    {
        QVERIFY(window_.open());
        const WindowState before = stateOf(*fMain);
        std::optional<longwork::HeldWork> held(std::in_place);
        bool progressSeen = false;
        act_ = [&](ImportSettingsDialog* dialog) {
            QTimer::singleShot(0, dialog, [&] {
                QTRY_VERIFY(held->held());
                QDialog* progress = nullptr;
                QTRY_VERIFY((progress = longwork::progressDialog()));
                progressSeen = true;
                QTest::mouseClick(child<QPushButton>(progress, LongWork::kCancelName),
                                  Qt::LeftButton);
            });
            sheetSettings(dialog, 1, true);
        };
        importFile(fixture(QStringLiteral("tweebladen.ods")));
        const bool sawStop = held->sawStop();
        held.reset();
        QVERIFY(progressSeen);
        QVERIFY(sawStop);
        QVERIFY(!longwork::progressDialog());
        QCOMPARE(stateOf(*fMain), before);
    }
};

QTEST_MAIN(TestWorkbookImport)
#include "tst_workbookimport.moc"
