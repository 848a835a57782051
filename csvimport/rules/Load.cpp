// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/rules/Load.h"

#include "core/CellTableBuilder.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "csvimport/rules/Encoding.h"
#include "csvimport/rules/Fields.h"
#include "csvimport/rules/Lines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace csv {

namespace {

// Lines are cut a stretch at a time: the NUL that ends the text is looked for in a stretch
// before its lines are cut, which then find its bytes still in the cache.
constexpr size_t kStretch = 256 * 1024;
// How often the cutting says how far it is and asks whether to stop.
constexpr long long kLinesPerReport = 0x10000;
constexpr size_t kReportBytes = size_t{4} << 20;

// Starts `work` on a thread of its own; false when the system gives no thread.
template <typename Work> bool start(std::thread& thread, Work&& work)
{
    try {
        thread = std::thread(std::forward<Work>(work));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// The end of the whole lines in [from, limit): just after the last line end whose next line's
// start is known (a CR as the last byte may still get its LF). With `last`, limit is the end
// of the text and ends a line too.
size_t wholeLinesEnd(const char* bytes, size_t from, size_t limit, bool last)
{
    if (last)
        return limit;
    for (size_t i = limit; i > from;) {
        --i;
        // Looking backwards, the LF of a CR LF pair comes first.
        if (bytes[i] == '\n' || (bytes[i] == '\r' && i + 1 < limit))
            return i + 1;
    }
    return from;
}

// Cuts stretches of whole lines of the file's bytes into a builder, as buildTable cuts the
// whole file. With a measure, the fields of each line are measured right after it is cut,
// while they are in the cache: widest() holds the widest text of each column of the lines cut.
class StretchCutter {
public:
    StretchCutter(core::CellTable::Builder& builder, char* base, std::optional<char> separator,
                  const core::TextWidths* measure, bool titleFirst)
        : builder_(builder), base_(base), separator_(separator), measure_(measure),
          title_(titleFirst && measure)
    {
        if (measure)
            cellWidth_.emplace(*measure);
    }

    // Cuts the lines of [from, to), which starts a line and ends one or the text, and calls
    // afterLine() after each. False when a NUL in it ends the text: the line it is in ends
    // there, and no line follows.
    template <typename AfterLine> bool cut(size_t from, size_t to, AfterLine&& afterLine)
    {
        char* const first = base_ + from;
        size_t length = to - from;
        const void* nul = std::memchr(first, '\0', length);
        if (nul)
            length = static_cast<size_t>(static_cast<const char*>(nul) - first);
        LineReader lines(std::string_view(first, length));
        std::string_view line;
        const auto add = [this](std::string_view field) {
            builder_.addField(field);
        };
        while (lines.next(line)) {
            char* begin = first + (line.data() - first);
            const size_t fields = builder_.fieldCount();
            cutter_.cut(begin, begin + line.size(), separator_, add);
            if (measure_)
                measureLine(fields);
            builder_.endRow();
            afterLine();
        }
        return !nul;
    }

    bool usedRules() const { return cutter_.usedRules(); }
    // The widest text of each column of the lines cut; columns past its end have none.
    const std::vector<int>& widest() const { return widest_; }

private:
    // Measures the fields of the line just cut, from the builder's field `first` on.
    void measureLine(size_t first)
    {
        const size_t count = builder_.fieldCount() - first;
        if (count > widest_.size()) {
            widest_.resize(count, 0);
            bound_.resize(count, 0);
        }
        if (title_) {
            title_ = false;
            for (size_t c = 0; c < count; ++c) {
                widest_[c] = measure_->width(measure_->title, builder_.field(first + c));
                bound_[c] = cellWidth_->lengthBound(widest_[c]);
            }
            return;
        }
        for (size_t c = 0; c < count; ++c) {
            const std::string_view text = builder_.field(first + c);
            if (text.size() <= bound_[c])
                continue;
            const int w = (*cellWidth_)(text);
            if (w > widest_[c]) {
                widest_[c] = w;
                bound_[c] = cellWidth_->lengthBound(w);
            }
        }
    }

    core::CellTable::Builder& builder_;
    char* base_;
    std::optional<char> separator_;
    FieldCutter cutter_;
    const core::TextWidths* measure_;
    std::optional<core::TextWidths::CellWidth> cellWidth_;
    bool title_; // the next line is the title row, measured in the title font
    std::vector<int> widest_;
    std::vector<size_t> bound_; // texts up to this long are not measured: they are not wider
};

// What the reading thread tells the cutting one.
class Arrivals {
public:
    // `ready` bytes may be cut as they are; `finished`: the whole file is read, and `utf8`
    // says whether it is to be converted (then only the bytes before the first one above
    // 0x7F are ready, since converting leaves those as they are).
    void publish(size_t ready, bool finished, bool utf8)
    {
        {
            const std::lock_guard lock(mutex_);
            ready_ = ready;
            utf8_ = utf8;
            finished_ = finished;
        }
        changed_.notify_all();
    }
    void fail(std::exception_ptr failure)
    {
        {
            const std::lock_guard lock(mutex_);
            failure_ = std::move(failure);
        }
        changed_.notify_all();
    }

    struct State {
        size_t ready = 0;
        bool finished = false;
        bool utf8 = false;
    };
    // The state once more than `have` bytes are ready or nothing more will come; asks
    // `progress` whether to stop while it waits.
    State await(size_t have, const core::Progress& progress)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (failure_)
                std::rethrow_exception(failure_);
            if (ready_ > have || finished_)
                return {ready_, finished_, utf8_};
            changed_.wait_for(lock, std::chrono::milliseconds(50));
            progress.checkCancelled();
        }
    }
    State now()
    {
        const std::lock_guard lock(mutex_);
        if (failure_)
            std::rethrow_exception(failure_);
        return {ready_, finished_, utf8_};
    }

    std::atomic<bool> stop{false}; // the cutting thread gives up: stop reading

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t ready_ = 0;
    bool finished_ = false;
    bool utf8_ = false;
    std::exception_ptr failure_;
};

// Reads the whole file piece by piece and says after each piece how much of it may be cut.
void readAlongside(WholeFileReader& file, Charset charset, size_t piece, Arrivals& arrivals)
{
    try {
        Utf8Detector detector;
        bool deciding = charset == Charset::Automatic;
        bool utf8 = false;
        bool ascii = true;
        size_t asciiEnd = 0;
        size_t read = 0;
        while (!file.done()) {
            if (arrivals.stop.load(std::memory_order_relaxed))
                return;
            const size_t before = read;
            read = file.readPiece(piece);
            const std::string_view fresh(file.data() + before, read - before);
            if (deciding) {
                if (ascii) {
                    const size_t plain = asciiLength(fresh);
                    asciiEnd = before + plain;
                    ascii = plain == fresh.size();
                }
                if (!detector.feed(fresh)) {
                    deciding = false;
                    utf8 = detector.isUtf8();
                }
            }
            if (deciding && file.done()) {
                deciding = false;
                utf8 = detector.isUtf8();
            }
            arrivals.publish(deciding || utf8 ? asciiEnd : read, file.done(), utf8);
        }
    } catch (...) {
        arrivals.fail(std::current_exception());
    }
}

// The rows of the last part of the file, cut by a thread of its own.
struct Tail {
    Tail(core::CellTable::Builder builder, size_t from, size_t to)
        : builder(std::move(builder)), from(from), to(to)
    {
    }
    core::CellTable::Builder builder;
    size_t from;
    size_t to;
    long long lines = 0;
    bool endsText = false; // a NUL in it ended the text
    std::vector<int> widest;
    std::exception_ptr failure;

    void cut(char* base, std::optional<char> separator, const core::TextWidths* measure,
             const std::atomic<bool>& stop)
    {
        try {
            StretchCutter cutter(builder, base, separator, measure, false);
            cutStretches(cutter, base, stop);
            widest = cutter.widest();
        } catch (...) {
            failure = std::current_exception();
        }
    }

private:
    void cutStretches(StretchCutter& cutter, char* base, const std::atomic<bool>& stop)
    {
        for (size_t pos = from; pos < to;) {
            if (stop.load(std::memory_order_relaxed))
                return;
            const size_t limit = std::min(to, pos + kStretch);
            size_t end = wholeLinesEnd(base, pos, limit, limit == to);
            if (end == pos)
                end = to;
            if (!cutter.cut(pos, end, [this] { ++lines; })) {
                endsText = true;
                return;
            }
            pos = end;
        }
    }
};

// Waits for a thread at the end of a scope, however it is left; when the scope is left before
// the thread was waited for, the thread is asked to stop first.
class Joined {
public:
    Joined(std::thread& thread, std::atomic<bool>& stop) : thread_(thread), stop_(stop) {}
    ~Joined()
    {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
    }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;
    // Waits for the thread to end its work.
    void wait()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread& thread_;
    std::atomic<bool>& stop_;
};

// Separator mode, the file read on another thread while this one cuts what has arrived; what
// is left when the reading ends is shared with a third. Empty when the file turned out to be
// UTF-8: it is then read whole, and `charset` says UTF-8; when the rules may have changed bytes
// already cut, the file is read again instead and its character set is looked for again.
std::optional<core::CellTable> cutWhileReading(std::unique_ptr<WholeFileReader>& file,
                                               const std::string& path, OpenFailure failure,
                                               const ImportChoices& choices, int minRows,
                                               core::Progress& progress, const LoadSharing& sharing,
                                               const core::TextWidths* measure,
                                               std::vector<int>& widest, Charset& charset)
{
    char* const base = file->data();
    const size_t size = file->size();
    Arrivals arrivals;
    std::thread reader;
    if (!start(reader, [&] { readAlongside(*file, choices.charset, sharing.piece, arrivals); }))
        return std::nullopt;
    Joined readerJoined(reader, arrivals.stop);

    core::CellTable::Builder builder(choices.titlesOnTop ? 0 : 1, base, size, tableMemoryLimit());
    Arrivals::State state = arrivals.await(0, progress);

    // The separator is chosen from the first two whole lines, or from all there is.
    std::optional<char> separator;
    bool chosen = false;
    for (;;) {
        const bool all = state.finished && !state.utf8;
        const std::string_view whole(base, wholeLinesEnd(base, 0, state.ready, all));
        LineReader firstTwo(whole);
        std::string_view line;
        const bool two = firstTwo.next(line) && firstTwo.next(line);
        if (two || all) {
            separator = separatorFor(textBeforeNul(whole.substr(0, firstTwo.offset())), choices);
            chosen = true;
            break;
        }
        if (state.finished)
            break;
        state = arrivals.await(state.ready, progress);
    }

    StretchCutter head(builder, base, separator, measure, choices.titlesOnTop);
    long long lines = 0;
    const auto afterLine = [&] {
        if (++lines > INT_MAX - 2)
            throw core::Error(msg::kImportTooLarge);
    };
    std::atomic<bool> tailStop{false};
    std::optional<Tail> tail;
    std::thread tailThread;
    Joined tailJoined(tailThread, tailStop);
    size_t pos = 0;
    size_t reportedAt = 0;
    size_t end = state.ready; // this thread cuts up to here: what is ready, or the tail's start
    bool last = state.finished && !state.utf8;
    bool endsText = false;
    while (chosen && !(state.finished && state.utf8)) {
        if (!tail && last && size - pos >= sharing.shareRestFrom) {
            // The rest is shared: a thread of its own cuts the second half.
            // The line after the one the middle of the rest lies in.
            const size_t middle = pos + (size - pos) / 2;
            LineReader rest(std::string_view(base + middle, size - middle));
            std::string_view line;
            rest.next(line);
            const size_t from = middle + rest.offset();
            if (from < size) {
                tail.emplace(builder.tail(from), from, size);
                if (start(tailThread, [&] { tail->cut(base, separator, measure, tailStop); })) {
                    end = from;
                } else {
                    builder.append(std::move(tail->builder));
                    tail.reset();
                }
            }
        }
        const size_t limit = std::min(end, pos + kStretch);
        size_t cut = wholeLinesEnd(base, pos, limit, last && limit == end);
        if (cut == pos)
            cut = wholeLinesEnd(base, pos, end, last);
        if (cut == pos) {
            if (last)
                break;
            state = arrivals.await(state.ready, progress);
            end = state.ready;
            last = state.finished && !state.utf8;
            continue;
        }
        const long long before = lines;
        if (!head.cut(pos, cut, afterLine)) {
            endsText = true;
            break;
        }
        pos = cut;
        if (lines / kLinesPerReport != before / kLinesPerReport ||
            pos - reportedAt >= kReportBytes) {
            reportedAt = pos;
            progress.report(pos, size);
            progress.checkCancelled();
        }
        if (!last && !tail) {
            state = arrivals.now();
            end = state.ready;
            last = state.finished && !state.utf8;
        }
    }

    // The tail's rows follow, unless a NUL before them ended the text.
    if (tail) {
        if (endsText)
            tailStop = true;
        tailJoined.wait();
        if (!endsText) {
            if (tail->failure)
                std::rethrow_exception(tail->failure);
            lines += tail->lines;
            if (lines > INT_MAX - 2)
                throw core::Error(msg::kImportTooLarge);
            builder.append(std::move(tail->builder));
        }
    }
    widest = head.widest();
    if (tail && !endsText) {
        widest.resize(std::max(widest.size(), tail->widest.size()), 0);
        for (size_t c = 0; c < tail->widest.size(); ++c)
            widest[c] = std::max(widest[c], tail->widest[c]);
    }

    // As a whole read would, the reading ends before the table is made: its failures count.
    while (!state.finished)
        state = arrivals.await(size, progress);
    readerJoined.wait();
    if (state.utf8) {
        // Bytes read again are looked at again; otherwise the answer stands.
        if (head.usedRules()) {
            // The name may meanwhile lead to another file, or the file may have changed.
            auto again = std::make_unique<WholeFileReader>(path, failure);
            if (!again->sameFileAs(*file))
                throw core::Error(msg::cannotOpenFile(path));
            file = std::move(again);
        } else {
            charset = Charset::Utf8;
        }
        return std::nullopt;
    }
    if (lines == 0)
        throw core::Error(msg::kFileIsEmpty);
    builder.adopt(file->take());
    return std::move(builder).finish(1, minRows);
}

} // namespace

LoadedTable loadTable(const std::string& path, OpenFailure failure, const ImportChoices& choices,
                      int minRows, core::Progress* progress, const core::TextWidths* measure,
                      const LoadSharing& sharing)
{
    core::NoProgress silent;
    core::Progress& report = progress ? *progress : silent;
    LoadedTable loaded;
    auto file = std::make_unique<WholeFileReader>(path, failure);
    std::optional<core::CellTable> table;
    Charset charset = choices.charset; // Utf8 once the file was found to be UTF-8
    bool measured = false;             // as the lines were cut
    if (!choices.fixedWidth && choices.charset != Charset::Utf8 && file->size() > 0 &&
        file->size() >= sharing.cutWhileReadingFrom) {
        table = cutWhileReading(file, path, failure, choices, minRows, report, sharing, measure,
                                loaded.widest, charset);
        measured = table && measure;
    }
    if (!table) {
        // Read whole (what is not read yet), converted, then cut.
        core::ProgressStep reading(report, 0, 400, 1000);
        for (size_t reported = 0; !file->done();) {
            const size_t read = file->readPiece(sharing.piece);
            if (read - reported >= kReportBytes) {
                reported = read;
                reading.report(read, file->size());
                reading.checkCancelled();
            }
        }
        std::string bytes = toCp1252(file->take(), charset);
        core::ProgressStep cutting(report, 400, 1000, 1000);
        table = buildTable(std::move(bytes), choices, minRows, &cutting);
    }
    loaded.table = std::move(*table);
    if (measured) {
        // Measured as it was cut; columns no line reached hold empty cells only.
        loaded.widest.resize(static_cast<size_t>(loaded.table.colCount()), 0);
        return loaded;
    }
    if (!measure)
        return loaded;

    // The widest texts: on a large table the lower half is measured on a thread of its own.
    const int rows = loaded.table.rowCount();
    std::vector<int>& top = loaded.widest;
    top.assign(static_cast<size_t>(loaded.table.colCount()), 0);
    std::vector<int> bottom = top;
    const int half = rows / 2;
    std::thread other;
    std::atomic<bool> unused{false};
    std::exception_ptr otherFailure; // what ended the other thread, thrown here
    const bool shared = rows > sharing.measureRowsAlone && start(other, [&] {
                            try {
                                measure->widen(loaded.table, half, rows, bottom);
                            } catch (...) {
                                otherFailure = std::current_exception();
                            }
                        });
    Joined otherJoined(other, unused);
    measure->widen(loaded.table, 0, shared ? half : rows, top);
    otherJoined.wait();
    if (otherFailure)
        std::rethrow_exception(otherFailure);
    for (size_t c = 0; c < top.size(); ++c)
        top[c] = std::max(top[c], bottom[c]);
    return loaded;
}

} // namespace csv
