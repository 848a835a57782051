// SPDX-License-Identifier: GPL-3.0-or-later
// The load on OK at a school board's size: a 1,000,000-row, 8-column semicolon file of about
// 70 MB read and cut (cut while it is read), its widths measured, handed to the source grid
// and the grid painted, the way "OK" in the import settings dialog does it. In the same run,
// alternately:
// - `wc -l` on the same file, started directly (fork/exec, no shell), to its exit;
// - the floor: the file read into fresh memory plus one 8-byte handle per field written
//   into fresh memory, which no load can beat;
// each with and without the large-page advice where it applies. Medians and the spread
// (min..max) over the rounds, in milliseconds, and the load as a multiple of both, taken
// within each round.
// With workbooks: a 100,000-row, 8-column .xlsx loaded from "OK" to an idle window, against
// the CSV file of the same cells loaded the same way in the same rounds.
#include "bench/BenchExport.h"
#include "controls/StringGrid.h"
#include "core/LargePages.h"
#include "csvimport/GridImportDialog.h"
#include "csvimport/rules/FileRead.h"
#include "csvimport/rules/Load.h"
#include "csvimport/rules/Table.h"
#include "ui/TfMain.h"

#if PLUVANA_BENCH_WORKBOOKS
#include "bench/BenchWorkbook.h"
#include "bench/Series.h"
#include "csvimport/workbook/SheetLoad.h"
#include "csvimport/workbook/Workbook.h"
#endif

#include <QApplication>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// `wc -l file` as a process of its own, output to /dev/null, from start to exit.
double wcMs(const std::string& file)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string wc = "wc", lines = "-l", path = file;
    char* argv[] = {wc.data(), lines.data(), path.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) != 0)
        std::abort();
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::abort();
    const double ms = msSince(start);
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

// The fields of the file (separators plus lines; no quotes in it): the floor writes one
// handle for each.
size_t fieldCount(const std::string& file)
{
    const std::string bytes = csv::readWholeFile(file, csv::OpenFailure::CannotOpen);
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), ';') +
                               std::count(bytes.begin(), bytes.end(), '\n'));
}

// The floor: read into fresh memory, one fresh 8-byte handle per field.
double floorMs(const std::string& file, size_t fields)
{
    const auto start = Clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        std::abort();
    const size_t size = static_cast<size_t>(st.st_size);
    char* bytes = static_cast<char*>(std::malloc(size));
    auto* handles = static_cast<uint64_t*>(std::malloc(fields * sizeof(uint64_t)));
    if (!bytes || !handles)
        std::abort();
    core::adviseLargePages(bytes, size);
    core::adviseLargePages(handles, fields * sizeof(uint64_t));
    for (size_t done = 0; done < size;) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got <= 0)
            std::abort();
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    // A handle per field, 8 bytes apart in the file on average.
    const uint64_t step = size / fields;
    for (size_t i = 0; i < fields; ++i)
        handles[i] = (i * step) | (uint64_t{7} << 32);
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(handles);
    benchmark::ClobberMemory();
    const double ms = msSince(start);
    std::free(bytes);
    std::free(handles);
    return ms;
}

// "OK": read and cut on the worker, the grid filled and fitted, then painted.
double loadMs(GridImportDialog& importer, StringGrid& grid, const QString& path)
{
    const auto start = Clock::now();
    importer.load(path, csv::ImportChoices{});
    grid.viewport()->repaint();
    const double ms = msSince(start);
    if (grid.rowCount() != 1'000'002)
        std::abort();
    grid.setTable(core::CellTable(1, 2));
    QApplication::processEvents();
    return ms;
}

struct Series {
    std::vector<double> ms;
    double median() const { return ::median(ms); }
    double min() const { return *std::min_element(ms.begin(), ms.end()); }
    double max() const { return *std::max_element(ms.begin(), ms.end()); }
    void put(benchmark::State& state, const std::string& name) const
    {
        state.counters[name + "_med"] = median();
        state.counters[name + "_min"] = min();
        state.counters[name + "_max"] = max();
    }
};

// Each round's a ÷ b. On a busy machine the rounds drift: the ratio within each round is the
// steadier figure.
Series ratios(const Series& a, const Series& b)
{
    Series r;
    for (size_t i = 0; i < a.ms.size(); ++i)
        r.ms.push_back(a.ms[i] / b.ms[i]);
    return r;
}

void BM_LoadOnOk(benchmark::State& state)
{
    const std::string& file = benchExportFile();
    const QString path = QString::fromStdString(file);
    const size_t fields = fieldCount(file);
    // The real window, so the marking handlers run as they do after an import.
    TfMain window;
    window.show();
    QApplication::processEvents();
    StringGrid& grid = *window.findChild<StringGrid*>("Grid");
    GridImportDialog& importer = *window.findChild<GridImportDialog*>("ImportDialog");

    // The floor is taken before and after each load: fresh pages come at two speeds on this
    // machine (the floor's spread), and the load is compared with the faster of the two.
    Series wc, floorAdvised, floorAfter, floorPlain, loadAdvised, loadPlain;
    for (auto _ : state) {
        for (int round = 0; round < state.range(0); ++round) {
            wc.ms.push_back(wcMs(file));
            core::setLargePagesAdvice(true);
            floorAdvised.ms.push_back(floorMs(file, fields));
            loadAdvised.ms.push_back(loadMs(importer, grid, path));
            floorAfter.ms.push_back(floorMs(file, fields));
            core::setLargePagesAdvice(false);
            floorPlain.ms.push_back(floorMs(file, fields));
            loadPlain.ms.push_back(loadMs(importer, grid, path));
            core::setLargePagesAdvice(true);
        }
        state.SetIterationTime(loadAdvised.median() / 1000);
    }
    wc.put(state, "wc_ms");
    floorAdvised.put(state, "floor_ms");
    floorPlain.put(state, "floor_noadvice_ms");
    loadAdvised.put(state, "load_ms");
    loadPlain.put(state, "load_noadvice_ms");
    Series bestFloor;
    for (size_t i = 0; i < floorAdvised.ms.size(); ++i)
        bestFloor.ms.push_back(std::min(floorAdvised.ms[i], floorAfter.ms[i]));
    bestFloor.put(state, "floor_best_ms");
    ratios(loadAdvised, bestFloor).put(state, "load_per_floor");
    ratios(loadPlain, floorPlain).put(state, "load_per_floor_noadvice");
    ratios(loadAdvised, wc).put(state, "load_per_wc");
    ratios(floorPlain, floorAdvised).put(state, "floor_noadvice_per_floor");
    state.counters["fields"] = static_cast<double>(fields);
}

// Where the load's time goes. The steps of a load done one after another on the window
// thread (read, cut, fit, set, paint), and, alternately in the same rounds, the floor and the
// load as "OK" does it on the worker: the file cut while it is read (loadTable), and the same
// with the column widths measured as the lines are cut.
void BM_LoadSteps(benchmark::State& state)
{
    const std::string& file = benchExportFile();
    StringGrid grid;
    grid.resize(600, 400);
    grid.show();
    QApplication::processEvents();
    const core::TextWidths measure = grid.textWidths();
    const size_t fields = fieldCount(file);
    Series read, cut, set, fit, paint, together, measured, floor;
    for (auto _ : state) {
        for (int round = 0; round < state.range(0); ++round) {
            auto start = Clock::now();
            std::string bytes = csv::readWholeFile(file, csv::OpenFailure::CannotOpen);
            read.ms.push_back(msSince(start));
            start = Clock::now();
            core::CellTable table = csv::buildTable(std::move(bytes), csv::ImportChoices{}, 2);
            cut.ms.push_back(msSince(start));
            start = Clock::now();
            grid.setTable(std::move(table));
            set.ms.push_back(msSince(start));
            start = Clock::now();
            grid.fitColumns(10, 4);
            fit.ms.push_back(msSince(start));
            start = Clock::now();
            grid.viewport()->repaint();
            paint.ms.push_back(msSince(start));
            grid.setTable(core::CellTable(1, 2));
            QApplication::processEvents();

            floor.ms.push_back(floorMs(file, fields));
            start = Clock::now();
            csv::LoadedTable loaded =
                csv::loadTable(file, csv::OpenFailure::CannotOpen, csv::ImportChoices{}, 2);
            together.ms.push_back(msSince(start));
            loaded = {};
            start = Clock::now();
            loaded = csv::loadTable(file, csv::OpenFailure::CannotOpen, csv::ImportChoices{}, 2,
                                    nullptr, &measure);
            measured.ms.push_back(msSince(start));
            if (loaded.widest.size() != 8)
                std::abort();
        }
        state.SetIterationTime(cut.median() / 1000);
    }
    read.put(state, "read_ms");
    cut.put(state, "cut_ms");
    set.put(state, "setTable_ms");
    fit.put(state, "fitColumns_ms");
    paint.put(state, "paint_ms");
    together.put(state, "loadTable_ms");
    measured.put(state, "loadTable_widths_ms");
    floor.put(state, "floor_ms");
    ratios(together, floor).put(state, "loadTable_per_floor");
    ratios(measured, floor).put(state, "loadTable_widths_per_floor");
}

// The text rules alone on bytes already in memory (a copy per run, as a load has).
void BM_TextRules(benchmark::State& state)
{
    const std::string content = csv::readWholeFile(benchExportFile(), csv::OpenFailure::CannotOpen);
    for (auto _ : state) {
        core::CellTable table = csv::buildTable(content, csv::ImportChoices{}, 0);
        benchmark::DoNotOptimize(table.rowCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(content.size()) * state.iterations());
}

#if PLUVANA_BENCH_WORKBOOKS
// "OK" on a sheet (or a CSV file) with titles on top, to an idle window: the load, the grid
// painted and every event that follows handled.
double loadToIdleMs(GridImportDialog& importer, StringGrid& grid, const QString& path, int rows)
{
    csv::ImportChoices choices;
    choices.automatic = false;
    choices.separator = ';';
    choices.titlesOnTop = true;
    choices.charset = csv::Charset::Utf8;
    const auto start = Clock::now();
    importer.load(path, choices);
    grid.viewport()->repaint();
    QApplication::processEvents();
    const double ms = msSince(start);
    if (grid.rowCount() != rows || grid.colCount() != 8)
        std::abort();
    grid.setTable(core::CellTable(1, 2));
    QApplication::processEvents();
    return ms;
}

void BM_WorkbookLoadOnOk(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(1));
    const std::string book = writeBenchWorkbook(rows, "pluvana-bench-ok-" + std::to_string(rows));
    const QString bookPath = QString::fromStdString(book);
    QString csvPath = bookPath;
    csvPath.replace(csvPath.size() - 5, 5, QStringLiteral(".csv"));
    TfMain window;
    window.show();
    QApplication::processEvents();
    StringGrid& grid = *window.findChild<StringGrid*>("Grid");
    GridImportDialog& importer = *window.findChild<GridImportDialog*>("ImportDialog");
    // The same cells read both ways give the same grid.
    loadToIdleMs(importer, grid, bookPath, rows + 1);
    const core::CellTable fromBook = grid.table();
    loadToIdleMs(importer, grid, csvPath, rows + 1);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < 8; ++c)
            if (grid.table().cell(c, r) != fromBook.cell(c, r))
                std::abort();
    Series workbook, csvFile;
    for (auto _ : state) {
        for (int round = 0; round < state.range(0); ++round) {
            workbook.ms.push_back(loadToIdleMs(importer, grid, bookPath, rows + 1));
            csvFile.ms.push_back(loadToIdleMs(importer, grid, csvPath, rows + 1));
        }
        state.SetIterationTime(workbook.median() / 1000);
    }
    workbook.put(state, "xlsx_ms");
    csvFile.put(state, "csv_ms");
    ratios(workbook, csvFile).put(state, "xlsx_per_csv");
}

// Where a workbook's load goes: the sheet read (the reader alone), then measured, then handed
// to the grid and painted, one after another on this thread; and the load's reading and
// measuring together (SheetLoad) on this thread, without the worker and its progress dialog.
void BM_WorkbookLoadSteps(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(1));
    const std::string file = writeBenchWorkbook(rows, "pluvana-bench-ok-" + std::to_string(rows));
    StringGrid grid;
    grid.resize(600, 400);
    grid.show();
    QApplication::processEvents();
    const core::TextWidths measure = grid.textWidths();
    Series read, widths, shown, whole;
    for (auto _ : state) {
        for (int round = 0; round < state.range(0); ++round) {
            auto start = Clock::now();
            workbook::Workbook book(file);
            core::CellTable table = book.readSheet(0, true, 2);
            read.ms.push_back(msSince(start));
            start = Clock::now();
            std::vector<int> widest(8, 0);
            measure.widen(table, 0, table.rowCount(), widest);
            widths.ms.push_back(msSince(start));
            start = Clock::now();
            grid.setTable(std::move(table), StringGrid::TableLoad::ThroughOneColumn);
            grid.fitColumnsTo(widest, 10, 4);
            grid.viewport()->repaint();
            shown.ms.push_back(msSince(start));
            grid.setTable(core::CellTable(1, 2));
            QApplication::processEvents();

            // The load's reading on this thread, without a worker and a progress dialog.
            start = Clock::now();
            csv::LoadedTable loaded = workbook::loadSheet(file, 0, true, 2, nullptr, &measure);
            whole.ms.push_back(msSince(start));
            if (loaded.widest.size() != 8)
                std::abort();
        }
        state.SetIterationTime(read.median() / 1000);
    }
    whole.put(state, "loadSheet_ms");
    read.put(state, "readSheet_ms");
    widths.put(state, "widths_ms");
    shown.put(state, "grid_ms");
}

BENCHMARK(BM_WorkbookLoadSteps)
    ->Args({9, 100'000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WorkbookLoadOnOk)
    ->Args({9, 100'000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_LoadOnOk)->Arg(15)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSteps)->Arg(9)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRules)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchExportFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
