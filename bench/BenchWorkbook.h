// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/BenchFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <xlsxwriter.h>

// A school board's export as a workbook for the benchmarks, written with libxlsxwriter: a title
// row and `rows` rows of 8 columns (group and student number as numbers, a birth date as a
// date in d-m-yyyy, the rest as strings), in the temporary folder; beside it the CSV file of
// the same cells as a spreadsheet program shows them (UTF-8, ';'). Both are removed when the
// run ends. Returns the workbook's path; the CSV file's is the same with ".csv" for ".xlsx".
inline std::string writeBenchWorkbook(int rows, const std::string& name)
{
    const std::string file = benchFile(name + ".xlsx");
    std::ofstream csv(benchFile(name + ".csv"), std::ios::binary);
    lxw_workbook* book = workbook_new(file.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Leerlingen");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "d-m-yyyy");
    const char* titles[] = {"Groep",   "Voornaam", "Tussenvoegsel", "Achternaam",
                            "Geboren", "Adres",    "Plaats",        "Stamnummer"};
    for (int c = 0; c < 8; ++c) {
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), titles[c], nullptr);
        csv << titles[c] << (c < 7 ? ";" : "\r\n");
    }
    const char* infixes[] = {"", "van", "de", "van der", "ter"};
    char first[32], last[32], street[32];
    for (int r = 0; r < rows; ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        worksheet_write_number(sheet, row, 0, 1 + r % 8, nullptr);
        std::snprintf(first, sizeof first, "Voornaam%d", r % 997);
        worksheet_write_string(sheet, row, 1, first, nullptr);
        if (*infixes[r % 5])
            worksheet_write_string(sheet, row, 2, infixes[r % 5], nullptr);
        std::snprintf(last, sizeof last, "Achternaam%d", r % 7919);
        worksheet_write_string(sheet, row, 3, last, nullptr);
        const int month = 1 + r % 9, day = 10 + r % 10;
        lxw_datetime born = {2016, static_cast<uint8_t>(month), static_cast<uint8_t>(day), 0, 0, 0};
        worksheet_write_datetime(sheet, row, 4, &born, date);
        std::snprintf(street, sizeof street, "Straat %d", r % 300);
        worksheet_write_string(sheet, row, 5, street, nullptr);
        worksheet_write_string(sheet, row, 6, "Plaats", nullptr);
        worksheet_write_number(sheet, row, 7, 100000 + r, nullptr);
        csv << 1 + r % 8 << ';' << first << ';' << infixes[r % 5] << ';' << last << ';' << day
            << '-' << month << "-2016;" << street << ";Plaats;" << 100000 + r << "\r\n";
    }
    if (workbook_close(book) != LXW_NO_ERROR || !csv.flush()) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
    return file;
}
