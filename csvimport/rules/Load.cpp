// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/rules/Load.h"

#include "core/CellTableBuilder.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "csvimport/rules/Cutter.h"
#include "csvimport/rules/Encoding.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <variant>

namespace csv {

namespace {

// How often the cutting says how far it is and asks whether to stop.
constexpr long long kLinesPerReport = 0x10000;
constexpr size_t kReportBytes = size_t{4} << 20;
// The cutting thread takes this much at a time from what has arrived.
constexpr size_t kStretch = 256 * 1024;

// Starts `work` on a thread of its own; false when the system gives no thread. The thread is
// asked to stop and waited for when `thread` goes.
template <typename Work> bool start(std::jthread& thread, Work&& work)
{
    try {
        thread = std::jthread(std::forward<Work>(work));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// The rows of a stretch of whole lines, cut by the import's cutter into a builder. With a
// measure, the fields of each line are measured right after it is cut, while they are in the
// cache: widest() holds the widest text of each column of the lines cut.
class TableRows {
public:
    TableRows(core::CellTable::Builder& builder, const core::TextWidths* measure, bool titleFirst)
        : builder_(builder), measure_(measure), title_(titleFirst && measure),
          rowStart_(builder.fieldCount())
    {
        if (measure)
            cellWidth_.emplace(*measure);
    }

    // Cuts the lines of [begin, end) (see Cutter::cut) into rows.
    Cutter::Cut cut(Cutter& cutter, char* begin, char* end, std::stop_token stop = {})
    {
        const auto field = [this](std::string_view text) {
            builder_.addField(text);
        };
        return cutter.cut(
            begin, end, field, [this](std::string_view) { endRow(); }, stop);
    }

    long long lines() const { return lines_; }
    // The widest text of each column of the lines cut; columns past its end have none.
    const std::vector<int>& widest() const { return widest_; }

private:
    void endRow()
    {
        if (measure_)
            measureLine();
        builder_.endRow();
        rowStart_ = builder_.fieldCount();
        if (++lines_ > INT_MAX - 2)
            throw core::Error(msg::kImportTooLarge);
    }

    // Measures the fields of the line just cut.
    void measureLine()
    {
        const size_t first = rowStart_;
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
    const core::TextWidths* measure_;
    std::optional<core::TextWidths::CellWidth> cellWidth_;
    bool title_;      // the next line is the title row, measured in the title font
    size_t rowStart_; // the builder's first field of the line being cut
    long long lines_ = 0;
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

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t ready_ = 0;
    bool finished_ = false;
    bool utf8_ = false;
    std::exception_ptr failure_;
};

// Reads the whole file piece by piece and says after each piece how much of it may be cut;
// gives up when asked to stop.
void readAlongside(WholeFileReader& file, Charset charset, size_t piece, Arrivals& arrivals,
                   std::stop_token stop)
{
    try {
        Utf8Detector detector;
        bool deciding = charset == Charset::Automatic;
        bool utf8 = false;
        bool ascii = true;
        size_t asciiEnd = 0;
        size_t read = 0;
        while (!file.done()) {
            if (stop.stop_requested())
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

// The rows of the last part of the file, cut by a thread of its own with a cutter of its own.
struct Tail {
    Tail(core::CellTable::Builder builder, const Cutter& cutter, size_t from, size_t to)
        : builder(std::move(builder)), cutter(cutter), from(from), to(to)
    {
    }
    core::CellTable::Builder builder;
    Cutter cutter;
    size_t from;
    size_t to;
    long long lines = 0;
    bool endsText = false; // a NUL in it ended the text
    std::vector<int> widest;
    std::exception_ptr failure;

    void cut(char* base, const core::TextWidths* measure, std::stop_token stop)
    {
        try {
            TableRows rows(builder, measure, false);
            endsText = rows.cut(cutter, base + from, base + to, stop) == Cutter::Cut::TextEnded;
            lines = rows.lines();
            widest = rows.widest();
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

// The widest of two measures, column by column, into `into`.
void widen(std::vector<int>& into, const std::vector<int>& other)
{
    into.resize(std::max(into.size(), other.size()), 0);
    for (size_t c = 0; c < other.size(); ++c)
        into[c] = std::max(into[c], other[c]);
}

// Separator mode: cuts a file on this thread while another reads it, and shares what is left
// to cut when the reading ends with a third. The file turns out to be UTF-8 only once it is
// read far enough; then the rows cut so far are dropped, and the result says how to go on.
class CutWhileReading {
public:
    // The file is UTF-8 and read whole, its bytes as they were: convert it and cut it.
    struct ConvertAsUtf8 {};
    // Read the file again and look for its character set again: the cutting may have changed
    // bytes of a file that turned out to be UTF-8, or no thread could be started.
    struct ReadAgain {};
    using Result = std::variant<core::CellTable, ConvertAsUtf8, ReadAgain>;

    CutWhileReading(WholeFileReader& file, const ImportChoices& choices, core::Progress& progress,
                    const LoadSharing& sharing, const core::TextWidths* measure)
        : file_(file), choices_(choices), progress_(progress), sharing_(sharing), measure_(measure),
          base_(file.data()), size_(file.size()),
          builder_(choices.titlesOnTop ? 0 : 1, base_, size_, tableMemoryLimit()), cutter_(choices),
          rows_(builder_, measure, choices.titlesOnTop)
    {
    }

    Result run(int minRows);
    // The widest text of each column, once run() gave a table.
    std::vector<int> widest() const { return widest_; }

private:
    // Waits until the separator can be chosen, and chooses it; false when the file turned out
    // to be UTF-8 before.
    bool chooseSeparator();
    // Cuts what arrives up to the end of the file (or up to the tail, once the rest is shared).
    void cutArrivals();
    // Starts the tail on the second half of what is left from `pos`; the head then ends at its
    // start.
    void shareRest(size_t pos);
    // Waits for the tail and takes its rows, unless the text ended before them.
    void joinTail();
    bool lastBytes() const { return state_.finished && !state_.utf8; }

    WholeFileReader& file_;
    const ImportChoices& choices_;
    core::Progress& progress_;
    const LoadSharing& sharing_;
    const core::TextWidths* measure_;
    char* const base_;
    const size_t size_;
    core::CellTable::Builder builder_;
    Cutter cutter_;
    TableRows rows_;
    std::vector<int> widest_;
    Arrivals arrivals_;
    Arrivals::State state_;
    size_t end_ = 0;        // this thread cuts up to here: what is ready, or the tail's start
    bool endsText_ = false; // a NUL ended the text before the end of the file
    std::optional<Tail> tail_;
    // Last, so that they are asked to stop and waited for before anything they use goes.
    std::jthread reader_;
    std::jthread tailThread_;
};

CutWhileReading::Result CutWhileReading::run(int minRows)
{
    if (!start(reader_, [this](std::stop_token stop) {
            readAlongside(file_, choices_.charset, sharing_.piece, arrivals_, stop);
        }))
        return ReadAgain{};
    state_ = arrivals_.await(0, progress_);
    if (chooseSeparator())
        cutArrivals();
    if (tail_)
        joinTail();

    // As a whole read would, the reading ends before the table is made: its failures count.
    while (!state_.finished)
        state_ = arrivals_.await(size_, progress_);
    reader_.join();
    if (state_.utf8) {
        if (cutter_.usedRules())
            return ReadAgain{};
        return ConvertAsUtf8{};
    }
    if (isEmptyFile(std::string_view(base_, size_)))
        throw core::Error(msg::kFileIsEmpty);
    widest_ = rows_.widest();
    if (tail_ && !endsText_)
        widen(widest_, tail_->widest);
    builder_.adopt(file_.take());
    return std::move(builder_).finish(1, minRows);
}

bool CutWhileReading::chooseSeparator()
{
    // Chosen from the first two whole lines, or from all there is.
    for (;;) {
        if (state_.finished && state_.utf8)
            return false;
        if (const auto head = firstTwoLines(std::string_view(base_, state_.ready), lastBytes())) {
            cutter_.chooseSeparator(*head);
            return true;
        }
        state_ = arrivals_.await(state_.ready, progress_);
    }
}

void CutWhileReading::cutArrivals()
{
    size_t pos = 0;
    size_t reportedAt = 0;
    end_ = state_.ready;
    bool last = lastBytes();
    while (!(state_.finished && state_.utf8)) {
        if (!tail_ && last && size_ - pos >= sharing_.shareRestFrom)
            shareRest(pos);
        const size_t limit = std::min(end_, pos + kStretch);
        size_t cut = cutter_.wholeLinesEnd(base_, pos, limit, last && limit == end_);
        if (cut == pos)
            cut = cutter_.wholeLinesEnd(base_, pos, end_, last);
        if (cut == pos) {
            if (last)
                return;
            state_ = arrivals_.await(state_.ready, progress_);
            end_ = state_.ready;
            last = lastBytes();
            continue;
        }
        const long long before = rows_.lines();
        if (rows_.cut(cutter_, base_ + pos, base_ + cut) == Cutter::Cut::TextEnded) {
            endsText_ = true;
            return;
        }
        pos = cut;
        if (rows_.lines() / kLinesPerReport != before / kLinesPerReport ||
            pos - reportedAt >= kReportBytes) {
            reportedAt = pos;
            progress_.report(pos, size_);
            progress_.checkCancelled();
        }
        if (!last && !tail_) {
            state_ = arrivals_.now();
            end_ = state_.ready;
            last = lastBytes();
        }
    }
}

void CutWhileReading::shareRest(size_t pos)
{
    // The tail starts at the line after the one the middle of the rest lies in.
    const size_t middle = pos + (size_ - pos) / 2;
    LineReader rest(std::string_view(base_ + middle, size_ - middle));
    std::string_view line;
    rest.next(line);
    const size_t from = middle + rest.offset();
    if (from >= size_)
        return;
    tail_.emplace(builder_.tail(from), cutter_, from, size_);
    if (start(tailThread_,
              [this](std::stop_token stop) { tail_->cut(base_, measure_, std::move(stop)); })) {
        end_ = from;
    } else {
        builder_.append(std::move(tail_->builder));
        tail_.reset();
    }
}

void CutWhileReading::joinTail()
{
    // The tail's rows follow, unless a NUL before them ended the text.
    if (endsText_)
        tailThread_.request_stop();
    tailThread_.join();
    if (endsText_)
        return;
    if (tail_->failure)
        std::rethrow_exception(tail_->failure);
    if (rows_.lines() + tail_->lines > INT_MAX - 2)
        throw core::Error(msg::kImportTooLarge);
    builder_.append(std::move(tail_->builder));
}

} // namespace

std::vector<int> widestTexts(const core::CellTable& table, const core::TextWidths& measure,
                             int rowsAlone)
{
    const int rows = table.rowCount();
    std::vector<int> top(static_cast<size_t>(table.colCount()), 0);
    std::vector<int> bottom = top;
    const int half = rows / 2;
    std::jthread other;
    std::exception_ptr otherFailure; // what ended the other thread, thrown here
    const bool shared = rows > rowsAlone && start(other, [&] {
                            try {
                                measure.widen(table, half, rows, bottom);
                            } catch (...) {
                                otherFailure = std::current_exception();
                            }
                        });
    measure.widen(table, 0, shared ? half : rows, top);
    if (shared)
        other.join();
    if (otherFailure)
        std::rethrow_exception(otherFailure);
    for (size_t c = 0; c < top.size(); ++c)
        top[c] = std::max(top[c], bottom[c]);
    return top;
}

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
        CutWhileReading cutting(*file, choices, report, sharing, measure);
        CutWhileReading::Result result = cutting.run(minRows);
        if (auto* cut = std::get_if<core::CellTable>(&result)) {
            table = std::move(*cut);
            loaded.widest = cutting.widest();
            measured = measure != nullptr;
        } else if (std::holds_alternative<CutWhileReading::ConvertAsUtf8>(result)) {
            charset = Charset::Utf8;
        } else {
            // The name may meanwhile lead to another file, or the file may have changed.
            auto again = std::make_unique<WholeFileReader>(path, failure);
            if (!again->sameFileAs(*file))
                throw core::Error(msg::cannotOpenFile(path));
            file = std::move(again);
        }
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

    loaded.widest = widestTexts(loaded.table, *measure, sharing.measureRowsAlone);
    return loaded;
}

} // namespace csv
