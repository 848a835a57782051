// SPDX-License-Identifier: GPL-3.0-or-later
// Reading workbooks. The workbooks are written once per run into the temporary folder by
// libxlsxwriter: 8 columns (group, first name, infix, last name as shared strings, a birth
// date in d-m-yyyy, an address, a place, a student number), with a title row.
//
// BM_Workbook100k: opening a 100,000-row workbook and reading its sheet into the cell table,
// in this process (the reader's part of a load; the window adds setting the grid). Reports
// the wall time and the CPU time of the whole process (the reader unpacks on a second
// thread).
//
// BM_Workbook1M: on a 1,000,000-row workbook, in turns within one run, pluvana-lijst listing
// every row and xlsx2csv converting the same file, each started directly with fork/exec (no
// shell), stdout to /dev/null. Reports medians with min and max, the ratio, and each
// program's CPU time. With PLUVANA_BENCH_BASELINE set to another build of pluvana-lijst (an
// older one, say), that one takes its turn in each round too.
#include "bench/BenchWorkbook.h"
#include "bench/RunProgram.h"
#include "bench/Series.h"
#include "core/Errors.h"
#include "csvimport/workbook/Workbook.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string& workbook100k()
{
    static const std::string file = writeBenchWorkbook(100'000, "pluvana-bench-100000");
    return file;
}

const std::string& workbook1m()
{
    static const std::string file = writeBenchWorkbook(1'000'000, "pluvana-bench-1000000");
    return file;
}

// The CPU time of this process so far, all threads.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_Workbook100k(benchmark::State& state)
{
    const std::string& file = workbook100k();
    std::vector<double> seconds, cpu;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        workbook::Workbook book(file);
        const core::CellTable table = book.readSheet(0, true, 2);
        benchmark::DoNotOptimize(table.rowCount());
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds.push_back(took);
        cpu.push_back(processCpuSeconds() - cpuStart);
        if (table.rowCount() != 100'001 || table.colCount() != 8) {
            state.SkipWithError("wrong table");
            return;
        }
    }
    report(state, "read", seconds);
    report(state, "read_cpu", cpu);
    state.counters["MB_file"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_Workbook100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// The CPU time of the ended children of this process so far.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A program's wall time and CPU time, or a negative wall time when it failed.
struct Run {
    double seconds = -1;
    double cpu = 0;
};
Run run(const std::vector<std::string>& args)
{
    const double before = childrenCpuSeconds();
    const RunResult result = runProgram(args);
    return {result.ok ? result.seconds : -1, childrenCpuSeconds() - before};
}

constexpr const char* kXlsx2csv = "/usr/bin/xlsx2csv";

void BM_Workbook1M(benchmark::State& state)
{
    const std::string& file = workbook1m();
    // The programs of a round: this build's converter, then the others.
    std::vector<std::pair<std::string, std::string>> programs{{"lijst", PLUVANA_LIJST}};
    if (const char* baseline = std::getenv("PLUVANA_BENCH_BASELINE"); baseline && *baseline)
        programs.emplace_back("baseline", baseline);
    if (access(kXlsx2csv, X_OK) == 0)
        programs.emplace_back("xlsx2csv", kXlsx2csv);
    const size_t n = programs.size();
    for (auto _ : state) {
        std::vector<std::vector<double>> wall(n), cpu(n), ratio(n);
        for (int round = 0; round < 3; ++round) {
            // The order turns each round, so none always runs on a cold cache.
            std::vector<Run> runs(n);
            for (size_t k = 0; k < n; ++k) {
                const size_t p = (static_cast<size_t>(round) + k) % n;
                runs[p] = programs[p].first == "xlsx2csv" ? run({kXlsx2csv, "-d", ";", file})
                                                          : run({programs[p].second, file});
                if (runs[p].seconds < 0) {
                    state.SkipWithError(("a program failed: " + programs[p].first).c_str());
                    return;
                }
            }
            for (size_t p = 0; p < n; ++p) {
                wall[p].push_back(runs[p].seconds);
                cpu[p].push_back(runs[p].cpu);
                ratio[p].push_back(runs[p].seconds / runs[0].seconds);
            }
        }
        state.SetIterationTime(median(wall[0]));
        for (size_t p = 0; p < n; ++p) {
            report(state, programs[p].first, wall[p]);
            report(state, programs[p].first + "_cpu", cpu[p]);
            if (p > 0) {
                // How many times faster this build's converter is.
                state.counters["vs_" + programs[p].first + "_median"] = median(ratio[p]);
                state.counters["vs_" + programs[p].first + "_min"] =
                    *std::min_element(ratio[p].begin(), ratio[p].end());
            }
        }
    }
    state.counters["MB_file"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_Workbook1M)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
