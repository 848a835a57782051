// SPDX-License-Identifier: GPL-3.0-or-later
// Reading workbooks. The workbooks are written once per run into the temporary folder by
// libxlsxwriter: 8 columns (group, first name, infix, last name as shared strings, a birth
// date in d-m-yyyy, an address, a place, a student number), with a title row.
//
// BM_Workbook100k: opening a 100,000-row workbook and reading its sheet into the cell table,
// in this process (the reader's part of a load; the window adds setting the grid).
//
// BM_Workbook1M: on a 1,000,000-row workbook, in turns within one run, pluvana-lijst listing
// every row and xlsx2csv converting the same file, each started directly with fork/exec (no
// shell), stdout to /dev/null. Reports medians with min and max and the ratio.
#include "core/Errors.h"
#include "bench/RunProgram.h"
#include "csvimport/workbook/Workbook.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string writeWorkbook(int rows)
{
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("pluvana-bench-" + std::to_string(rows) + ".xlsx"))
                                 .string();
    lxw_workbook* book = workbook_new(file.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Leerlingen");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "d-m-yyyy");
    const char* titles[] = {"Groep",   "Voornaam", "Tussenvoegsel", "Achternaam",
                            "Geboren", "Adres",    "Plaats",        "Stamnummer"};
    for (int c = 0; c < 8; ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), titles[c], nullptr);
    const char* infixes[] = {"", "van", "de", "van der", "ter"};
    char text[64];
    for (int r = 0; r < rows; ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        worksheet_write_number(sheet, row, 0, 1 + r % 8, nullptr);
        std::snprintf(text, sizeof text, "Voornaam%d", r % 997);
        worksheet_write_string(sheet, row, 1, text, nullptr);
        if (*infixes[r % 5])
            worksheet_write_string(sheet, row, 2, infixes[r % 5], nullptr);
        std::snprintf(text, sizeof text, "Achternaam%d", r % 7919);
        worksheet_write_string(sheet, row, 3, text, nullptr);
        lxw_datetime born = {
            2016, static_cast<uint8_t>(1 + r % 9), static_cast<uint8_t>(10 + r % 10), 0, 0, 0};
        worksheet_write_datetime(sheet, row, 4, &born, date);
        std::snprintf(text, sizeof text, "Straat %d", r % 300);
        worksheet_write_string(sheet, row, 5, text, nullptr);
        worksheet_write_string(sheet, row, 6, "Plaats", nullptr);
        worksheet_write_number(sheet, row, 7, 100000 + r, nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
    return file;
}

const std::string& workbook100k()
{
    static const std::string file = writeWorkbook(100'000);
    return file;
}

const std::string& workbook1m()
{
    static const std::string file = writeWorkbook(1'000'000);
    return file;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(benchmark::State& state, const std::string& name, const std::vector<double>& seconds)
{
    state.counters[name + "_ms_median"] = median(seconds) * 1e3;
    state.counters[name + "_ms_min"] = *std::min_element(seconds.begin(), seconds.end()) * 1e3;
    state.counters[name + "_ms_max"] = *std::max_element(seconds.begin(), seconds.end()) * 1e3;
}

void BM_Workbook100k(benchmark::State& state)
{
    const std::string& file = workbook100k();
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        workbook::Workbook book(file);
        const core::CellTable table = book.readSheet(0, true, 2);
        benchmark::DoNotOptimize(table.rowCount());
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds.push_back(took);
        if (table.rowCount() != 100'001 || table.colCount() != 8) {
            state.SkipWithError("wrong table");
            return;
        }
    }
    report(state, "read", seconds);
    state.counters["MB_file"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_Workbook100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// A program's wall time, or a negative time when it failed.
double runSeconds(const std::vector<std::string>& args)
{
    const RunResult result = runProgram(args);
    return result.ok ? result.seconds : -1;
}

constexpr const char* kXlsx2csv = "/usr/bin/xlsx2csv";

void BM_Workbook1M(benchmark::State& state)
{
    const std::string& file = workbook1m();
    const bool baseline = access(kXlsx2csv, X_OK) == 0;
    for (auto _ : state) {
        std::vector<double> lijst, other, ratio;
        for (int round = 0; round < 3; ++round) {
            // The order turns each round, so neither always runs on a cold cache.
            double l = 0;
            double x = 0;
            for (int k = 0; k < 2; ++k) {
                if ((round + k) % 2 == 0)
                    l = runSeconds({PLUVANA_LIJST, file});
                else if (baseline)
                    x = runSeconds({kXlsx2csv, "-d", ";", file});
            }
            if (l < 0 || x < 0) {
                state.SkipWithError("a program failed");
                return;
            }
            lijst.push_back(l);
            if (baseline) {
                other.push_back(x);
                ratio.push_back(x / l);
            }
        }
        state.SetIterationTime(median(lijst));
        report(state, "lijst", lijst);
        if (baseline) {
            report(state, "xlsx2csv", other);
            state.counters["times_faster_median"] = median(ratio);
            state.counters["times_faster_min"] = *std::min_element(ratio.begin(), ratio.end());
        }
    }
    state.counters["MB_file"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_Workbook1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
