// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Options.h"

#include "core/Messages.h"
#include <algorithm>
#include <charconv>

namespace cli {

namespace {

// Splits "a,b,c" at the commas; empty parts are kept so they can be refused.
std::vector<std::string> commaList(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // When no comma is left, comma is npos and substr takes the rest of the text; so "2,,3"
        // gives "2", "" and "3", and an empty text gives one empty part.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

std::optional<int> number(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one base-10 int. A plus sign, a space, a trailing character or a
    // value outside int's range gives none, and so does an empty text.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The word tab stands for a tab character. Any other single character is taken as it is, a comma
// or a space too. Anything longer, or an empty value, is refused. The word auto never reaches
// here, as the caller handles it first.
char separatorFrom(const std::string& value)
{
    if (value == "tab")
        return '\t';
    if (value.size() == 1)
        return value[0];
    throw UsageError(msg::badSeparator(value));
}

// The options that take a value; each also takes it joined, "--kolommen=2,3" or "-olijst.zbr".
bool takesValue(const std::string& option)
{
    static const char* const withValue[] = {
        "--scheidingsteken", "--vast",      "--tekenset", "--kolommen",
        "--sorteer",         "--per-groep", "--map",      "-o"};
    return std::find_if(std::begin(withValue), std::end(withValue),
                        [&](const char* known) { return option == known; }) != std::end(withValue);
}

} // namespace

// Arguments are read left to right, and an option given twice keeps its last value; only the input
// file may not be given twice. The checks that combine options run after the loop, once every
// argument has been read.
Options parseOptions(const std::vector<std::string>& args)
{
    Options options;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // A copy, since a joined value is cut off it below; args[i] keeps the argument as typed,
        // for the messages.
        std::string arg = args[i];
        // A value joined to its option: "--optie=waarde", or "-oWAARDE" for the short one.
        std::optional<std::string> joined;
        // A bare "--" is only two characters long, so it passes by here and ends the options
        // further down.
        if (!optionsEnded && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            const size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                joined = arg.substr(equals + 1);
                arg.resize(equals);
                // A value joined to an option that takes none is refused. The three known switches
                // get their own message; any other name counts as unknown.
                if (!takesValue(arg)) {
                    if (arg == "--help" || arg == "--version" || arg == "--kolomtitels")
                        throw UsageError(msg::optionTakesNoValue(arg));
                    throw UsageError(msg::unknownOption(args[i]));
                }
            }
        } else if (!optionsEnded && arg.size() > 2 && arg.compare(0, 2, "-o") == 0) {
            // Example: "-olijst.zbr" leaves arg "-o" and the value "lijst.zbr".
            joined = arg.substr(2);
            arg = "-o";
        }
        // A joined value is used as given, even an empty one. Otherwise the next argument is
        // consumed whatever it looks like, so "-o -" names standard output and "--map --kolommen"
        // takes "--kolommen" as the folder.
        const auto value = [&]() -> std::string {
            if (joined)
                return *joined;
            if (i + 1 >= args.size())
                throw UsageError(msg::optionNeedsValue(arg));
            return args[++i];
        };
        // After "--", and for "-" or any argument that does not start with a dash, the argument is
        // the input file; so "-- -h" reads a file named "-h".
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            if (!options.input.empty())
                throw UsageError(msg::oneCsvFileOnly(arg));
            options.input = arg;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--scheidingsteken") {
            const std::string v = value();
            // auto clears a separator given earlier, so the last one given wins either way.
            if (v == "auto")
                options.separator.reset();
            else
                options.separator = separatorFrom(v);
        } else if (arg == "--vast") {
            std::vector<int> splits;
            for (const std::string& part : commaList(value())) {
                const auto n = number(part);
                if (!n || *n <= 0)
                    throw UsageError(msg::badCutPosition(part));
                splits.push_back(*n);
            }
            // Example: "--vast 10,5,10" gives the positions 5 and 10; "5,,7", "0" and "-3" are
            // refused.
            std::sort(splits.begin(), splits.end());
            splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
            options.splits = splits;
        } else if (arg == "--tekenset") {
            const std::string v = value();
            if (v == "auto")
                options.charset = csv::Charset::Automatic;
            else if (v == "windows-1252")
                options.charset = csv::Charset::Windows1252;
            else if (v == "utf-8")
                options.charset = csv::Charset::Utf8;
            else
                throw UsageError(msg::badCharset(v));
        } else if (arg == "--werkblad") {
            options.sheet = value();
        } else if (arg == "--kolomtitels") {
            options.titles = true;
        } else if (arg == "--kolommen") {
            // A later --kolommen replaces the whole list. "--kolommen=" on its own yields one
            // empty part and is refused.
            options.columns = commaList(value());
            for (const std::string& column : options.columns) {
                if (column.empty())
                    throw UsageError(msg::kEmptyColumn);
            }
        } else if (arg == "--sorteer") {
            options.sortColumn = value();
        } else if (arg == "--per-groep") {
            options.groupColumn = value();
        } else if (arg == "--map") {
            options.folder = value();
        } else if (arg == "-o") {
            options.output = value();
        } else {
            throw UsageError(msg::unknownOption(args[i]));
        }
    }
    // Help and version skip every check below, so they need no input file.
    if (options.help || options.version)
        return options;
    if (options.input.empty())
        throw UsageError(msg::kGiveCsvFile);
    // A separator given as "auto" counts as none, so only an explicit separator clashes with
    // --vast.
    if (options.separator && options.splits)
        throw UsageError(msg::kSeparatorOrFixed);
    // --per-groep and --map need each other, and group lists exclude a single -o output.
    if (options.groupColumn && options.folder.empty())
        throw UsageError(msg::kGroupNeedsFolder);
    if (!options.groupColumn && !options.folder.empty())
        throw UsageError(msg::kFolderNeedsGroup);
    if (options.groupColumn && options.output)
        throw UsageError(msg::kGroupOrOutput);
    return options;
}

std::string helpText()
{
    return msg::kCliHelp;
}

} // namespace cli
