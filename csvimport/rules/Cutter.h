// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "csvimport/rules/Fields.h"
#include "csvimport/rules/Lines.h"
#include "csvimport/rules/Table.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace csv {

// The one cutter of the import: the preview, the whole read, the threaded load and both paths
// of pluvana-lijst cut a text into rows of fields with it, whatever the size of the pieces
// they feed it. It holds the mode's rules: the byte that ends the text, the line ends, the
// fields (separator and quote rules, or fixed widths).
class Cutter {
public:
    // `trimParts`: fixed-width parts lose their leading and trailing blanks (the preview shows
    // them as they are). In separator mode with an automatic choice, chooseSeparator() must be
    // called before the first line is cut; without it every line is one field.
    explicit Cutter(const ImportChoices& choices, bool trimParts = true);

    bool fixedWidth() const { return fixed_; }
    // Chooses the separator from the text's first two lines (firstTwoLines()).
    void chooseSeparator(std::string_view firstTwo);
    std::optional<char> separator() const { return separator_; }
    // Fixed-width mode: the number of parts of every line.
    int fixedColumns() const { return static_cast<int>(splits_.size()) + 1; }

    // wholeLinesEnd() in this cutter's mode.
    size_t wholeLinesEnd(const char* bytes, size_t from, size_t limit, bool last) const
    {
        return csv::wholeLinesEnd(bytes, from, limit, last, fixed_);
    }

    // What cut() did.
    enum class Cut {
        Done,      // every line was cut
        TextEnded, // the text-ending byte ended the text within the bytes: no line follows
        Stopped,   // asked to stop, between two stretches
    };

    // Cuts the lines of [begin, end), which starts a line and ends one or the text, calling
    // field(std::string_view) for each field and row(std::string_view line) after the fields
    // of each line (the line where it was found; the cutting may have changed its bytes). The
    // bytes are cut in place (the quote rules shrink fields); a field is valid until the next
    // one. The text-ending byte is looked for a stretch ahead of the lines being cut, so their
    // bytes are still in the cache; `stop` is asked between stretches.
    template <typename Field, typename Row>
    Cut cut(char* begin, char* end, Field&& field, Row&& row, std::stop_token stop = {});

    // Calls line(std::string_view) for every line of [begin, end) (which holds whole lines)
    // up to the text-ending byte; false when that byte ended the text.
    template <typename Line> bool lines(const char* begin, const char* end, Line&& line) const;

    // Cuts one line, without its line end, into fields.
    template <typename Field> void cutLine(char* begin, char* end, Field&& field);

    // Whether some line went by the quote rules, which may have changed bytes in place.
    bool usedRules() const { return fields_.usedRules(); }

private:
    static constexpr size_t kStretch = 256 * 1024;

    bool fixed_;
    bool trim_;
    bool automatic_;
    std::optional<char> separator_;
    std::vector<int> splits_; // ascending, each once, all above 0
    FieldCutter fields_;
};

template <typename Line> bool Cutter::lines(const char* begin, const char* end, Line&& line) const
{
    const std::string_view bytes(begin, static_cast<size_t>(end - begin));
    const size_t textEnd = textEndIn(bytes, fixed_);
    const std::string_view text = bytes.substr(0, textEnd);
    std::string_view each;
    if (fixed_) {
        FixedLineReader reader(text);
        while (reader.next(each))
            line(each);
    } else {
        LineReader reader(text);
        while (reader.next(each))
            line(each);
    }
    return textEnd == std::string_view::npos;
}

template <typename Field> void Cutter::cutLine(char* begin, char* end, Field&& field)
{
    if (fixed_)
        cutFixed(std::string_view(begin, static_cast<size_t>(end - begin)), splits_, trim_, field);
    else
        fields_.cut(begin, end, separator_, field);
}

template <typename Field, typename Row>
Cutter::Cut Cutter::cut(char* begin, char* end, Field&& field, Row&& row, std::stop_token stop)
{
    for (char* pos = begin; pos < end;) {
        if (stop.stop_requested())
            return Cut::Stopped;
        const size_t from = static_cast<size_t>(pos - begin);
        const size_t limit = std::min(static_cast<size_t>(end - begin), from + kStretch);
        size_t to = wholeLinesEnd(begin, from, limit, limit == static_cast<size_t>(end - begin));
        if (to == from)
            to = static_cast<size_t>(end - begin); // a line longer than a stretch
        const bool goesOn = lines(pos, begin + to, [&](std::string_view line) {
            char* first = const_cast<char*>(line.data());
            cutLine(first, first + line.size(), field);
            row(line);
        });
        if (!goesOn)
            return Cut::TextEnded;
        pos = begin + to;
    }
    return Cut::Done;
}

} // namespace csv
