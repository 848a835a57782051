// SPDX-License-Identifier: GPL-3.0-or-later
// The source grid with a table of 1,000,000 rows by 8 columns, loaded through the cell
// table's builder as an import does: painting the cells in view (with the marking handler),
// a press that clears all marks, a drag step that grows a short and a long selection by one
// row, a new table with and without texts ending in the marker, a sort, column fitting, and
// the memory the table costs per cell.
//
// cmake --build build --target bench_grid && ./build/bench/bench_grid
#include "controls/StringGrid.h"
#include "core/CellTable.h"
#include "core/CellTableBuilder.h"
#include "core/Marker.h"
#include "ui/TfMain.h"

#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1'000'000;
constexpr int kCols = 8;

const char* const kFirst[] = {"Jelmar", "Roosje", "Daan", "Sanne", "Bram", "Noor", "Ilse"};
const char* const kInfix[] = {"", "van der", "de", "van", "ter"};
const char* const kLast[] = {"Vlietman", "Brink", "Jansen", "Bakker", "Visser", "Smit"};

std::string csvFile()
{
    std::string file = "Groep;Voornaam;Tussenvoegsel;Achternaam;Straat;Plaats;Geboren;Nummer\r\n";
    file.reserve(64u << 20);
    for (int r = 1; r < kRows; ++r) {
        file += std::to_string(1 + r % 8) + ";" + kFirst[r % 7] + ";" + kInfix[r % 5] + ";" +
                kLast[r % 6] + ";Dorpsstraat " + std::to_string(r % 97) + ";Ede;" +
                std::to_string(2010 + r % 9) + "-0" + std::to_string(1 + r % 9) + "-1" +
                std::to_string(r % 10) + ";" + std::to_string(r) + "\r\n";
    }
    return file;
}

core::CellTable build(std::string file)
{
    core::CellTable::Builder b(0, std::move(file));
    const std::string& buf = b.buffer();
    size_t start = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
        if (buf[i] == ';') {
            b.addField(std::string_view(buf).substr(start, i - start));
            start = i + 1;
        } else if (buf[i] == '\r') {
            b.addField(std::string_view(buf).substr(start, i - start));
            b.endRow();
            start = i + 2;
            ++i;
        }
    }
    return std::move(b).finish(1, 0);
}

// The main window with the big table, shown, its columns fitted as after an import.
TfMain& window()
{
    static TfMain* w = [] {
        auto* m = new TfMain;
        fMain = m;
        m->show();
        m->findChild<StringGrid*>("Grid")->setTable(build(csvFile()));
        m->findChild<StringGrid*>("Grid")->fitColumns(10, 4);
        QApplication::processEvents();
        return m;
    }();
    return *w;
}

// Its grid, found once.
StringGrid* grid()
{
    static StringGrid* g = window().findChild<StringGrid*>("Grid");
    return g;
}

void send(QWidget* to, QEvent::Type type, QPoint pos, Qt::MouseButton button,
          Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent e(type, pos, to->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(to, &e);
}

void BM_BuildTable(benchmark::State& state)
{
    const std::string file = csvFile();
    size_t memory = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = file;
        state.ResumeTiming();
        const core::CellTable t = build(std::move(copy));
        memory = t.memoryUsage();
    }
    const double cells = double(kRows) * kCols;
    state.counters["file_bytes_per_cell"] = double(file.size()) / cells;
    state.counters["table_bytes_per_cell"] = double(memory) / cells;
    state.counters["table_per_file_byte"] = double(memory) / double(file.size());
}
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintView(benchmark::State& state)
{
    grid()->setTopRow(500'000);
    for (auto _ : state)
        grid()->viewport()->repaint();
    state.counters["cells_in_view"] = double(grid()->dataView().right + 1) *
                                      (grid()->dataView().bottom - grid()->dataView().top + 1);
}
BENCHMARK(BM_PaintView)->Unit(benchmark::kMillisecond);

// A right-button press: the selection stays, every mark in the table goes.
void BM_PressClearsAllMarks(benchmark::State& state)
{
    StringGrid* g = grid();
    for (auto _ : state) {
        state.PauseTiming();
        for (int r = 1; r < g->rowCount(); ++r)
            for (int c = 0; c < g->colCount(); ++c)
                g->setCellEx(c, r, core::mark(g->getCellEx(c, r)));
        state.ResumeTiming();
        send(g->viewport(), QEvent::MouseButtonPress, g->cellRect(0, g->topRow()).center(),
             Qt::RightButton, Qt::RightButton);
        state.PauseTiming();
        send(g->viewport(), QEvent::MouseButtonRelease, g->cellRect(0, g->topRow()).center(),
             Qt::RightButton, Qt::NoButton);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PressClearsAllMarks)->Unit(benchmark::kMillisecond)->Iterations(5);

// Times the pointer's step from `from` to `to` while the button is held (each step back is
// not timed), then lets the button go.
void dragSteps(benchmark::State& state, StringGrid* g, QPoint from, QPoint to)
{
    for (auto _ : state) {
        state.PauseTiming();
        send(g->viewport(), QEvent::MouseMove, from, Qt::NoButton, Qt::LeftButton);
        state.ResumeTiming();
        send(g->viewport(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    }
    send(g->viewport(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The pointer moves one row down while dragging: the selection grows by one row.
void BM_DragStepOneRow(benchmark::State& state)
{
    StringGrid* g = grid();
    g->setTopRow(1000);
    const QPoint start = g->cellRect(0, 1001).center();
    send(g->viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    const QPoint from = g->cellRect(3, 1004).center();
    const QPoint to = g->cellRect(3, 1005).center();
    dragSteps(state, g, from, to);
}
BENCHMARK(BM_DragStepOneRow)->Unit(benchmark::kMicrosecond);

// The pointer moves one row down while dragging a selection of 500,000 rows: only the new
// row's cells change their selected state, so the step costs no more than with a short one.
void BM_DragStepLongSelection(benchmark::State& state)
{
    TfMain& w = window();
    StringGrid* g = w.findChild<StringGrid*>("Grid");
    g->setTopRow(1);
    send(g->viewport(), QEvent::MouseButtonPress, g->cellRect(0, 1).center(), Qt::LeftButton,
         Qt::LeftButton);
    send(g->viewport(), QEvent::MouseButtonRelease, g->cellRect(0, 1).center(), Qt::LeftButton,
         Qt::NoButton);
    g->setTopRow(500'000);
    const QPoint from = g->cellRect(3, 500'003).center();
    const QPoint to = g->cellRect(3, 500'004).center();
    // Shift held: the press moves only the anchor, and the drag goes on from there.
    send(g->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton,
         Qt::ShiftModifier);
    dragSteps(state, g, from, to);
    state.counters["selected_rows"] = g->selection().bottom - g->selection().top + 1;
}
BENCHMARK(BM_DragStepLongSelection)->Unit(benchmark::kMicrosecond);

// A new table in the window, as an import puts it there. With the file's texts as they are
// the table holds no marks and no cell is looked at; the baseline has one text ending with
// the marker byte, so every cell is brought in line with the selection.
void BM_NewTable(benchmark::State& state)
{
    TfMain& w = window();
    const bool oneMarkedText = state.range(0) != 0;
    static const core::CellTable plain = build(csvFile());
    for (auto _ : state) {
        state.PauseTiming();
        core::CellTable table = plain;
        if (oneMarkedText)
            table.setCell(7, kRows - 1, "1\xA0");
        state.ResumeTiming();
        w.findChild<StringGrid*>("Grid")->setTable(std::move(table),
                                                   StringGrid::TableLoad::ThroughOneColumn);
    }
    state.SetLabel(oneMarkedText ? "one text ends with the marker (baseline)" : "plain file");
}
BENCHMARK(BM_NewTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SortByColumn(benchmark::State& state)
{
    for (auto _ : state)
        grid()->sortByColumn(static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SortByColumn)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MoveColumn(benchmark::State& state)
{
    for (auto _ : state)
        grid()->moveColumn(0, 7);
}
BENCHMARK(BM_MoveColumn)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_FitColumns(benchmark::State& state)
{
    for (auto _ : state)
        grid()->fitColumns(10, 4);
}
BENCHMARK(BM_FitColumns)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete fMain;
    return 0;
}
