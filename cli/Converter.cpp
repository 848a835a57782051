// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Converter.h"

#include "cli/Input.h"
#include "cli/LineStream.h"

#include "core/CellTable.h"
#include "core/Cp1252.h"
#include "core/Errors.h"
#include "core/ListFile.h"
#include "core/ListLines.h"
#include "core/Marker.h"
#include "core/Messages.h"
#include "core/NaturalOrder.h"
#include "core/SortOrder.h"
#include "csvimport/rules/Cutter.h"
#include "csvimport/rules/Table.h"
#include "csvimport/rules/WorkbookSniff.h"
#if PLUVANA_HAS_WORKBOOKS
#include "csvimport/workbook/Workbook.h"
#endif

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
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
// titles (title(c) is column c's title). Throws UsageError when there is no such column.
template <typename Title>
int resolveColumn(const std::string& name, int colCount, bool titles, Title&& title)
{
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error == std::errc() && end == name.data() + name.size()) {
        if (number >= 1 && number <= colCount)
            return number - 1;
        throw UsageError(msg::noSuchColumn(name, colCount));
    }
    if (titles) {
        for (int c = 0; c < colCount; ++c) {
            const std::string_view text = title(c);
            if (text == name || utf8(text) == name)
                return c;
        }
        throw UsageError(msg::noColumnTitled(name));
    }
    throw UsageError(msg::columnNotANumber(name));
}

int resolveColumn(const std::string& name, const core::CellTable& table, bool titles)
{
    return resolveColumn(name, table.colCount(), titles, [&](int c) { return table.cell(c, 0); });
}

bool isNumber(const std::string& name)
{
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    return error == std::errc() && end == name.data() + name.size();
}

// Marks every data cell of the chosen columns, as selecting them in the grid would.
void markChosenCells(core::CellTable& table, const std::vector<int>& columns)
{
    for (int r = 1; r < table.rowCount(); ++r) {
        for (int c : columns)
            table.setCell(c, r, core::mark(table.cell(c, r)));
    }
}

// The list of some rows of a table whose chosen cells are marked (markChosenCells), joined
// by the same rule as the window program's transfer, each line followed by CR LF.
class ListMaker {
public:
    ListMaker(const core::CellTable& table, std::vector<int> columns)
        : table_(table), columns_(std::move(columns))
    {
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
    const core::CellTable& table_;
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

csv::ImportChoices choicesFor(const Options& options)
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
    return choices;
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
        return msg::listFolderMissing(folder);
    case P::FolderReadOnly:
        return msg::listFolderReadOnly(path, folder);
    case P::NameTooLong:
        return msg::listNameTooLong(path);
    case P::IsFolder:
        return msg::listIsFolder(path);
    case P::IsLink:
        return msg::listIsLink(path);
    case P::HasOtherNames:
        return msg::listHasOtherNames(path);
    case P::NotPlainFile:
        return msg::listNotPlainFile(path);
    case P::ReadOnly:
        return msg::listReadOnly(path);
    }
    return msg::listNotWritable(path);
}

bool toStandardOutput(const Options& options)
{
    return !options.groupColumn && (!options.output || *options.output == "-");
}

// A folder as messages show it: with a slash at the end.
std::string shownFolder(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Where the list goes: standard output, written in large pieces, or a list file, written
// whole at the end (so it holds the list's bytes). A failure names where it went.
class Output {
public:
    Output(std::ostream& out, const Options& options) : out_(out)
    {
        if (options.output && *options.output != "-")
            file_ = *options.output;
        else
            buffer_.reserve(kFlushAt + 4096);
    }

    std::string& buffer() { return buffer_; }
    void maybeFlush()
    {
        if (!file_ && buffer_.size() >= kFlushAt)
            flush();
    }
    // Writes what is held; for a list file, the whole list.
    void flush();

private:
    static constexpr size_t kFlushAt = size_t{1} << 18;
    std::ostream& out_;
    std::optional<std::string> file_;
    std::string buffer_;
};

// Writes one list file whole, or leaves it as it was; the messages name the file.
void writeList(const std::string& path, std::string_view bytes,
               core::ListTarget target = core::ListTarget::UserNamed)
{
    if (isNullDevice(path))
        return;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!parent.empty() && !std::filesystem::is_directory(parent, error))
        throw core::Error(msg::folderMissing(shownFolder(parent.string())));
    try {
        core::writeListFile(path, bytes, core::nativeFileSystem(), target);
    } catch (const core::Error& failure) {
        if (std::string_view(failure.what()) == msg::cannotCreateFile(path))
            throw core::Error(createFailure(path));
        throw core::Error(msg::cannotWriteList(path));
    }
}

void Output::flush()
{
    if (file_) {
        writeList(*file_, buffer_);
        buffer_.clear();
        return;
    }
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
    out_.flush();
    if (!out_)
        throw core::Error(msg::kCannotWriteStandardOutput);
}

// Groups in natural order of their values; values the natural order takes as equal ("1" and
// "01", "A" and "a") stay apart, in the order of their bytes.
bool groupBefore(const std::string& a, const std::string& b)
{
    const int natural = core::naturalCompare(a, b);
    return natural != 0 ? natural < 0 : a < b;
}

// One list per exact value of the group column, in natural order of the values: every file
// is planned (its name, its rows) before the first one is written.
int writeGroups(const core::CellTable& table, const std::vector<int>& columns, int groupColumn,
                const std::vector<int>& rows, const Options& options, std::ostream& err)
{
    std::error_code error;
    if (!std::filesystem::is_directory(options.folder, error))
        throw core::Error(msg::folderMissing(shownFolder(options.folder)));
    std::map<std::string, std::vector<int>, decltype(&groupBefore)> groups(groupBefore);
    for (int r : rows) {
        const std::string_view value = core::unmark(table.cell(groupColumn, r));
        if (value.empty()) {
            err << msg::kCliPrefix << msg::kNoGroupValueBefore << (options.titles ? r + 1 : r)
                << msg::kNoGroupValueAfter;
            return kFailure;
        }
        groups[std::string(value)].push_back(r);
    }
    // Every list's file is known and checked before the first is written: two groups never
    // share a file, and nothing is written when any list could not be.
    struct Planned {
        const std::string* value;
        std::string name;
        std::string path;
        const std::vector<int>* rows;
    };
    const std::string folder = shownFolder(options.folder);
    std::vector<Planned> plan;
    std::map<std::string, const std::string*> byName; // case-folded file name to its value
    // The lists come in the sort order of their groups' cells, the grid's order.
    std::vector<const std::string*> values;
    std::vector<const std::vector<int>*> members;
    for (const auto& [value, groupRows] : groups) {
        values.push_back(&value);
        members.push_back(&groupRows);
    }
    const std::vector<size_t> order = core::sortOrder(
        values.size(), [&](size_t i) { return table.cell(groupColumn, members[i]->front()); });
    for (size_t i : order) {
        const std::string& value = *values[i];
        const std::vector<int>& groupRows = *members[i];
        Planned file{&value, msg::groupFileName(safeFileName(value)), {}, &groupRows};
        file.path = folder + file.name;
        const auto [other, added] =
            byName.emplace(msg::groupFileName(safeFileName(caseFolded(value))), &value);
        if (!added) {
            err << msg::kCliPrefix
                << msg::groupsShareFile(shownValue(*other->second), shownValue(value), file.path)
                << msg::kNothingWritten;
            return kFailure;
        }
        plan.push_back(std::move(file));
    }
    for (const Planned& file : plan) {
        const std::string problem = listProblem(
            core::listFileProblem(file.path, core::ListTarget::FromData), file.path, folder);
        if (!problem.empty()) {
            err << msg::kCliPrefix << problem << msg::kNothingWritten;
            return kFailure;
        }
    }

    const ListMaker maker(table, columns);
    for (const Planned& file : plan) {
        std::string bytes;
        maker.write(*file.rows, [&](const std::string& piece) { bytes += piece; });
        writeList(file.path, bytes, core::ListTarget::FromData);
        err << msg::studentsWritten(file.name, file.rows->size());
    }
    return kSuccess;
}

int listTable(core::CellTable& table, const Options& options, const Streams& io);

// The whole table in memory: needed to sort, to group, for a list file written whole, and to
// know the widest line of an input that cannot be read twice.
int convertWithTable(const Options& options, Input& input, const Streams& io, csv::Charset charset)
{
    // Only "Automatic" is still open here; UTF-8 was converted as it was read.
    std::string bytes = csv::toCp1252(
        input.readAll(), charset == csv::Charset::Automatic ? charset : csv::Charset::Windows1252);
    core::CellTable table = [&] {
        try {
            return csv::buildTable(std::move(bytes), choicesFor(options), 0);
        } catch (const core::Error& failure) {
            if (std::string_view(failure.what()) == msg::kFileIsEmpty)
                throw core::Error(msg::inputIsEmpty(input.name()));
            throw;
        }
    }();
    return listTable(table, options, io);
}

// Lists the data rows of a whole table (row 0 holds the titles or nothing) as the options say.
int listTable(core::CellTable& table, const Options& options, const Streams& io)
{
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
        // The grid's sort order, on the cells as they were read.
        const std::vector<size_t> order =
            core::sortOrder(rows.size(), [&](size_t i) { return table.cell(sortColumn, rows[i]); });
        std::vector<int> sorted;
        sorted.reserve(rows.size());
        for (size_t i : order)
            sorted.push_back(rows[i]);
        rows = std::move(sorted);
    }

    markChosenCells(table, columns);
    if (groupColumn >= 0)
        return writeGroups(table, columns, groupColumn, rows, options, io.err);

    const ListMaker maker(table, columns);
    Output out(io.out, options);
    maker.write(rows, [&](const std::string& piece) {
        out.buffer() += piece;
        out.maybeFlush();
    });
    out.flush();
    return kSuccess;
}

// Whether listing needs the number of fields of the widest line: to list every column, or to
// check a column number. Fixed-width lines have as many parts as the splits make.
bool widestLineNeeded(const Options& options)
{
    return !options.splits &&
           (options.columns.empty() ||
            std::any_of(options.columns.begin(), options.columns.end(), isNumber));
}

// Every row in file order, line by line: cut, marked and written as it is read, so memory
// holds the longest line and fixed buffers (and, for a list file, the list). The bytes are those of
// the table path. Needs to know the widest line when all columns are listed or columns are named by
// number: then the input is read twice.
int streamEveryRow(const Options& options, Input& input, const Streams& io)
{
    csv::Cutter cutter(choicesFor(options));
    auto stream = std::make_unique<LineStream>(input, cutter);
    if (stream->emptyFile())
        throw core::Error(msg::inputIsEmpty(input.name()));
    if (!cutter.fixedWidth())
        cutter.chooseSeparator(stream->firstTwoLines());

    // The fields of the current line: views into the stream's buffer, or copies of texts the
    // cutter wrote into its scratch text.
    std::vector<std::string_view> fields;
    std::vector<std::string> copies;
    std::vector<std::pair<size_t, size_t>> copiedAt; // (field, copy)
    const auto addField = [&](std::string_view field) {
        if (field.empty() || stream->holds(field.data())) {
            fields.push_back(field);
            return;
        }
        if (copiedAt.size() == copies.size())
            copies.emplace_back();
        copies[copiedAt.size()].assign(field);
        copiedAt.emplace_back(fields.size(), copiedAt.size());
        fields.emplace_back();
    };
    // Calls `line` with the fields of each line, complete.
    const auto eachLine = [&](auto&& line) {
        stream->each(addField, [&] {
            for (const auto& [field, copy] : copiedAt)
                fields[field] = copies[copy];
            line();
            fields.clear();
            copiedAt.clear();
        });
    };

    const bool needsWidth = widestLineNeeded(options);
    int colCount = cutter.fixedWidth() ? cutter.fixedColumns() : 1;
    if (needsWidth) {
        size_t widest = 1;
        size_t count = 0;
        stream->each([&](std::string_view) { ++count; },
                     [&] {
                         widest = std::max(widest, count);
                         count = 0;
                     });
        if (widest > static_cast<size_t>(INT_MAX))
            throw core::Error(msg::inputTooLarge(input.name()));
        colCount = static_cast<int>(widest);
        input.rewind();
        stream = std::make_unique<LineStream>(input, cutter);
    }

    std::vector<int> columns;
    const auto resolve = [&] {
        for (const std::string& name : options.columns) {
            // Without the widest line, only titles are named: those of the first line.
            const int searched =
                needsWidth ? colCount : std::max(colCount, static_cast<int>(fields.size()));
            columns.push_back(resolveColumn(name, searched, options.titles, [&](int c) {
                return static_cast<size_t>(c) < fields.size() ? fields[static_cast<size_t>(c)]
                                                              : std::string_view();
            }));
        }
        if (columns.empty()) {
            for (int c = 0; c < colCount; ++c)
                columns.push_back(c);
        }
    };

    Output out(io.out, options);
    std::string& buffer = out.buffer();
    long long lines = 0;
    eachLine([&] {
        if (lines++ == 0) {
            // Titles are named by the first line; a title line is never listed.
            resolve();
            if (options.titles)
                return;
        }
        for (int c : columns) {
            const std::string_view text = static_cast<size_t>(c) < fields.size()
                                              ? fields[static_cast<size_t>(c)]
                                              : std::string_view();
            buffer.append(text);
            if (!core::isMarked(text))
                buffer.push_back(core::kMarker);
        }
        buffer.append("\r\n");
        out.maybeFlush();
    });
    if (lines == 0)
        resolve(); // a fixed-width text that 0x1A ends at once: no line, the columns checked
    out.flush();
    return kSuccess;
}

// The character set of an input that can be read twice, decided by reading it up to the first
// byte that is not valid UTF-8; the input is then back at its start.
csv::Charset detectCharset(Input& input)
{
    csv::Utf8Detector detector;
    std::string piece(size_t{1} << 20, '\0');
    while (const size_t got = input.read(piece.data(), piece.size()))
        if (!detector.feed(std::string_view(piece.data(), got)))
            break;
    input.rewind();
    return detector.isUtf8() ? csv::Charset::Utf8 : csv::Charset::Windows1252;
}

// Whether the input is a regular file whose first bytes make it a workbook (.xlsx, .ods): a
// zip archive or a compound file. Standard input, a pipe or a device is always a CSV file: its
// bytes are read once, by the CSV path.
bool isWorkbook(const Options& options)
{
    return options.input != "-" && workbook::fileLooksLikeWorkbook(options.input);
}

// A workbook's sheet as the window program's import reads it, listed as a CSV file's table is.
int convertWorkbook(const Options& options, const Streams& io)
{
#if PLUVANA_HAS_WORKBOOKS
    workbook::Workbook book(options.input);
    int sheet = 0;
    if (options.sheet) {
        sheet = book.findSheet(*options.sheet);
        if (sheet < 0)
            throw UsageError(msg::noSuchSheet(*options.sheet));
    }
    core::CellTable table = [&] {
        try {
            return book.readSheet(sheet, options.titles);
        } catch (const core::Error& failure) {
            if (std::string_view(failure.what()) == msg::kFileIsEmpty)
                throw core::Error(msg::inputIsEmpty(options.input));
            throw;
        }
    }();
    if (toStandardOutput(options) && io.outIsTerminal)
        io.err << msg::kCliPrefix << msg::kTerminalHint;
    return listTable(table, options, io);
#else
    (void)io;
    throw core::Error(msg::workbooksNotSupported(options.input));
#endif
}

int convert(const Options& options, const Streams& io, Path path)
{
    if (isWorkbook(options))
        return convertWorkbook(options, io);
    if (options.sheet)
        throw UsageError(msg::kSheetOnlyForWorkbook);
    Input input(options.input, io.in);
    // UTF-8 is converted as it is read. "Automatic" on an input that can be read only once
    // is decided on the whole text, which the table path reads anyway.
    csv::Charset charset = options.charset;
    if (charset == csv::Charset::Automatic && input.rewindable())
        charset = detectCharset(input);
    if (charset == csv::Charset::Utf8)
        input.convertFromUtf8();
    if (toStandardOutput(options) && io.outIsTerminal)
        io.err << msg::kCliPrefix << msg::kTerminalHint;
    const bool needsWidth = widestLineNeeded(options);
    // A list file is written whole at the end: streaming spares it the table, not the list.
    const bool streamable = !options.sortColumn && !options.groupColumn;
    if (streamable && charset != csv::Charset::Automatic &&
        (path == Path::Stream || (path == Path::Automatic && (input.rewindable() || !needsWidth))))
        return streamEveryRow(options, input, io);
    return convertWithTable(options, input, io, charset);
}

} // namespace

int run(const Options& options, const Streams& io, Path path)
{
    if (options.help || options.version) {
        io.out << (options.help ? helpText() : msg::versionText("pluvana-lijst", PLUVANA_VERSION));
        io.out.flush();
        if (io.out)
            return kSuccess;
        io.err << msg::kCliPrefix << msg::kCannotWriteStandardOutput << "\n";
        return kFailure;
    }
    try {
        return convert(options, io, path);
    } catch (const UsageError& error) {
        io.err << msg::kCliPrefix << error.what() << "\n";
        return kWrongUse;
    } catch (const std::bad_alloc&) {
        io.err << msg::kCliPrefix << msg::kOutOfMemory;
        return kFailure;
    } catch (const std::exception& error) {
        io.err << msg::kCliPrefix << error.what() << "\n";
        return kFailure;
    }
}

int main(const std::vector<std::string>& args, const Streams& io, Path path)
{
    Options options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& error) {
        io.err << msg::kCliPrefix << error.what() << "\n" << msg::kSeeHelp;
        return kWrongUse;
    }
    return run(options, io, path);
}

} // namespace cli
