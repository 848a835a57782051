// SPDX-License-Identifier: GPL-3.0-or-later
// The whole process of the command-line converter on a school board's worth of rows:
// 1,000,000 rows of 8 semicolon-separated fields (about 70 MB), listed to /dev/null.
//
// BM_ListEveryRow runs, in turns within one run, `wc -l`, `mawk -F';' '{print $1,$2,$3}'` and
// pluvana-lijst listing every row (the streaming path), each started directly with fork/exec
// (no shell). It reports the medians with their spread (min and max) and the converter's time
// as a multiple of each baseline, plus its peak memory above its own start-up (--version).
//
// BM_ListSorted lists every row sorted (the path that builds the table) and reports its peak
// memory per input byte.
#include "bench/BenchExport.h"
#include "bench/RunProgram.h"
#include "bench/Series.h"

#include <benchmark/benchmark.h>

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

// Runs a program as the benchmark does; a program that fails ends the benchmark.
RunResult mustRun(const std::vector<std::string>& args)
{
    const RunResult result = runProgram(args);
    if (!result.ok) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
    return result;
}

constexpr int kRounds = 9;

void BM_ListEveryRow(benchmark::State& state)
{
    const std::string& file = benchExportFile();
    const double bytes = static_cast<double>(std::filesystem::file_size(file));
    const RunResult baseline = mustRun({PLUVANA_LIJST, "--version"});
    for (auto _ : state) {
        std::vector<double> wc, mawk, lijst, timesMawk, timesWc;
        long peakKiB = 0;
        for (int round = 0; round < kRounds; ++round) {
            // The order turns each round, so none of the three always runs on a cold cache.
            RunResult w, m, l;
            for (int k = 0; k < 3; ++k) {
                switch ((round + k) % 3) {
                case 0:
                    w = mustRun({"/usr/bin/wc", "-l", file});
                    break;
                case 1:
                    m = mustRun({"/usr/bin/mawk", "-F;", "{print $1,$2,$3}", file});
                    break;
                default:
                    l = mustRun({PLUVANA_LIJST, file});
                    break;
                }
            }
            wc.push_back(w.seconds);
            mawk.push_back(m.seconds);
            lijst.push_back(l.seconds);
            timesMawk.push_back(l.seconds / m.seconds);
            timesWc.push_back(l.seconds / w.seconds);
            peakKiB = std::max(peakKiB, l.peakKiB);
        }
        state.SetIterationTime(median(lijst));
        report(state, "lijst", lijst);
        report(state, "mawk", mawk);
        report(state, "wc", wc);
        state.counters["times_mawk_median"] = median(timesMawk);
        state.counters["times_mawk_max"] = *std::max_element(timesMawk.begin(), timesMawk.end());
        state.counters["times_wc_median"] = median(timesWc);
        state.counters["peak_MB_above_start"] = (peakKiB - baseline.peakKiB) / 1024.0;
    }
    state.counters["MB"] = bytes / 1e6;
}
BENCHMARK(BM_ListEveryRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ListSorted(benchmark::State& state)
{
    const std::string& file = benchExportFile();
    const double bytes = static_cast<double>(std::filesystem::file_size(file));
    const RunResult baseline = mustRun({PLUVANA_LIJST, "--version"});
    std::vector<double> seconds;
    long peakKiB = 0;
    for (auto _ : state) {
        const RunResult sorted = mustRun(
            {PLUVANA_LIJST, "--kolomtitels", "--kolommen", "2,3,4", "--sorteer", "1", file});
        state.SetIterationTime(sorted.seconds);
        seconds.push_back(sorted.seconds);
        peakKiB = std::max(peakKiB, sorted.peakKiB);
    }
    report(state, "sorted", seconds);
    state.counters["peak_bytes_per_input_byte"] = (peakKiB - baseline.peakKiB) * 1024.0 / bytes;
}
BENCHMARK(BM_ListSorted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
