// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The text of an editable list as bytes, with its line starts, a caret and an anchor, and
// the steps undo and redo replay. A CR LF pair is one line break, and so is a CR or an LF on
// its own. Positions count bytes; the caret and the anchor never stand between the CR and the
// LF of a pair, whatever an edit made of the bytes around them.
class ListText {
public:
    using Pos = std::ptrdiff_t;

    // What an edit is, for undo: runs of typed characters, of Backspaces and of Deletes each
    // become one step; anything else (a paste, an input method's commit, a program's
    // replacement) is a step of its own.
    enum class Kind { Typing, Backspace, Delete, Other };

    // One change of the bytes: at `position`, `removed` bytes went and `inserted` came.
    struct Change {
        Pos position = 0;
        std::string removed;
        std::string inserted;
        // A change of the whole text keeps the text that is not shown now, with its line
        // starts, and swaps it in on undo and redo: no byte is copied.
        bool whole = false;
        std::vector<Pos> starts;
    };
    // The same, as views that stay valid until the next change.
    struct Edit {
        Pos position = 0;
        std::string_view removed;
        std::string_view inserted;
        Pos lineDelta = 0; // how many lines the text gained (fewer than none: lost)
    };

    ListText();

    // The bytes and their lines.
    const std::string& bytes() const { return bytes_; }
    Pos size() const { return static_cast<Pos>(bytes_.size()); }
    Pos lineCount() const { return static_cast<Pos>(starts_.size()); }
    Pos lineStart(Pos line) const { return starts_[static_cast<size_t>(line)]; }
    Pos lineEnd(Pos line) const; // before the line's break
    Pos lineOf(Pos position) const;
    // How many CR LF pairs end at or before the position: a byte position less this count
    // is the position in characters when every line break counts as one.
    Pos crLfBefore(Pos position) const;
    // The byte position of a character offset in which each line break counts one.
    Pos positionOfCharacter(Pos offset) const;

    // The position itself, or the one before the CR when it stands inside a CR LF.
    Pos snapped(Pos position) const;
    Pos nextPosition(Pos position) const;
    Pos previousPosition(Pos position) const;

    // Caret and anchor.
    Pos caret() const { return caret_; }
    Pos anchor() const { return anchor_; }
    bool hasSelection() const { return caret_ != anchor_; }
    Pos selectionStart() const { return std::min(caret_, anchor_); }
    Pos selectionEnd() const { return std::max(caret_, anchor_); }
    void select(Pos anchor, Pos caret);

    // Changes by the program: nothing to undo afterwards. setText puts the caret at the
    // start; append keeps it where it was.
    void setText(std::string_view bytes);
    void append(std::string_view bytes);

    // A change by the user: the bytes [position, position + length) become `inserted`, the
    // caret stands after them without a selection. Returns what changed. Nothing removed and
    // nothing inserted is no change, and no step to undo.
    Edit replace(Pos position, Pos length, std::string_view inserted, Kind kind);
    // The selection becomes `inserted`.
    Edit replaceSelection(std::string_view inserted, Kind kind);
    // Changes between these calls undo and redo as one step (a move of text).
    void beginStep();
    void endStep();
    // Ends a run of typing or erasing, so the next edit starts a step of its own.
    void closeStep() { mergeable_ = false; }

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Undo leaves the caret after the text it gives back, redo after the text it puts in,
    // neither with a selection. Each returns the changes made, in order, and tells `applied`
    // of each right after it is made, while the text is as that change left it.
    using Applied = std::function<void(const Edit&)>;
    std::vector<Edit> undo(const Applied& applied = {});
    std::vector<Edit> redo(const Applied& applied = {});
    void clearUndo();

private:
    struct Step {
        std::vector<Change> changes;
        Kind kind = Kind::Other;
    };

    void apply(Pos position, Pos length, std::string_view inserted);
    Edit replaceWhole(std::string_view inserted);
    Edit swapWhole(Change& change);
    // Records the change about to be made; returns the removed bytes as kept for undo.
    std::string_view record(Pos position, Pos length, std::string_view inserted, Kind kind);
    bool breakEndsAt(Pos position) const;
    void findBreaks(Pos from, Pos to, std::vector<Pos>& out) const;

    std::string bytes_;
    std::vector<Pos> starts_{0}; // the first position of every line
    // The CR LF pairs that end the lines before this line, as crLfBefore last counted them: an
    // edit after the line's start keeps them.
    struct PairsBefore {
        Pos line = 0;
        Pos pairs = 0;
    };
    mutable PairsBefore pairsBefore_;
    bool crLfStarts(Pos line) const;
    Pos anchor_ = 0;
    Pos caret_ = 0;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    int grouping_ = 0;
    bool groupStarted_ = false;
    bool mergeable_ = false;
};

} // namespace core
