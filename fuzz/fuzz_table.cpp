// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the cell table and the converter. The first byte picks one of two
// drivers:
// - even: a core::CellTable built from the input and then changed by the input (set, mark,
//   unmark, move columns, permute rows, resize, clear, copy) next to a plain model, a vector
//   of rows of strings; after every step both must hold the same texts.
// - odd: pluvana-lijst end to end on the rest of the input as a CSV file, with options taken
//   from the input; whatever it is given, it answers with 0, 1 or 2, and a list it writes ends
//   with CR LF.
#include "cli/Converter.h"
#include "core/CellTable.h"
#include "core/CellTableBuilder.h"
#include "core/Marker.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The input, read from the front.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string_view bytes(size_t n)
    {
        n = std::min(n, size_ - std::min(at_, size_));
        const std::string_view taken(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return taken;
    }
    std::string_view rest() { return bytes(size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

using Model = std::vector<std::vector<std::string>>; // [row][column]

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void compare(const core::CellTable& table, const Model& model, int cols)
{
    check(table.rowCount() == static_cast<int>(model.size()));
    check(table.colCount() == cols);
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < cols; ++c)
            check(table.cell(c, r) == model[static_cast<size_t>(r)][static_cast<size_t>(c)]);
    check(table.cell(-1, 0).empty() && table.cell(cols, 0).empty() &&
          table.cell(0, table.rowCount()).empty());
}

void driveTable(Input& in)
{
    // The start: fields cut from the input's first part, kept in place in the builder's
    // buffer as the import keeps them; ',' ends a field, '\n' a row.
    const int firstRow = in.byte() % 3;
    const std::string_view text = in.bytes(in.byte());
    core::CellTable::Builder builder(firstRow, std::string(text));
    Model model(static_cast<size_t>(firstRow));
    std::vector<std::string> row;
    size_t start = 0;
    const std::string& buffer = builder.buffer();
    for (size_t i = 0; i <= buffer.size(); ++i) {
        if (i < buffer.size() && buffer[i] != ',' && buffer[i] != '\n')
            continue;
        if (i == buffer.size() && i == start)
            break;
        builder.addField(std::string_view(buffer).substr(start, i - start));
        row.emplace_back(buffer, start, i - start);
        if (i == buffer.size() || buffer[i] == '\n') {
            builder.endRow();
            model.push_back(std::move(row));
            row.clear();
        }
        start = i + 1;
    }
    const int minCols = in.byte() % 4;
    const int minRows = in.byte() % 6;
    core::CellTable table = std::move(builder).finish(minCols, minRows);
    int cols = minCols;
    for (const auto& r : model)
        cols = std::max(cols, static_cast<int>(r.size()));
    if (cols == 0)
        cols = static_cast<int>(table.colCount()); // a table of rows without fields
    model.resize(std::max(model.size(), static_cast<size_t>(minRows)));
    for (auto& r : model)
        r.resize(static_cast<size_t>(cols));
    compare(table, model, cols);

    while (!in.empty()) {
        const uint8_t op = in.byte();
        const int rows = table.rowCount();
        const int c = cols > 0 ? in.byte() % (cols + 1) : 0; // one past the end sometimes
        const int r = rows > 0 ? in.byte() % (rows + 1) : 0;
        const bool inside = c < cols && r < rows;
        auto modelCell = [&]() -> std::string& {
            return model[static_cast<size_t>(r)][static_cast<size_t>(c)];
        };
        switch (op % 9) {
        case 0: { // set
            const std::string_view t = in.bytes(in.byte() % 12);
            table.setCell(c, r, t);
            if (inside)
                modelCell() = t;
            break;
        }
        case 1: // mark, as the grid does it: the new text from a view into the table
            table.setCell(c, r, core::mark(table.cell(c, r)));
            if (inside)
                modelCell() = core::mark(modelCell());
            break;
        case 2: // unmark: the view itself is written back
            table.setCell(c, r, core::unmark(table.cell(c, r)));
            if (inside)
                modelCell() = std::string(core::unmark(modelCell()));
            break;
        case 3: { // set from another cell's view of the same table
            const int c2 = cols > 0 ? in.byte() % cols : 0;
            const int r2 = rows > 0 ? in.byte() % rows : 0;
            table.setCell(c, r, table.cell(c2, r2));
            if (inside && c2 < cols && r2 < rows)
                modelCell() = model[static_cast<size_t>(r2)][static_cast<size_t>(c2)];
            break;
        }
        case 4: { // move a column
            table.moveColumn(c, r % (cols + 1));
            const int to = r % (cols + 1);
            if (c < cols && to < cols && c != to) {
                for (auto& line : model) {
                    std::string moved = std::move(line[static_cast<size_t>(c)]);
                    line.erase(line.begin() + c);
                    line.insert(line.begin() + to, std::move(moved));
                }
            }
            break;
        }
        case 5: { // permute rows r .. r+n-1; sometimes no permutation at all
            const size_t n = rows > r ? in.byte() % static_cast<size_t>(rows - r + 1) : 0;
            std::vector<int> order(n);
            for (size_t k = 0; k < n; ++k)
                order[k] = r + static_cast<int>(k);
            for (size_t k = n; k > 1; --k)
                std::swap(order[k - 1], order[in.byte() % k]);
            if (n > 0 && in.byte() % 8 == 0)
                order[in.byte() % n] += in.byte() % 3; // a duplicate or a row out of range
            table.permuteRows(r, order);
            std::vector<bool> seen(n);
            bool valid = n > 0;
            for (int o : order) {
                const long long i = static_cast<long long>(o) - r;
                valid = valid && i >= 0 && i < static_cast<long long>(n) &&
                        !seen[static_cast<size_t>(i)];
                if (valid)
                    seen[static_cast<size_t>(i)] = true;
            }
            if (valid) {
                Model old = model;
                for (size_t k = 0; k < n; ++k)
                    model[static_cast<size_t>(r) + k] = old[static_cast<size_t>(order[k])];
            }
            break;
        }
        case 6: { // resize
            const int newCols = in.byte() % 7;
            const int newRows = in.byte() % 9;
            table.resize(newCols, newRows);
            cols = newCols;
            model.resize(static_cast<size_t>(newRows));
            for (auto& line : model)
                line.resize(static_cast<size_t>(cols));
            break;
        }
        case 7: // clear
            table.clearCells();
            for (auto& line : model)
                for (auto& cell : line)
                    cell.clear();
            break;
        case 8: { // copy and go on with the copy, or move
            if (in.byte() & 1) {
                core::CellTable copy(table);
                table = core::CellTable();
                table = copy;
            } else {
                core::CellTable moved(std::move(table));
                table = std::move(moved);
            }
            break;
        }
        }
        compare(table, model, cols);
    }
}

// A scratch folder of this process, for the CSV file and the lists.
const std::filesystem::path& scratch()
{
    static const std::filesystem::path folder = [] {
        auto path =
            std::filesystem::temp_directory_path() / ("pluvana-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

void driveConverter(Input& in)
{
    const uint8_t flags = in.byte();
    const uint8_t columns = in.byte();
    const uint8_t more = in.byte();
    const std::filesystem::path& folder = scratch();
    const std::filesystem::path lists = folder / "lijsten";
    std::filesystem::remove_all(lists);
    std::filesystem::create_directories(lists);
    const std::filesystem::path csv = folder / "klas.csv";
    {
        std::ofstream file(csv, std::ios::binary | std::ios::trunc);
        const std::string_view rest = in.rest();
        file.write(rest.data(), static_cast<std::streamsize>(rest.size()));
    }

    std::vector<std::string> args;
    if (flags & 1)
        args.push_back("--kolomtitels");
    switch ((flags >> 1) & 7) {
    case 1:
        args.insert(args.end(), {"--scheidingsteken", ";"});
        break;
    case 2:
        args.insert(args.end(), {"--scheidingsteken", "tab"});
        break;
    case 3:
        args.insert(args.end(), {"--scheidingsteken", std::string(1, static_cast<char>(more))});
        break;
    case 4:
        args.insert(args.end(),
                    {"--vast", std::to_string(more % 9 + 1) + "," + std::to_string(more % 5 + 3)});
        break;
    default:
        break;
    }
    // Columns by number (0 and 5 out of range sometimes), or by a title.
    if (columns & 1) {
        std::string list;
        for (int k = 0; k < (columns >> 1) % 4 + 1; ++k)
            list += (k ? "," : "") + std::to_string((columns >> (k + 3)) % 6);
        args.insert(args.end(), {"--kolommen", list});
    } else if (columns & 2) {
        args.insert(args.end(), {"--kolommen", "Naam"});
    }
    if (flags & 16)
        args.insert(args.end(), {"--sorteer", std::to_string(more % 4 + 1)});
    const bool perGroup = flags & 32;
    const bool toFile = !perGroup && (flags & 64);
    if (perGroup)
        args.insert(args.end(),
                    {"--per-groep", std::to_string(more % 3 + 1), "--map", lists.string()});
    if (toFile)
        args.insert(args.end(), {"-o", (lists / "lijst.zbr").string()});
    args.push_back(csv.string());

    std::ostringstream out;
    std::ostringstream err;
    // Standard input is never read: the input is always the file.
    const int status = cli::main(args, {-1, out, err, false});
    check(status == 0 || status == 1 || status == 2);
    const std::string listed = out.str();
    check(listed.empty() || listed.ends_with("\r\n"));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(lists)) {
        ++files;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        // Every list is whole: never a temporary file left, never a list cut short.
        check(entry.path().extension() == ".zbr");
        check(bytes.empty() || bytes.ends_with("\r\n"));
    }
    if (status != 0 && perGroup)
        check(files == 0 || err.str().find("Er is niets geschreven") == std::string::npos);
    if (status == 0 && perGroup) {
        size_t summaries = 0;
        for (char ch : err.str())
            summaries += ch == '\n';
        check(summaries == files);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    if (in.byte() & 1)
        driveConverter(in);
    else
        driveTable(in);
    return 0;
}
