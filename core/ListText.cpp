// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListText.h"

#include <cstring>

namespace core {

// The member initializers leave one line start, 0, so even the empty text has one line.
ListText::ListText() = default;

// --- Lines and positions -----------------------------------------------------------------

ListText::Pos ListText::lineOf(Pos position) const
{
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<Pos>(it - starts_.begin()) - 1;
}

ListText::Pos ListText::lineEnd(Pos line) const
{
    if (line + 1 >= lineCount())
        return size();
    const Pos next = lineStart(line + 1);
    const bool crLf = next >= 2 && bytes_[static_cast<size_t>(next - 1)] == '\n' &&
                      bytes_[static_cast<size_t>(next - 2)] == '\r';
    return next - (crLf ? 2 : 1);
}

bool ListText::crLfStarts(Pos line) const
{
    const auto start = static_cast<size_t>(lineStart(line));
    return line > 0 && start >= 2 && bytes_[start - 1] == '\n' && bytes_[start - 2] == '\r';
}

ListText::Pos ListText::crLfBefore(Pos position) const
{
    // Counted on from the line counted last time, which is near: the caret moves little.
    const Pos last = lineOf(position);
    Pos count = pairsBefore_.pairs;
    // Only one loop runs: forward from the cached line adding the pairs that start lines up to
    // this one, or backward taking off those past it.
    for (Pos line = pairsBefore_.line + 1; line <= last; ++line)
        count += crLfStarts(line);
    for (Pos line = last + 1; line <= pairsBefore_.line; ++line)
        count -= crLfStarts(line);
    pairsBefore_ = {last, count};
    return count;
}

ListText::Pos ListText::positionOfCharacter(Pos offset) const
{
    if (offset <= 0)
        return 0;
    Pos pairs = 0;
    for (Pos line = 1; line < lineCount(); ++line) {
        const size_t start = static_cast<size_t>(lineStart(line));
        const bool crLf = bytes_[start - 1] == '\n' && start >= 2 && bytes_[start - 2] == '\r';
        // Characters before this line's start: its break counts one.
        if (static_cast<Pos>(start) - pairs - crLf > offset)
            break;
        pairs += crLf;
    }
    return snapped(offset + pairs);
}

// The line starts in [from, to], in order: the positions after a line break.
void ListText::findBreaks(Pos from, Pos to, std::vector<Pos>& out) const
{
    if (from > to)
        return;
    // Every break ends with a CR or an LF: both are looked for with memchr, which is much
    // quicker than a look at every byte of a long text.
    const char* base = bytes_.data();
    const char* end = base + to; // the last byte before a start in range is at to - 1
    // A start s follows its break byte at s - 1, so the search begins one byte before from;
    // callers pass from at least 1.
    const char* cr = base + from - 1;
    const char* lf = base + from - 1;
    const auto next = [end](const char* p, char c) {
        const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
        return hit ? static_cast<const char*>(hit) : end;
    };
    cr = next(cr, '\r');
    lf = next(lf, '\n');
    while (cr != end || lf != end) {
        const char* hit = std::min(cr, lf);
        const Pos s = hit - base + 1;
        // For a CR followed by an LF breakEndsAt is false, so a pair gives one start, found at its
        // LF.
        if (breakEndsAt(s))
            out.push_back(s);
        if (hit == cr)
            cr = next(cr + 1, '\r');
        else
            lf = next(lf + 1, '\n');
    }
}

bool ListText::breakEndsAt(Pos position) const
{
    if (position <= 0)
        return false;
    const char before = bytes_[static_cast<size_t>(position - 1)];
    if (before == '\n')
        return true;
    // A CR at the very end counts as a break; the append path in apply drops that start again if
    // an LF is appended.
    return before == '\r' && (position == size() || bytes_[static_cast<size_t>(position)] != '\n');
}

ListText::Pos ListText::snapped(Pos position) const
{
    position = std::clamp<Pos>(position, 0, size());
    // A position between a CR and its LF moves back before the CR: in "a\r\nb", 2 becomes 1.
    if (position > 0 && position < size() && bytes_[static_cast<size_t>(position - 1)] == '\r' &&
        bytes_[static_cast<size_t>(position)] == '\n')
        --position;
    return position;
}

ListText::Pos ListText::nextPosition(Pos position) const
{
    if (position >= size())
        return size();
    const Pos line = lineOf(position);
    // At a line end the step passes the whole break: in "a\r\nb", 1 goes to 3.
    if (position == lineEnd(line) && line + 1 < lineCount())
        return lineStart(line + 1);
    return position + 1;
}

ListText::Pos ListText::previousPosition(Pos position) const
{
    if (position <= 0)
        return 0;
    const Pos line = lineOf(position);
    if (position == lineStart(line) && line > 0)
        return lineEnd(line - 1);
    return position - 1;
}

void ListText::select(Pos anchor, Pos caret)
{
    anchor_ = snapped(anchor);
    caret_ = snapped(caret);
}

// --- Changes -----------------------------------------------------------------------------

void ListText::setText(std::string_view bytes)
{
    pairsBefore_ = {};
    bytes_.clear();
    bytes_.shrink_to_fit();
    starts_.assign(1, 0);
    starts_.shrink_to_fit();
    anchor_ = caret_ = 0;
    // Room for the edits to come, so that the first keystroke in a long text does not move
    // all of it.
    bytes_.reserve(bytes.size() + std::min<size_t>(bytes.size() / 16, size_t(1) << 22));
    // From the empty text at 0, apply takes its append path and finds every line start in one
    // pass. The extra room is a sixteenth, at most 4 MiB: a 1,600,000-byte text gets 100,000 bytes
    // more.
    apply(0, 0, bytes);
    anchor_ = caret_ = 0;
    clearUndo();
}

void ListText::append(std::string_view bytes)
{
    apply(size(), 0, bytes);
    // New bytes may start with an LF after a trailing CR: "a\r" with the caret at 2 plus "\n" puts
    // it back at 1.
    anchor_ = snapped(anchor_);
    caret_ = snapped(caret_);
    clearUndo();
}

// Every change of the bytes comes here. The line starts before the change and after it stay
// (shifted); only the breaks that can end within the changed stretch, or right after it,
// are found anew, since a CR and an LF that come to stand side by side become one break.
void ListText::apply(Pos position, Pos length, std::string_view inserted)
{
    const Pos added = static_cast<Pos>(inserted.size());
    const Pos oldEnd = position + length;
    // A change right at the cached line's start could join the CR before it to an inserted LF, so
    // the cache is kept only for changes after that start.
    if (lineStart(pairsBefore_.line) >= position)
        pairsBefore_ = {};
    const Pos delta = added - length;
    // The caret and the anchor follow the bytes they stood by.
    const auto follow = [&](Pos& p) {
        // With replace(2, 3, "x"), 6 becomes 4, 5 becomes 3 and 3 becomes 2; after a plain
        // insertion a position at its spot stays before the new text.
        if (p > oldEnd || (p == oldEnd && length > 0))
            p += delta;
        else if (p > position)
            p = position;
    };
    follow(anchor_);
    follow(caret_);

    if (length == 0 && position == size()) {
        // Added at the end, as the program adds lines: only new starts can follow.
        bytes_.append(inserted);
        // A start at the old end goes when the appended bytes join its CR to an LF; searching from
        // position + 1 finds only new starts.
        if (position > 0 && starts_.back() == position && !breakEndsAt(position))
            starts_.pop_back();
        findBreaks(position + 1, size(), starts_);
        return;
    }
    bytes_.replace(static_cast<size_t>(position), static_cast<size_t>(length), inserted);

    // Starts in [position, oldEnd + 1] are found anew; the later ones move by the difference.
    const auto first = std::lower_bound(starts_.begin() + 1, starts_.end(), position);
    // Starts at position, inside the removed bytes and right after them can vanish when a CR and
    // an LF come together; starts_[0] is never searched.
    const auto last = std::upper_bound(first, starts_.end(), oldEnd + 1);
    // Shifted first, the later starts lie past the searched range, so none is found twice.
    if (delta != 0)
        for (auto it = last; it != starts_.end(); ++it)
            *it += delta;
    std::vector<Pos> found;
    // For "a\rb" with starts {0, 2}, replace(2, 1, "\n") gives "a\r\n": the search over [2, 3]
    // rejects 2 and finds 3, so the starts become {0, 3}.
    findBreaks(std::max<Pos>(position, 1), std::min(position + added + 1, size()), found);
    const auto firstIndex = first - starts_.begin();
    const auto lastIndex = last - starts_.begin();
    const auto common =
        std::min<std::ptrdiff_t>(lastIndex - firstIndex, static_cast<std::ptrdiff_t>(found.size()));
    std::copy_n(found.begin(), common, starts_.begin() + firstIndex);
    if (static_cast<std::ptrdiff_t>(found.size()) > common)
        starts_.insert(starts_.begin() + firstIndex + common, found.begin() + common, found.end());
    else
        starts_.erase(starts_.begin() + firstIndex + common, starts_.begin() + lastIndex);
}

std::string_view ListText::record(Pos position, Pos length, std::string_view inserted, Kind kind)
{
    redo_.clear();
    const std::string_view removed =
        std::string_view(bytes_).substr(static_cast<size_t>(position), static_cast<size_t>(length));
    // Once a group's step is open, every change joins it, whatever its kind.
    if (grouping_ > 0 && groupStarted_) {
        undo_.back().changes.push_back(
            {position, std::string(removed), std::string(inserted), false, {}});
        // The view points into the step's own copy, so it outlives the change apply makes to
        // bytes_.
        return undo_.back().changes.back().removed;
    }
    if (mergeable_ && grouping_ == 0 && !undo_.empty() && undo_.back().kind == kind &&
        undo_.back().changes.size() == 1) {
        Change& last = undo_.back().changes.front();
        const Pos lastInserted = static_cast<Pos>(last.inserted.size());
        // Typing merges when it continues right after the last typed text: "ab" at 5 and a c at 7
        // make one change inserting "abc".
        if (kind == Kind::Typing && length == 0 && last.position + lastInserted == position) {
            last.inserted.append(inserted);
            return {};
        }
        // Last removed "c" at 7, a Backspace over 6 makes "bc" at 6; the view returned is the new
        // "b".
        if (kind == Kind::Backspace && inserted.empty() && last.inserted.empty() &&
            position + length == last.position) {
            last.removed.insert(0, removed);
            last.position = position;
            return std::string_view(last.removed).substr(0, removed.size());
        }
        // A Delete erases at the same position, so its bytes go behind and the view returned is
        // that tail.
        if (kind == Kind::Delete && inserted.empty() && last.inserted.empty() &&
            position == last.position) {
            last.removed.append(removed);
            return std::string_view(last.removed).substr(last.removed.size() - removed.size());
        }
    }
    Step step;
    step.kind = kind;
    step.changes.push_back({position, std::string(removed), std::string(inserted), false, {}});
    undo_.push_back(std::move(step));
    if (grouping_ > 0)
        groupStarted_ = true;
    return undo_.back().changes.back().removed;
}

ListText::Edit ListText::replace(Pos position, Pos length, std::string_view inserted, Kind kind)
{
    position = std::clamp<Pos>(position, 0, size());
    length = std::clamp<Pos>(length, 0, size() - position);
    // An empty change only moves the caret and records no step.
    if (length == 0 && inserted.empty()) {
        anchor_ = caret_ = snapped(position);
        return {position, {}, {}, 0};
    }
    // Replacing all of a nonempty text outside a group moves the old bytes into the step instead
    // of copying them.
    if (position == 0 && length == size() && length > 0 && kind == Kind::Other && grouping_ == 0)
        return replaceWhole(inserted);
    // record reads the removed bytes from bytes_, so it must come before apply.
    const std::string_view removed = record(position, length, inserted, kind);
    mergeable_ = kind != Kind::Other && grouping_ == 0;
    const Pos lines = lineCount();
    apply(position, length, inserted);
    anchor_ = caret_ = snapped(position + static_cast<Pos>(inserted.size()));
    return {position, removed,
            std::string_view(bytes_).substr(static_cast<size_t>(position), inserted.size()),
            lineCount() - lines};
}

// All of the text replaced, as after select all: the old bytes and their line starts move
// into the undo step as they are.
ListText::Edit ListText::replaceWhole(std::string_view inserted)
{
    pairsBefore_ = {};
    redo_.clear();
    mergeable_ = false;
    const Pos lines = lineCount();
    Change change;
    change.whole = true;
    change.inserted = std::string(inserted);
    // After the move bytes_ and starts_ are set anew, as a moved-from object holds no set value.
    change.removed = std::move(bytes_);
    change.starts = std::move(starts_);
    bytes_ = std::string();
    starts_.assign(1, 0);
    anchor_ = caret_ = 0;
    apply(0, 0, inserted);
    anchor_ = caret_ = size();
    Step step;
    step.changes.push_back(std::move(change));
    undo_.push_back(std::move(step));
    return {0, undo_.back().changes.back().removed, bytes_, lineCount() - lines};
}

ListText::Edit ListText::swapWhole(Change& change)
{
    pairsBefore_ = {};
    const Pos lines = lineCount();
    // Swapping leaves the replaced text in the change, so the same call serves undo and redo, each
    // trading the shown text for the kept one.
    bytes_.swap(change.removed);
    starts_.swap(change.starts);
    anchor_ = caret_ = size();
    return {0, change.removed, bytes_, lineCount() - lines};
}

ListText::Edit ListText::replaceSelection(std::string_view inserted, Kind kind)
{
    return replace(selectionStart(), selectionEnd() - selectionStart(), inserted, kind);
}

void ListText::beginStep()
{
    // Only the outermost beginStep opens a group; nested pairs share its step.
    if (grouping_++ == 0)
        groupStarted_ = false;
    mergeable_ = false;
}

void ListText::endStep()
{
    if (grouping_ > 0)
        --grouping_;
    mergeable_ = false;
}

std::vector<ListText::Edit> ListText::undo(const Applied& applied)
{
    mergeable_ = false;
    if (undo_.empty())
        return {};
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    Step& step = redo_.back();
    std::vector<Edit> edits;
    // Each change was made on the text the earlier ones left, so they are undone last first.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) {
        if (it->whole) {
            edits.push_back(swapWhole(*it));
        } else {
            const Pos lines = lineCount();
            apply(it->position, static_cast<Pos>(it->inserted.size()), it->removed);
            anchor_ = caret_ = snapped(it->position + static_cast<Pos>(it->removed.size()));
            edits.push_back({it->position, it->inserted, it->removed, lineCount() - lines});
        }
        if (applied)
            applied(edits.back());
    }
    return edits;
}

std::vector<ListText::Edit> ListText::redo(const Applied& applied)
{
    mergeable_ = false;
    if (redo_.empty())
        return {};
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    Step& step = undo_.back();
    std::vector<Edit> edits;
    for (Change& change : step.changes) {
        if (change.whole) {
            edits.push_back(swapWhole(change));
        } else {
            const Pos lines = lineCount();
            apply(change.position, static_cast<Pos>(change.removed.size()), change.inserted);
            anchor_ = caret_ = snapped(change.position + static_cast<Pos>(change.inserted.size()));
            edits.push_back(
                {change.position, change.removed, change.inserted, lineCount() - lines});
        }
        if (applied)
            applied(edits.back());
    }
    return edits;
}

void ListText::clearUndo()
{
    // shrink_to_fit frees the steps' memory, which for a whole-text change is a full old text.
    undo_.clear();
    undo_.shrink_to_fit();
    redo_.clear();
    redo_.shrink_to_fit();
    mergeable_ = false;
}

} // namespace core
