// SPDX-License-Identifier: GPL-3.0-or-later
// The student list at scale: the transfer of every row of a large grid into the list (time,
// and the list's memory per byte of list text), each editing operation in a 1,000,000-line
// list (a keystroke, every single edit in the middle and at the end, the first keystroke
// after a new text, a paste of 1,000 lines, an undo, the caret to the end, select all with Delete
// and its undo, copying it all), each followed by the repaint it causes, a keystroke in one long
// wrapped line next to Qt's own plain-text editor, and saving the list next to one write(2) of its
// bytes.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians and
// spread.
#include "controls/ListEdit.h"
#include "controls/StringGrid.h"
#include "controls/TextCodec.h"
#include "core/ListFile.h"
#include "core/Marker.h"
#include "ui/TfMain.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A grid of `rows` data rows whose columns 1 to 3 are marked: a line of three cells per row.
void fillMarked(TfMain& window, int rows)
{
    StringGrid* grid = window.findChild<StringGrid*>("Grid");
    grid->setColCount(4);
    grid->setRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        grid->setCellEx(0, r, "6");
        grid->setCellEx(1, r, core::mark("Voornaam" + std::to_string(r)));
        grid->setCellEx(2, r, core::mark("van der"));
        grid->setCellEx(3, r, core::mark("Achternaam"));
    }
}

// The process's resident memory now, and its peak since the last resetPeak(), in bytes.
long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}
double residentBytes()
{
    return 1024.0 * static_cast<double>(statusKiB("VmRSS:"));
}
double peakBytes()
{
    return 1024.0 * static_cast<double>(statusKiB("VmHWM:"));
}
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The list's work after a change: its posted refresh and a repaint of what shows.
void settle(ListEdit* list)
{
    QCoreApplication::sendPostedEvents(list);
    list->viewport()->repaint();
}

struct Window {
    std::unique_ptr<TfMain> window = std::make_unique<TfMain>();
    explicit Window(int rows)
    {
        window->show();
        fillMarked(*window, rows);
        settle(window->findChild<ListEdit*>("Memo"));
    }
};

void BM_Transfer(benchmark::State& state)
{
    Window w(static_cast<int>(state.range(0)));
    ListEdit* list = w.window->findChild<ListEdit*>("Memo");
    double before = 0;
    double after = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list->lines().clear();
        settle(list);
        malloc_trim(0);
        before = residentBytes();
        resetPeak();
        state.ResumeTiming();

        w.window->tbNaarmemoClick();
        settle(list);

        state.PauseTiming();
        peak = peakBytes();
        malloc_trim(0);
        after = residentBytes();
        state.ResumeTiming();
    }
    const double text = static_cast<double>(list->bytes().size());
    state.counters["list_bytes"] = text;
    state.counters["rss_per_list_byte"] = (after - before) / text;
    state.counters["peak_per_list_byte"] = (peak - before) / text;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Transfer)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The road not taken, in the same run: the same list text (decoded, one line per line) put
// into Qt's own plain-text editor in one step, with the same memory figures.
void BM_TextDocumentFill(benchmark::State& state)
{
    std::string bytes;
    for (int r = 1; r <= state.range(0); ++r)
        bytes += core::mark("Voornaam" + std::to_string(r)) + core::mark("van der") +
                 core::mark("Achternaam") + "\r\n";
    QString shown = textcodec::decode(bytes);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QPlainTextEdit edit;
    edit.resize(442, 420);
    edit.show();
    double before = 0;
    double after = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit.clear();
        QCoreApplication::sendPostedEvents();
        malloc_trim(0);
        before = residentBytes();
        resetPeak();
        state.ResumeTiming();

        edit.setPlainText(shown);
        QCoreApplication::sendPostedEvents();
        edit.viewport()->repaint();

        state.PauseTiming();
        peak = peakBytes();
        malloc_trim(0);
        after = residentBytes();
        state.ResumeTiming();
    }
    const double text = static_cast<double>(bytes.size());
    state.counters["list_bytes"] = text;
    state.counters["rss_per_list_byte"] = (after - before) / text;
    state.counters["peak_per_list_byte"] = (peak - before) / text;
}
BENCHMARK(BM_TextDocumentFill)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// One window with a 1,000,000-line list for the editing benchmarks, the caret in the middle.
TfMain& bigList()
{
    static Window* w = [] {
        auto* made = new Window(1'000'000);
        made->window->tbNaarmemoClick();
        settle(made->window->findChild<ListEdit*>("Memo"));
        made->window->findChild<ListEdit*>("Memo")->setFocus();
        return made;
    }();
    return *w->window;
}

void putCaretInMiddle(ListEdit* list)
{
    ListEdit::Cursor cursor = list->textCursor();
    cursor.setPosition(static_cast<qsizetype>(list->bytes().size() / 2));
    list->setTextCursor(cursor);
    list->ensureCursorVisible();
    settle(list);
}

void putCaretAtEnd(ListEdit* list)
{
    ListEdit::Cursor cursor = list->textCursor();
    cursor.movePosition(QTextCursor::End);
    list->setTextCursor(cursor);
    list->ensureCursorVisible();
    settle(list);
}

void sendKey(ListEdit* list, int key, Qt::KeyboardModifiers modifiers, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(list, &press);
}

// Each iteration times typing one letter at the caret until the list is painted again; the
// Backspace that takes it back is not timed.
void typeAndTakeBack(benchmark::State& state, ListEdit& list)
{
    for (auto _ : state) {
        sendKey(&list, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        settle(&list);
        state.PauseTiming();
        sendKey(&list, Qt::Key_Backspace, Qt::NoModifier);
        settle(&list);
        state.ResumeTiming();
    }
}

void BM_Keystroke(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    putCaretInMiddle(list);
    typeAndTakeBack(state, *list);
    state.counters["lines"] = static_cast<double>(list->lineCount());
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);

void BM_Paste1000Lines(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    putCaretInMiddle(list);
    QString pasted;
    for (int i = 0; i < 1000; ++i)
        pasted += QStringLiteral("Geplakt%1\u00a0van\u00a0Achternaam\u00a0\n").arg(i);
    QGuiApplication::clipboard()->setText(pasted);
    for (auto _ : state) {
        sendKey(list, Qt::Key_V, Qt::ControlModifier);
        settle(list);
        state.PauseTiming();
        list->undo();
        settle(list);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste1000Lines)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    putCaretInMiddle(list);
    for (auto _ : state) {
        state.PauseTiming();
        sendKey(list, Qt::Key_Delete, Qt::NoModifier);
        settle(list);
        state.ResumeTiming();
        sendKey(list, Qt::Key_Z, Qt::ControlModifier);
        settle(list);
    }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

void BM_CaretToEnd(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    for (auto _ : state) {
        state.PauseTiming();
        putCaretInMiddle(list);
        state.ResumeTiming();
        sendKey(list, Qt::Key_End, Qt::ControlModifier);
        settle(list);
    }
    if (list->textCursor().position() != static_cast<qsizetype>(list->bytes().size()))
        state.SkipWithError("the caret did not reach the end");
}
BENCHMARK(BM_CaretToEnd)->Unit(benchmark::kMillisecond);

// Every single edit in the 1,000,000-line list, in its middle and at its end, each followed
// by its repaint: a letter typed, a Backspace, an Enter, a paste of one name, an undo and a
// redo (of a typed letter). What the timed edit did is undone untimed, so the list stays.
enum class SingleEdit { Type, Backspace, Enter, Paste, Undo, Redo };

void BM_Edit(benchmark::State& state, SingleEdit edit, bool atEnd)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    const std::string before(list->bytes());
    QGuiApplication::clipboard()->setText(QStringLiteral("Geplakt\u00a0van\u00a0Achternaam\u00a0"));
    const auto place = [&] {
        atEnd ? putCaretAtEnd(list) : putCaretInMiddle(list);
    };
    place();
    for (auto _ : state) {
        state.PauseTiming();
        if (edit == SingleEdit::Undo || edit == SingleEdit::Redo) {
            sendKey(list, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            settle(list);
        }
        if (edit == SingleEdit::Redo) {
            list->undo();
            settle(list);
        }
        state.ResumeTiming();
        switch (edit) {
        case SingleEdit::Type:
            sendKey(list, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            break;
        case SingleEdit::Backspace:
            sendKey(list, Qt::Key_Backspace, Qt::NoModifier);
            break;
        case SingleEdit::Enter:
            sendKey(list, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            break;
        case SingleEdit::Paste:
            sendKey(list, Qt::Key_V, Qt::ControlModifier);
            break;
        case SingleEdit::Undo:
            sendKey(list, Qt::Key_Z, Qt::ControlModifier);
            break;
        case SingleEdit::Redo:
            sendKey(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        }
        settle(list);
        state.PauseTiming();
        if (edit != SingleEdit::Undo)
            list->undo();
        place();
        state.ResumeTiming();
    }
    if (list->bytes() != before)
        state.SkipWithError("the list changed");
    state.counters["lines"] = static_cast<double>(list->lineCount());
}
BENCHMARK_CAPTURE(BM_Edit, type_middle, SingleEdit::Type, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, type_end, SingleEdit::Type, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, backspace_middle, SingleEdit::Backspace, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, backspace_end, SingleEdit::Backspace, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, enter_middle, SingleEdit::Enter, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, enter_end, SingleEdit::Enter, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, paste_middle, SingleEdit::Paste, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, paste_end, SingleEdit::Paste, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, undo_middle, SingleEdit::Undo, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, undo_end, SingleEdit::Undo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, redo_middle, SingleEdit::Redo, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Edit, redo_end, SingleEdit::Redo, true)->Unit(benchmark::kMillisecond);

// A keystroke in the middle of the 1,000,000-line list while a screen reader listens: the
// edit and the caret told in characters, each line break one.
void BM_KeystrokeHeard(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    putCaretInMiddle(list);
    ListEdit::setAccessibilityListener([](QAccessibleEvent*) {});
    typeAndTakeBack(state, *list);
    ListEdit::setAccessibilityListener(nullptr);
}
BENCHMARK(BM_KeystrokeHeard)->Unit(benchmark::kMillisecond);

// The first keystroke after a new list of 1,000,000 lines came in, as after a transfer.
void BM_FirstKeystroke(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    const std::string bytes(list->bytes());
    for (auto _ : state) {
        state.PauseTiming();
        list->setText(bytes);
        putCaretInMiddle(list);
        state.ResumeTiming();
        sendKey(list, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        settle(list);
    }
    // The list as the other benchmarks expect it.
    list->setText(bytes);
    settle(list);
}
BENCHMARK(BM_FirstKeystroke)->Unit(benchmark::kMillisecond);

// Select all and Delete in the 1,000,000-line list, and the undo that gives it all back.
void BM_SelectAllDelete(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    for (auto _ : state) {
        sendKey(list, Qt::Key_A, Qt::ControlModifier);
        sendKey(list, Qt::Key_Delete, Qt::NoModifier);
        settle(list);
        state.PauseTiming();
        list->undo();
        settle(list);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAllDelete)->Unit(benchmark::kMillisecond);

void BM_UndoSelectAllDelete(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    for (auto _ : state) {
        state.PauseTiming();
        sendKey(list, Qt::Key_A, Qt::ControlModifier);
        sendKey(list, Qt::Key_Delete, Qt::NoModifier);
        settle(list);
        state.ResumeTiming();
        sendKey(list, Qt::Key_Z, Qt::ControlModifier);
        settle(list);
    }
}
BENCHMARK(BM_UndoSelectAllDelete)->Unit(benchmark::kMillisecond);

// Select all and copy the 1,000,000-line list to the clipboard.
void BM_CopyAll(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    for (auto _ : state) {
        sendKey(list, Qt::Key_A, Qt::ControlModifier);
        sendKey(list, Qt::Key_C, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents();
    }
    state.counters["copied"] = static_cast<double>(QGuiApplication::clipboard()->text().size());
}
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond);

// A keystroke at the end of one long line of names (1 kB, 10 kB, 100 kB), wrapped over many
// rows, with its repaint; Qt's own plain-text editor with the same line in the same run.
std::string longLine(int64_t bytes)
{
    std::string line;
    for (int i = 0; static_cast<int64_t>(line.size()) < bytes; ++i)
        line += core::mark("Voornaam" + std::to_string(i)) + core::mark("van der") +
                core::mark("Achternaam") + ' ';
    line.resize(static_cast<size_t>(bytes));
    return line;
}

void BM_KeystrokeInLongLine(benchmark::State& state)
{
    ListEdit list;
    list.resize(442, 420);
    list.show();
    list.setText(longLine(state.range(0)));
    list.setFocus();
    ListEdit::Cursor cursor = list.textCursor();
    cursor.movePosition(QTextCursor::End);
    list.setTextCursor(cursor);
    settle(&list);
    typeAndTakeBack(state, list);
    if (list.verticalScrollBar()->value() == 0 && list.rowsOfLine(0) > 40)
        state.SkipWithError("the caret's row is not in view");
}
BENCHMARK(BM_KeystrokeInLongLine)
    ->Arg(1000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

// The same keystroke at the start and in the middle of the long line: the rows after it are
// laid out again only until they wrap as before.
void BM_KeystrokeInLongLineAt(benchmark::State& state)
{
    ListEdit list;
    list.resize(442, 420);
    list.show();
    const std::string line = longLine(state.range(0));
    list.setText(line);
    list.setFocus();
    ListEdit::Cursor cursor = list.textCursor();
    cursor.setPosition(static_cast<qsizetype>(line.size()) * state.range(1) / 100);
    list.setTextCursor(cursor);
    list.ensureCursorVisible();
    settle(&list);
    typeAndTakeBack(state, list);
    if (list.text() != line)
        state.SkipWithError("the line changed");
}
BENCHMARK(BM_KeystrokeInLongLineAt)
    ->ArgNames({"bytes", "percent"})
    ->Args({100'000, 0})
    ->Args({100'000, 50})
    ->Unit(benchmark::kMillisecond);

void BM_PlainTextKeystrokeInLongLine(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.resize(442, 420);
    edit.show();
    edit.setPlainText(textcodec::decode(longLine(state.range(0))));
    edit.setFocus();
    edit.moveCursor(QTextCursor::End);
    QCoreApplication::sendPostedEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&edit, &press);
        QCoreApplication::sendPostedEvents();
        edit.viewport()->repaint();
        state.PauseTiming();
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&edit, &back);
        QCoreApplication::sendPostedEvents();
        edit.viewport()->repaint();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainTextKeystrokeInLongLine)
    ->Arg(1000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

// Saving: the list's bytes written by the list writer, next to one write(2) of the same bytes
// into a new file, alternately in the same run. The folder is the first of PLUVANA_BENCH_DIR
// and the temporary folder.
std::string saveFolder()
{
    const char* dir = std::getenv("PLUVANA_BENCH_DIR");
    return dir ? dir : std::filesystem::temp_directory_path().string();
}

void BM_SaveList(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    const std::string path = saveFolder() + "/pluvana-bench-list.zbr";
    for (auto _ : state)
        core::writeListFile(path, list->bytes());
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(list->bytes().size()));
}
BENCHMARK(BM_SaveList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneWrite(benchmark::State& state)
{
    ListEdit* list = bigList().findChild<ListEdit*>("Memo");
    const std::string path = saveFolder() + "/pluvana-bench-write.zbr";
    const std::string_view bytes = list->bytes();
    for (auto _ : state) {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file < 0 ||
            ::write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            state.SkipWithError("cannot write");
            break;
        }
        if (state.range(0) == 1)
            ::fsync(file);
        ::close(file);
        ::unlink(path.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_OneWrite)
    ->ArgName("fsync")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
