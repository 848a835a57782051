// SPDX-License-Identifier: GPL-3.0-or-later
// The character set of an import: telling Windows-1252 from UTF-8, and converting UTF-8 to
// Windows-1252, on files of about 64 MB, each next to a floor in the same iteration: reading
// the same file into fresh memory. Also the whole load into the source grid of the UTF-8
// file next to that of the same rows in Windows-1252.
#include "bench/BenchExport.h"
#include "controls/StringGrid.h"
#include "csvimport/rules/Encoding.h"
#include "csvimport/rules/FileRead.h"
#include "csvimport/rules/Table.h"

#include <QApplication>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// 1,000,000 rows of 8 fields with Dutch, French and Polish names, written once per run in
// Windows-1252 (accents as their bytes, "Ł" already folded) or in UTF-8 with a byte-order
// mark. About 64 MB either way.
const std::string& namesFile(bool utf8)
{
    static std::string paths[2];
    std::string& path = paths[utf8 ? 1 : 0];
    if (!path.empty())
        return path;
    path = (std::filesystem::temp_directory_path() /
            (utf8 ? "pluvana-bench-utf8.csv" : "pluvana-bench-1252.csv"))
               .string();
    // {Windows-1252, UTF-8}
    const char* first[][2] = {{"No\xEBl", "No\xC3\xABl"},
                              {"Ren\xE9" "e", "Ren\xC3\xA9"
                                           "e"},
                              {"Lukasz", "\xC5\x81ukasz"},
                              {"Fran\xE7ois", "Fran\xC3\xA7ois"},
                              {"Jelmar", "Jelmar"}};
    const char* last[][2] = {{"Vlietman", "Vlietman"},
                             {"M\xFCller", "M\xC3\xBCller"},
                             {"Sahin", "\xC5\x9E"
                                       "ahin"},
                             {"Bront\xEB", "Bront\xC3\xAB"}};
    const int k = utf8 ? 1 : 0;
    std::ofstream out(path, std::ios::binary);
    if (utf8)
        out << "\xEF\xBB\xBF";
    out << "Groep;Voornaam;Tussenvoegsel;Achternaam;Geboren;Adres;Plaats;Stamnummer\r\n";
    const char* infixes[] = {"", "van", "de", "van der", "ter"};
    for (int r = 0; r < 1'000'000; ++r)
        out << 1 + r % 8 << ';' << first[r % 5][k] << r % 97 << ';' << infixes[r % 5] << ';'
            << last[r % 4][k] << r % 7919 << ";2016-0" << 1 + r % 9 << "-1" << r % 10 << ";Straat "
            << r % 300 << ";Plaats;" << 100000 + r << "\r\n";
    return path;
}

std::string readFresh(const std::string& file)
{
    return csv::readWholeFile(file, csv::OpenFailure::CannotOpen);
}

// Each iteration times the floor and then the work on the same file; the iteration's time
// is the work's, and the counters give the floor and the ratio.
template <typename Work>
void againstFloor(benchmark::State& state, const std::string& file, Work&& work)
{
    double floorTotal = 0;
    double workTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            std::string bytes = readFresh(file);
            benchmark::DoNotOptimize(bytes.data());
        }
        floorTotal += secondsSince(start);
        start = Clock::now();
        work();
        const double seconds = secondsSince(start);
        workTotal += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorTotal / n * 1e3;
    state.counters["times_floor"] = workTotal / floorTotal;
    state.SetBytesProcessed(static_cast<int64_t>(std::filesystem::file_size(file)) *
                            state.iterations());
}

// Detection on a Windows-1252 file: it stops at the first accented byte, in the second line.
void BM_ReadAndDetect_Windows1252(benchmark::State& state)
{
    const std::string& file = namesFile(false);
    againstFloor(state, file, [&] {
        std::string text = csv::toCp1252(readFresh(file), csv::Charset::Automatic);
        benchmark::DoNotOptimize(text.data());
    });
}

// The worst case of detection: a plain-ASCII file is read to its end before it is known
// to be no UTF-8.
void BM_ReadAndDetect_Ascii(benchmark::State& state)
{
    const std::string& file = benchExportFile();
    againstFloor(state, file, [&] {
        std::string text = csv::toCp1252(readFresh(file), csv::Charset::Automatic);
        benchmark::DoNotOptimize(text.data());
    });
}

// Detection and conversion of a UTF-8 file, in place.
void BM_ReadAndConvert_Utf8(benchmark::State& state)
{
    const std::string& file = namesFile(true);
    againstFloor(state, file, [&] {
        std::string text = csv::toCp1252(readFresh(file), csv::Charset::Automatic);
        benchmark::DoNotOptimize(text.data());
    });
}

// The whole load of the UTF-8 file into the source grid; the floor here is the same load of
// the same rows in Windows-1252, so times_floor is what UTF-8 adds to an import.
void BM_LoadIntoGrid_Utf8(benchmark::State& state)
{
    const std::string& utf8 = namesFile(true);
    const std::string& cp1252 = namesFile(false);
    StringGrid grid;
    grid.resize(600, 400);
    const auto load = [&grid](const std::string& file) {
        const auto start = Clock::now();
        csv::ImportChoices choices;
        grid.setTable(csv::buildTable(csv::toCp1252(readFresh(file), choices.charset), choices, 0));
        grid.fitColumns(10, 4);
        const double seconds = secondsSince(start);
        grid.setTable(core::CellTable(1, 2));
        return seconds;
    };
    double plainTotal = 0;
    double utf8Total = 0;
    for (auto _ : state) {
        plainTotal += load(cp1252);
        const double seconds = load(utf8);
        utf8Total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["windows1252_ms"] = plainTotal / static_cast<double>(state.iterations()) * 1e3;
    state.counters["times_windows1252"] = utf8Total / plainTotal;
}

double minimum(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

double maximum(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

void configure(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->Repetitions(5)
        ->ComputeStatistics("min", minimum)
        ->ComputeStatistics("max", maximum)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_ReadAndDetect_Windows1252)->Apply(configure);
BENCHMARK(BM_ReadAndDetect_Ascii)->Apply(configure);
BENCHMARK(BM_ReadAndConvert_Utf8)->Apply(configure);
BENCHMARK(BM_LoadIntoGrid_Utf8)->Apply(configure);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    namesFile(false);
    namesFile(true);
    benchExportFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
