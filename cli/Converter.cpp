#include "cli/Converter.h"

#include "core/CellTable.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/ListFile.h"
#include "core/ListLines.h"
#include "core/Marker.h"
#include "core/NaturalOrder.h"
#include "csvimport/rules/FileRead.h"
#include "csvimport/rules/Table.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <ostream>

namespace cli {

namespace {

// A Windows-1252 text in UTF-8, for messages and file names.
std::string utf8(std::string_view bytes)
{
    std::string text;
    for (char byte : bytes) {
        const char32_t c = core::cp1252ToUnicode(static_cast<unsigned char>(byte));
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xE0 | (c >> 12)));
            text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

// The column a user names: a number counted from 1, or a title when the first line holds
// titles. Throws UsageError when there is no such column.
int resolveColumn(const std::string& name, const core::CellTable& table, bool titles)
{
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error == std::errc() && end == name.data() + name.size()) {
        if (number >= 1 && number <= table.colCount())
            return number - 1;
        throw UsageError("Kolom " + name + " bestaat niet: het bestand heeft " +
                         std::to_string(table.colCount()) + " kolommen.");
    }
    if (titles) {
        for (int c = 0; c < table.colCount(); ++c) {
            const std::string_view title = table.cell(c, 0);
            if (title == name || utf8(title) == name)
                return c;
        }
        throw UsageError("Geen kolom met de titel '" + name + "'.");
    }
    throw UsageError("Kolom '" + name +
                     "' is geen nummer; titels kunnen alleen met --kolomtitels.");
}

// The list of some rows of the table: every chosen cell marked, joined by the same rule
// as the window program's transfer, each line followed by CR LF.
class ListMaker {
public:
    ListMaker(core::CellTable& table, std::vector<int> columns)
        : table_(table), columns_(std::move(columns))
    {
        // Mark the chosen cells of every data row, as selecting them in the grid would.
        for (int r = 1; r < table_.rowCount(); ++r) {
            for (int c : columns_)
                table_.setCell(c, r, core::mark(table_.cell(c, r)));
        }
    }

    // Calls sink(bytes) with the list of `rows` (data row numbers), piece by piece.
    template <typename Sink> void write(const std::vector<int>& rows, Sink&& sink) const
    {
        constexpr size_t kChunk = 4096;
        std::string piece;
        for (size_t first = 0; first < rows.size(); first += kChunk) {
            const size_t count = std::min(kChunk, rows.size() - first);
            // Row k + 1 of the view is rows[first + k]; row 0, the title row, is never read.
            const auto cell = [&](int col, int row) {
                return table_.cell(columns_[static_cast<size_t>(col)],
                                   rows[first + static_cast<size_t>(row) - 1]);
            };
            piece.clear();
            for (const std::string& line : core::listLines(
                     static_cast<int>(count) + 1, static_cast<int>(columns_.size()), cell)) {
                piece += line;
                piece += "\r\n";
            }
            sink(piece);
        }
    }

private:
    core::CellTable& table_;
    std::vector<int> columns_;
};

// A group's value made safe for a file name: characters a file name cannot hold become "-".
std::string safeFileName(std::string_view value)
{
    std::string name = utf8(value);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string::npos)
            c = '-';
    }
    return name;
}

// The full path of a UTF-8 file name, in UTF-8 on every system.
std::string fullPath(const std::string& name)
{
    const std::filesystem::path path(std::u8string(name.begin(), name.end()));
    const std::u8string full = std::filesystem::absolute(path).lexically_normal().u8string();
    return std::string(full.begin(), full.end());
}

// A value as a case-insensitive file system compares names (lists travel to Windows and
// macOS): every Windows-1252 capital as its small letter.
std::string caseFolded(std::string_view value)
{
    std::string folded(value);
    for (char& c : folded) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            c = static_cast<char>(u + 0x20);
        else if (u == 0x8A || u == 0x8C || u == 0x8E)
            c = static_cast<char>(u + 0x10);
        else if (u == 0x9F)
            c = static_cast<char>(0xFF);
    }
    return folded;
}

// A group's value for a message: in quotes, control characters written as \xNN.
std::string shownValue(std::string_view value)
{
    std::string text = "\"";
    for (char c : utf8(value)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            constexpr char kHex[] = "0123456789ABCDEF";
            text += "\\x";
            text += kHex[u >> 4];
            text += kHex[u & 0xF];
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// Why a group's list cannot be written, in Dutch; empty when it can.
std::string listProblem(core::ListFileProblem problem, const std::string& path,
                        const std::string& folder)
{
    using P = core::ListFileProblem;
    switch (problem) {
    case P::None:
        return {};
    case P::FolderMissing:
        return "de map " + folder + " bestaat niet";
    case P::FolderReadOnly:
        return path + " kan niet worden gemaakt: in de map " + folder +
               " mag geen nieuw bestand komen";
    case P::NameTooLong:
        return "de bestandsnaam " + path + " is te lang";
    case P::IsFolder:
        return path + " is een map";
    case P::IsLink:
        return path + " is een koppeling (symbolische link); lijsten per groep worden nooit "
                      "via een koppeling geschreven";
    case P::NotPlainFile:
        return path + " is geen gewoon bestand";
    case P::ReadOnly:
        return path + " is alleen-lezen";
    }
    return path + " kan niet worden geschreven";
}

int convert(const Options& options, std::ostream& out, std::ostream& err)
{
    csv::ImportChoices choices;
    choices.titlesOnTop = options.titles;
    if (options.splits) {
        choices.fixedWidth = true;
        choices.splits = *options.splits;
    } else if (options.separator) {
        choices.automatic = false;
        choices.separator = *options.separator;
    }
    // Messages name the file by its full path, as the window program's do.
    const std::string input = fullPath(options.input);
    core::CellTable table =
        csv::buildTable(csv::readWholeFile(input, csv::OpenFailure::CannotOpen), choices, 0);

    std::vector<int> columns;
    for (const std::string& name : options.columns)
        columns.push_back(resolveColumn(name, table, options.titles));
    if (columns.empty()) {
        for (int c = 0; c < table.colCount(); ++c)
            columns.push_back(c);
    }
    const int sortColumn =
        options.sortColumn ? resolveColumn(*options.sortColumn, table, options.titles) : -1;
    const int groupColumn =
        options.groupColumn ? resolveColumn(*options.groupColumn, table, options.titles) : -1;

    // Data rows start at row 1; the title row (or the empty row 0) is never listed.
    std::vector<int> rows;
    for (int r = 1; r < table.rowCount(); ++r)
        rows.push_back(r);
    if (sortColumn >= 0) {
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return core::naturalLess(table.cell(sortColumn, a), table.cell(sortColumn, b));
        });
    }

    if (groupColumn < 0) {
        const ListMaker maker(table, columns);
        if (options.output) {
            std::string bytes;
            maker.write(rows, [&](const std::string& piece) { bytes += piece; });
            core::writeListFile(*options.output, bytes);
        } else {
            maker.write(rows, [&](const std::string& piece) {
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            });
            out.flush();
            if (!out)
                throw core::Error("Stream write error");
        }
        return kSuccess;
    }

    // One list per value of the group column, in natural order of the values. Every group is
    // checked before any file is written.
    std::map<std::string, std::vector<int>, decltype(&core::naturalLess)> groups(core::naturalLess);
    for (int r : rows) {
        const std::string_view value = core::unmark(table.cell(groupColumn, r));
        if (value.empty()) {
            err << "pluvana-lijst: rij " << (options.titles ? r + 1 : r)
                << " heeft geen waarde in de groepkolom.\n";
            return kFailure;
        }
        groups[std::string(value)].push_back(r);
    }
    // Every list's file is known and checked before the first is written: two groups never
    // share a file, and nothing is written when any list could not be.
    struct GroupList {
        const std::string* value;
        const std::vector<int>* rows;
        std::string name;
        std::string path;
    };
    std::string folder = options.folder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::vector<GroupList> lists;
    std::map<std::string, const std::string*> byName; // case-folded file name to its value
    for (const auto& [value, groupRows] : groups) {
        GroupList list{&value, &groupRows, "groep" + safeFileName(value) + ".zbr", {}};
        list.path = folder + list.name;
        const auto [other, added] =
            byName.emplace("groep" + safeFileName(caseFolded(value)) + ".zbr", &value);
        if (!added) {
            err << "pluvana-lijst: de groepen " << shownValue(*other->second) << " en "
                << shownValue(value) << " krijgen allebei het bestand " << list.path
                << ". Er is niets geschreven.\n";
            return kFailure;
        }
        lists.push_back(std::move(list));
    }
    for (const GroupList& list : lists) {
        const std::string problem =
            listProblem(core::listFileProblem(list.path, core::ListTarget::FromData), list.path,
                        options.folder);
        if (!problem.empty()) {
            err << "pluvana-lijst: " << problem << ". Er is niets geschreven.\n";
            return kFailure;
        }
    }
    const ListMaker maker(table, columns);
    for (const GroupList& list : lists) {
        std::string bytes;
        maker.write(*list.rows, [&](const std::string& piece) { bytes += piece; });
        core::writeListFile(list.path, bytes, core::nativeFileSystem(), core::ListTarget::FromData);
        err << list.name << ": " << list.rows->size()
            << (list.rows->size() == 1 ? " leerling\n" : " leerlingen\n");
    }
    return kSuccess;
}

} // namespace

int run(const Options& options, std::ostream& out, std::ostream& err)
{
    if (options.help) {
        out << helpText();
        return kSuccess;
    }
    try {
        return convert(options, out, err);
    } catch (const UsageError& error) {
        err << "pluvana-lijst: " << error.what() << "\n";
        return kWrongUse;
    } catch (const std::bad_alloc&) {
        err << "pluvana-lijst: te weinig geheugen voor dit bestand.\n";
        return kFailure;
    } catch (const std::exception& error) {
        err << "pluvana-lijst: " << error.what() << "\n";
        return kFailure;
    }
}

int main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Options options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& error) {
        err << "pluvana-lijst: " << error.what() << "\n"
            << "Zie pluvana-lijst --help.\n";
        return kWrongUse;
    }
    return run(options, out, err);
}

} // namespace cli
