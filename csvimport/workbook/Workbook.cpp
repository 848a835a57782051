// SPDX-License-Identifier: GPL-3.0-or-later
#include "csvimport/workbook/Workbook.h"

#include "core/CellTableBuilder.h"
#include "core/Errors.h"
#include "core/Messages.h"
#include "csvimport/rules/Encoding.h"
#include "csvimport/rules/Table.h"
#include "csvimport/rules/WorkbookSniff.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace workbook {

namespace {

// --- Texts -----------------------------------------------------------------------------------

// Whether a text is printable ASCII (and tabs) only: then it is its own Windows-1252 text.
bool isPlainText(std::string_view text)
{
    for (const char c : text)
        if ((c < 0x20 && c != '\t') || c == 0x7F || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A cell's text from UTF-8: every line break (CR LF, LF or CR) one blank, then Windows-1252
// as a UTF-8 file's import converts it.
std::string cellText(std::string_view utf8)
{
    if (isPlainText(utf8))
        return std::string(utf8);
    std::string flat;
    flat.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r') {
            flat.push_back(' ');
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            flat.push_back(' ');
        } else {
            flat.push_back(c);
        }
    }
    // A byte-order mark is dropped only at the start of a file: inside a cell it folds as any
    // other character, so the converter sees it after a first character.
    if (flat.size() >= 3 && flat.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        flat.insert(flat.begin(), 'x');
        csv::Utf8ToCp1252::convertInPlace(flat);
        flat.erase(flat.begin());
        return flat;
    }
    csv::Utf8ToCp1252::convertInPlace(flat);
    return flat;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An .xlsx string with its escapes undone: "_xHHHH_" is the character U+HHHH (how control
// characters such as CR are stored).
std::string unescapeXlsx(std::string text)
{
    if (text.find("_x") == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            int value = 0;
            bool hex = true;
            for (size_t k = 2; k < 6; ++k) {
                const int d = hexDigit(text[i + k]);
                hex = hex && d >= 0;
                value = value * 16 + std::max(d, 0);
            }
            if (hex) {
                appendUtf8(out, static_cast<char32_t>(value));
                i += 6;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// --- Numbers and dates -----------------------------------------------------------------------

constexpr const char* kMonths[] = {"januari",   "februari", "maart",    "april",
                                   "mei",       "juni",     "juli",     "augustus",
                                   "september", "oktober",  "november", "december"};
constexpr const char* kShortMonths[] = {"jan", "feb", "mrt", "apr", "mei", "jun",
                                        "jul", "aug", "sep", "okt", "nov", "dec"};
constexpr const char* kDays[] = {"zondag",    "maandag", "dinsdag", "woensdag",
                                 "donderdag", "vrijdag", "zaterdag"};
constexpr const char* kShortDays[] = {"zo", "ma", "di", "wo", "do", "vr", "za"};

// The format of a built-in number format id as a Dutch spreadsheet program shows it; empty
// for the general format and for the ids not known here.
std::string builtInFormat(int id)
{
    switch (id) {
    case 14:
        return "d-m-yyyy";
    case 15:
        return "d-mmm-yy";
    case 16:
        return "d-mmm";
    case 17:
        return "mmm-yy";
    case 18:
        return "h:mm AM/PM";
    case 19:
        return "h:mm:ss AM/PM";
    case 20:
        return "h:mm";
    case 21:
        return "h:mm:ss";
    case 22:
        return "d-m-yyyy h:mm";
    case 45:
        return "mm:ss";
    case 46:
        return "[h]:mm:ss";
    case 47:
        return "mm:ss.0";
    default:
        return {};
    }
}

// One piece of a date format.
struct DatePart {
    enum Kind { Literal, Year, Month, Day, Hour, Minute, Second, Fraction, AmPm, ShortAmPm } kind;
    int width = 0;        // letters (or fraction digits)
    bool elapsed = false; // [h], [m], [s]: the whole time in that unit
    std::string text;     // a literal
};

// The first section of a number format, cut into date parts; empty when the format shows no
// date or time.
std::vector<DatePart> dateParts(const std::string& code)
{
    std::vector<DatePart> parts;
    bool isDate = false;
    auto literal = [&](std::string_view text) {
        if (!parts.empty() && parts.back().kind == DatePart::Literal)
            parts.back().text += text;
        else
            parts.push_back({DatePart::Literal, 0, false, std::string(text)});
    };
    for (size_t i = 0; i < code.size();) {
        const char c = code[i];
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (c == ';')
            break;
        if (c == '"') {
            const size_t end = code.find('"', i + 1);
            literal(std::string_view(code).substr(
                i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? code.size() : end + 1;
        } else if (c == '\\' && i + 1 < code.size()) {
            literal(std::string_view(code).substr(i + 1, 1));
            i += 2;
        } else if (c == '_' && i + 1 < code.size()) {
            literal(" ");
            i += 2;
        } else if (c == '*' && i + 1 < code.size()) {
            i += 2;
        } else if (c == '[') {
            const size_t end = code.find(']', i);
            const std::string inside =
                code.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? code.size() : end + 1;
            if (!inside.empty() && inside.find_first_not_of(inside[0]) == std::string::npos) {
                const char u = static_cast<char>(inside[0] | 0x20);
                const int w = static_cast<int>(inside.size());
                if (u == 'h')
                    parts.push_back({DatePart::Hour, w, true, {}});
                else if (u == 'm')
                    parts.push_back({DatePart::Minute, w, true, {}});
                else if (u == 's')
                    parts.push_back({DatePart::Second, w, true, {}});
                isDate = isDate || u == 'h' || u == 'm' || u == 's';
            }
        } else if (code.compare(i, 5, "AM/PM") == 0 || code.compare(i, 5, "am/pm") == 0) {
            parts.push_back({DatePart::AmPm, 0, false, {}});
            i += 5;
        } else if (code.compare(i, 3, "A/P") == 0 || code.compare(i, 3, "a/p") == 0) {
            parts.push_back({DatePart::ShortAmPm, 0, false, {}});
            i += 3;
        } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's' ||
                   lower == 'j' || lower == 'u') {
            size_t n = 1;
            while (i + n < code.size() && (code[i + n] | 0x20) == lower)
                ++n;
            const int w = static_cast<int>(n);
            // Dutch codes: j is the year, u the hour.
            DatePart::Kind kind = lower == 'y' || lower == 'j'   ? DatePart::Year
                                  : lower == 'm'                 ? DatePart::Month
                                  : lower == 'd'                 ? DatePart::Day
                                  : lower == 'h' || lower == 'u' ? DatePart::Hour
                                                                 : DatePart::Second;
            parts.push_back({kind, w, false, {}});
            isDate = true;
            i += n;
        } else if (c == '.' && !parts.empty() && parts.back().kind == DatePart::Second &&
                   i + 1 < code.size() && code[i + 1] == '0') {
            size_t n = 0;
            while (i + 1 + n < code.size() && code[i + 1 + n] == '0')
                ++n;
            parts.push_back({DatePart::Fraction, static_cast<int>(n), false, {}});
            i += 1 + n;
        } else if (c == '0' || c == '#' || c == '?' || c == '@') {
            // A digit place: this is a number format after all.
            return {};
        } else {
            literal(std::string_view(code).substr(i, 1));
            ++i;
        }
    }
    if (!isDate)
        return {};
    // An m right after an hour or right before a second is the minutes.
    auto dateIndex = [&](size_t from, int step) -> int {
        for (int k = static_cast<int>(from) + step; k >= 0 && k < static_cast<int>(parts.size());
             k += step)
            if (parts[static_cast<size_t>(k)].kind != DatePart::Literal)
                return k;
        return -1;
    };
    for (size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].kind != DatePart::Month || parts[k].width > 2)
            continue;
        const int before = dateIndex(k, -1);
        const int after = dateIndex(k, 1);
        if ((before >= 0 && parts[static_cast<size_t>(before)].kind == DatePart::Hour) ||
            (after >= 0 && parts[static_cast<size_t>(after)].kind == DatePart::Second))
            parts[k].kind = DatePart::Minute;
    }
    return parts;
}

// The civil date of a day counted from 1970-01-01.
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Appends a number with at least `width` digits (zeros in front), a minus before them.
void appendPadded(std::string& out, long long value, int width)
{
    char digits[24];
    const unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                   : static_cast<unsigned long long>(value);
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, magnitude);
    (void)error;
    const size_t n = static_cast<size_t>(end - digits);
    if (value < 0)
        out.push_back('-');
    if (static_cast<int>(n) < width)
        out.append(static_cast<size_t>(width) - n, '0');
    out.append(digits, n);
}

// Appends the date or time of `serial` under a format's date parts.
void appendDate(std::string& out, double serial, const std::vector<DatePart>& parts, bool date1904)
{
    int fraction = 0;
    for (const DatePart& p : parts)
        if (p.kind == DatePart::Fraction)
            fraction = std::min(p.width, 3);
    long long scale = 1;
    for (int k = 0; k < fraction; ++k)
        scale *= 10;
    // The time, rounded to the unit shown.
    const long long ticks = std::llround(serial * 86400.0 * static_cast<double>(scale));
    long long dayNumber = ticks / (86400 * scale);
    long long inDay = ticks % (86400 * scale);
    const long long seconds = inDay / scale;
    const long long sub = inDay % scale;
    long long y = 1900;
    unsigned m = 1;
    unsigned d = 0;
    long long unixDays = 0;
    if (date1904) {
        unixDays = dayNumber - 24107;
        civilFromDays(unixDays, y, m, d);
    } else if (dayNumber == 60) {
        // The day the 1900 date system counts that never was.
        y = 1900, m = 2, d = 29;
        unixDays = -25509;
    } else if (dayNumber == 0) {
        y = 1900, m = 1, d = 0;
        unixDays = -25568;
    } else {
        unixDays = dayNumber - (dayNumber < 60 ? 25568 : 25569);
        civilFromDays(unixDays, y, m, d);
    }
    const int weekday = static_cast<int>(((unixDays % 7) + 7 + 4) % 7);
    bool twelveHour = false;
    for (const DatePart& p : parts)
        twelveHour = twelveHour || p.kind == DatePart::AmPm || p.kind == DatePart::ShortAmPm;
    const long long hour = seconds / 3600;
    for (const DatePart& p : parts) {
        switch (p.kind) {
        case DatePart::Literal:
            out += p.text;
            break;
        case DatePart::Year:
            if (p.width <= 2)
                appendPadded(out, y % 100, 2);
            else
                appendPadded(out, y, 4);
            break;
        case DatePart::Month:
            if (p.width <= 2)
                appendPadded(out, m, p.width);
            else if (p.width == 3)
                out += kShortMonths[m - 1];
            else if (p.width == 4)
                out += kMonths[m - 1];
            else
                out += kMonths[m - 1][0];
            break;
        case DatePart::Day:
            if (p.width <= 2)
                appendPadded(out, d, p.width);
            else if (p.width == 3)
                out += kShortDays[weekday];
            else
                out += kDays[weekday];
            break;
        case DatePart::Hour:
            if (p.elapsed)
                appendPadded(out, ticks / (3600 * scale), p.width);
            else if (twelveHour)
                appendPadded(out, hour % 12 == 0 ? 12 : hour % 12, std::min(p.width, 2));
            else
                appendPadded(out, hour, std::min(p.width, 2));
            break;
        case DatePart::Minute:
            if (p.elapsed)
                appendPadded(out, ticks / (60 * scale), p.width);
            else
                appendPadded(out, seconds / 60 % 60, std::min(p.width, 2));
            break;
        case DatePart::Second:
            if (p.elapsed)
                appendPadded(out, ticks / scale, p.width);
            else
                appendPadded(out, seconds % 60, std::min(p.width, 2));
            break;
        case DatePart::Fraction:
            out += ',';
            appendPadded(out, sub, fraction);
            break;
        case DatePart::AmPm:
            out += hour < 12 ? "AM" : "PM";
            break;
        case DatePart::ShortAmPm:
            out += hour < 12 ? "A" : "P";
            break;
        }
    }
    (void)dayNumber;
}

std::string formatDate(double serial, const std::vector<DatePart>& parts, bool date1904)
{
    std::string out;
    appendDate(out, serial, parts, date1904);
    return out;
}

std::optional<double> parseNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// --- The zip archive -------------------------------------------------------------------------

// What reading a workbook may spend, and the file it reads for messages.
struct Budget {
    std::string path;
    size_t unpackedLeft; // bytes all parts may still unpack to
    size_t memory;       // the cap as a whole

    // What is left, and taking `n` bytes of it (false when fewer are left). A part may be
    // unpacked on another thread while the strings read from it are charged.
    size_t left() const
    {
        return std::atomic_ref<size_t>(const_cast<size_t&>(unpackedLeft))
            .load(std::memory_order_relaxed);
    }
    bool take(size_t n)
    {
        std::atomic_ref<size_t> counter(unpackedLeft);
        size_t now = counter.load(std::memory_order_relaxed);
        do {
            if (n > now)
                return false;
        } while (!counter.compare_exchange_weak(now, now - n, std::memory_order_relaxed));
        return true;
    }
};

[[noreturn]] void damaged(const Budget& b)
{
    throw core::Error(msg::workbookDamaged(b.path));
}

class Archive {
public:
    Archive(const std::string& path, Budget& budget) : budget_(budget)
    {
        int error = 0;
        zip_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!zip_) {
            if (error == ZIP_ER_OPEN || error == ZIP_ER_READ || error == ZIP_ER_MEMORY)
                throw core::Error(msg::cannotOpenInput(path));
            damaged(budget_);
        }
    }
    ~Archive() { zip_discard(zip_); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool has(const std::string& name) const { return zip_name_locate(zip_, name.c_str(), 0) >= 0; }

    // Feeds the unpacked bytes of part `name` to sink(data, size) piece by piece; sink returns
    // false to stop early. Throws when the part is missing (damaged), encrypted, damaged or
    // unpacks to more than the budget has left.
    template <typename Sink> void read(const std::string& name, Sink&& sink)
    {
        const zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
        if (index < 0)
            damaged(budget_);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
            damaged(budget_);
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw core::Error(msg::workbookEncrypted(budget_.path));
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > budget_.unpackedLeft)
            throw core::Error(msg::workbookTooLarge(budget_.path));
        zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!file) {
            const int error = zip_error_code_zip(zip_get_error(zip_));
            if (error == ZIP_ER_ENCRNOTSUPP || error == ZIP_ER_NOPASSWD)
                throw core::Error(msg::workbookEncrypted(budget_.path));
            damaged(budget_);
        }
        struct Closer {
            zip_file_t* f;
            ~Closer() { zip_fclose(f); }
        } closer{file};
        // A large part (a sheet) is unpacked on a thread of its own while the sink works on
        // the pieces before.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size >= kAheadFrom) {
            std::optional<Unpacker> unpacker;
            try {
                unpacker.emplace(file, budget_);
            } catch (const std::system_error&) {
                // No thread to be had: the part is read here.
            }
            if (unpacker) {
                unpacker->feed(sink);
                return;
            }
        }
        std::unique_ptr<char[]> piece(new char[kPiece]);
        while (true) {
            const size_t n = readPiece(file, piece.get(), budget_);
            if (n == 0)
                break;
            if (!sink(piece.get(), n))
                return;
        }
    }

    // A small part whole (at most `most` bytes), or empty when it is missing.
    std::string small(const std::string& name, size_t most = size_t{1} << 24)
    {
        std::string bytes;
        if (!has(name))
            return bytes;
        read(name, [&](const char* data, size_t n) {
            if (bytes.size() + n > most)
                throw core::Error(msg::workbookTooLarge(budget_.path));
            bytes.append(data, n);
            return true;
        });
        return bytes;
    }

private:
    static constexpr size_t kPiece = size_t{1} << 18;
    static constexpr zip_uint64_t kAheadFrom = zip_uint64_t{1} << 20;

    // The next piece of an open part into `to` (at most kPiece bytes), charged to the
    // budget; 0 at its end.
    static size_t readPiece(zip_file_t* file, char* to, Budget& budget)
    {
        const zip_int64_t got = zip_fread(file, to, kPiece);
        if (got < 0)
            damaged(budget);
        const size_t n = static_cast<size_t>(got);
        if (!budget.take(n))
            throw core::Error(msg::workbookTooLarge(budget.path));
        return n;
    }

    // Unpacks an open part on a thread of its own into a few pieces that feed() hands on in
    // order. The thread is the only one using the archive until feed() ends; a failure there is
    // thrown by feed() after the pieces before it.
    class Unpacker {
    public:
        Unpacker(zip_file_t* file, Budget& budget) : file_(file), budget_(budget)
        {
            for (auto& piece : pieces_)
                piece.bytes.reset(new char[kPiece]);
            thread_ = std::thread([this] { run(); });
        }
        ~Unpacker()
        {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                stop_ = true;
            }
            changed_.notify_all();
            thread_.join();
        }
        Unpacker(const Unpacker&) = delete;
        Unpacker& operator=(const Unpacker&) = delete;

        template <typename Sink> void feed(Sink& sink)
        {
            for (size_t next = 0;; next = (next + 1) % kPieces) {
                Piece& piece = pieces_[next];
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait(lock, [&] { return piece.full || ended_; });
                    if (!piece.full) {
                        if (failure_)
                            std::rethrow_exception(failure_);
                        return;
                    }
                }
                if (!sink(piece.bytes.get(), piece.size))
                    return;
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    piece.full = false;
                }
                changed_.notify_all();
            }
        }

    private:
        void run()
        {
            try {
                for (size_t next = 0;; next = (next + 1) % kPieces) {
                    Piece& piece = pieces_[next];
                    {
                        std::unique_lock<std::mutex> lock(mutex_);
                        changed_.wait(lock, [&] { return !piece.full || stop_; });
                        if (stop_)
                            return;
                    }
                    const size_t n = readPiece(file_, piece.bytes.get(), budget_);
                    if (n == 0)
                        break;
                    {
                        const std::lock_guard<std::mutex> lock(mutex_);
                        piece.size = n;
                        piece.full = true;
                    }
                    changed_.notify_all();
                }
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex_);
                failure_ = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                ended_ = true;
            }
            changed_.notify_all();
        }

        static constexpr size_t kPieces = 4;
        struct Piece {
            std::unique_ptr<char[]> bytes;
            size_t size = 0;
            bool full = false;
        };
        zip_file_t* file_;
        Budget& budget_;
        Piece pieces_[kPieces];
        std::mutex mutex_;
        std::condition_variable changed_;
        bool stop_ = false;
        bool ended_ = false;
        std::exception_ptr failure_;
        std::thread thread_; // last: it starts once everything above is there
    };

    zip_t* zip_ = nullptr;
    Budget& budget_;
};

// --- XML -------------------------------------------------------------------------------------

// A handler's view of one element's attributes: local names (the namespace dropped).
class Attributes {
public:
    explicit Attributes(const XML_Char** atts) : atts_(atts) {}
    const char* get(std::string_view local) const
    {
        for (const XML_Char** a = atts_; *a; a += 2)
            if (localName(*a) == local)
                return a[1];
        return nullptr;
    }
    // A name as expat gives it, "namespace\x01local" or "local": its local part. Local names
    // are short, so they are sought from the end.
    static std::string_view localName(const char* name)
    {
        const size_t n = std::strlen(name);
        size_t from = n;
        while (from > 0 && name[from - 1] != '\x01')
            --from;
        return {name + from, n - from};
    }
    const XML_Char** raw() const { return atts_; }

private:
    const XML_Char** atts_;
};

// Parses the bytes of a part with expat, calling the handler's start(name, attributes),
// end(name) and text(data, size) with local names. A document type declaration (entities)
// counts as damage. The handler's stop() ends the parse early.
template <typename Handler> class XmlParser {
public:
    XmlParser(Handler& handler, const Budget& budget) : handler_(handler), budget_(budget)
    {
        parser_ = XML_ParserCreateNS(nullptr, '\x01');
        if (!parser_)
            throw std::bad_alloc();
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &XmlParser::onStart, &XmlParser::onEnd);
        XML_SetCharacterDataHandler(parser_, &XmlParser::onText);
        XML_SetStartDoctypeDeclHandler(parser_, &XmlParser::onDoctype);
    }
    ~XmlParser() { XML_ParserFree(parser_); }
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // False once the handler stopped the parse.
    bool feed(const char* data, size_t size, bool last)
    {
        if (stopped_)
            return false;
        const XML_Status status =
            XML_Parse(parser_, data, static_cast<int>(size), last ? XML_TRUE : XML_FALSE);
        if (pending_)
            std::rethrow_exception(pending_);
        if (stopped_)
            return false;
        if (status != XML_STATUS_OK || doctype_)
            damaged(budget_);
        return true;
    }
    void stop()
    {
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }

private:
    static void onStart(void* self, const XML_Char* name, const XML_Char** atts)
    {
        auto* p = static_cast<XmlParser*>(self);
        p->guard([&] { p->handler_.start(Attributes::localName(name), Attributes(atts), *p); });
    }
    static void onEnd(void* self, const XML_Char* name)
    {
        auto* p = static_cast<XmlParser*>(self);
        p->guard([&] { p->handler_.end(Attributes::localName(name), *p); });
    }
    static void onText(void* self, const XML_Char* data, int size)
    {
        auto* p = static_cast<XmlParser*>(self);
        p->guard([&] { p->handler_.text(data, static_cast<size_t>(size)); });
    }
    static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        auto* p = static_cast<XmlParser*>(self);
        p->doctype_ = true;
        XML_StopParser(p->parser_, XML_FALSE);
    }
    template <typename F> void guard(F&& f)
    {
        if (pending_ || stopped_ || doctype_)
            return;
        try {
            f();
        } catch (...) {
            pending_ = std::current_exception();
            XML_StopParser(parser_, XML_FALSE);
        }
    }

    Handler& handler_;
    const Budget& budget_;
    XML_Parser parser_ = nullptr;
    std::exception_ptr pending_;
    bool stopped_ = false;
    bool doctype_ = false;
};

// Parses part `name` of the archive with `handler`.
template <typename Handler>
void parsePart(Archive& archive, const std::string& name, Handler& handler, const Budget& budget)
{
    XmlParser<Handler> parser(handler, budget);
    bool going = true;
    archive.read(name, [&](const char* data, size_t n) {
        going = parser.feed(data, n, false);
        return going;
    });
    if (going)
        parser.feed("", 0, true);
}

// A part's path from a relationship's target, relative to the folder of the part that names it.
std::string resolvePart(const std::string& from, const std::string& target)
{
    std::string path;
    if (!target.empty() && target[0] == '/') {
        path = target.substr(1);
    } else {
        const size_t slash = from.rfind('/');
        path = (slash == std::string::npos ? std::string() : from.substr(0, slash + 1)) + target;
    }
    // Folds "a/../b" and "./".
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : "/") + part;
    return joined;
}

// Relationships of a part: id -> (type's last word, target part).
struct Relationship {
    std::string type;
    std::string target;
};

struct RelsHandler {
    std::string from;
    std::map<std::string, Relationship> byId;
    template <typename P> void start(std::string_view name, const Attributes& a, P&)
    {
        if (name != "Relationship")
            return;
        const char* id = a.get("Id");
        const char* type = a.get("Type");
        const char* target = a.get("Target");
        const char* mode = a.get("TargetMode");
        if (!id || !target || (mode && std::string_view(mode) == "External"))
            return;
        std::string t = type ? type : "";
        const size_t slash = t.rfind('/');
        byId[id] = {slash == std::string::npos ? t : t.substr(slash + 1),
                    resolvePart(from, target)};
    }
    template <typename P> void end(std::string_view, P&) {}
    void text(const char*, size_t) {}
};

// --- The cell table --------------------------------------------------------------------------

// Builds the table of one sheet from cells given in order: rows ascending, and in each row
// columns ascending. Rows and cells without text cost nothing until a text follows them.
class SheetTable {
public:
    SheetTable(bool titlesOnTop, int maxRows, size_t memory, const Budget& budget,
               core::Progress* progress)
        : builder_(titlesOnTop ? 0 : 1, std::string(), memory), maxRows_(maxRows), budget_(budget),
          progress_(progress)
    {
    }

    // Whether rows from `row` on are still wanted (a preview reads only the first ones).
    bool wants(long long row) const { return row < maxRows_; }

    // The text of the cell (col, row), counted from 0; an empty text is no cell.
    void add(long long row, long long col, std::string_view text)
    {
        if (text.empty())
            return;
        if (row >= kMaxSheetRows || col >= kMaxSheetColumns)
            throw core::Error(msg::sheetTooLarge(budget_.path));
        if (row < open_ || (row == open_ && col < fields_))
            damaged(budget_);
        if (row > open_) {
            if (open_ >= 0)
                builder_.endRow();
            for (long long r = open_ + 1; r < row; ++r)
                builder_.endRow();
            open_ = row;
            fields_ = 0;
            if (progress_ && (row & 0x3FFF) == 0)
                progress_->checkCancelled();
        }
        for (; fields_ < col; ++fields_)
            builder_.addField({});
        builder_.addField(text);
        ++fields_;
    }

    core::CellTable finish(int minRows) &&
    {
        if (open_ < 0)
            throw core::Error(msg::kFileIsEmpty);
        builder_.endRow();
        return std::move(builder_).finish(1, minRows);
    }

private:
    core::CellTable::Builder builder_;
    long long open_ = -1; // the row being built, or -1 before the first
    long long fields_ = 0;
    int maxRows_;
    const Budget& budget_;
    core::Progress* progress_;
};

// The column of a cell reference ("BC12" -> 54), or -1.
long long columnOf(const char* ref, long long& row)
{
    long long col = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        col = col * 26 + (*p - 'A' + 1);
        if (col > kMaxSheetColumns * 2LL)
            return -1;
    }
    if (p == ref)
        return -1;
    long long r = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > kMaxSheetRows * 2LL)
            return -1;
    }
    if (*p || p == digits || r == 0)
        return -1;
    row = r - 1;
    return col - 1;
}

// --- .xlsx -----------------------------------------------------------------------------------

struct XlsxSheet {
    std::string name;
    std::string part;
};

struct WorkbookHandler {
    std::vector<std::pair<std::string, std::string>> sheets; // name, relationship id
    bool date1904 = false;
    template <typename P> void start(std::string_view name, const Attributes& a, P&)
    {
        if (name == "sheet") {
            const char* n = a.get("name");
            const char* id = a.get("id");
            if (n && id)
                sheets.emplace_back(n, id);
        } else if (name == "workbookPr") {
            const char* v = a.get("date1904");
            date1904 = v && (std::string_view(v) == "1" || std::string_view(v) == "true");
        }
    }
    template <typename P> void end(std::string_view, P&) {}
    void text(const char*, size_t) {}
};

// The shared strings, each a cell text already. They count against the memory budget.
struct SharedStringsHandler {
    std::vector<std::string>& strings;
    Budget& budget;
    std::string current;
    int inString = 0; // inside <si>
    bool inText = false;
    int skip = 0; // inside a phonetic run
    template <typename P> void start(std::string_view name, const Attributes&, P&)
    {
        if (name == "si") {
            inString = 1;
            current.clear();
        } else if (name == "rPh") {
            ++skip;
        } else if (name == "t" && inString && !skip) {
            inText = true;
        }
    }
    template <typename P> void end(std::string_view name, P&)
    {
        if (name == "si") {
            std::string text = cellText(unescapeXlsx(std::move(current)));
            const size_t cost = text.capacity() + sizeof(std::string);
            if (!budget.take(cost))
                throw core::Error(msg::workbookTooLarge(budget.path));
            strings.push_back(std::move(text));
            inString = 0;
        } else if (name == "rPh") {
            --skip;
        } else if (name == "t") {
            inText = false;
        }
    }
    void text(const char* data, size_t n)
    {
        if (inText) {
            if (current.size() + n > budget.left())
                throw core::Error(msg::workbookTooLarge(budget.path));
            current.append(data, n);
        }
    }
};

struct StylesHandler {
    std::map<int, std::string> formats; // custom number formats by id
    std::vector<int> cellFormats;       // number format id of each cell style
    bool inCellXfs = false;
    template <typename P> void start(std::string_view name, const Attributes& a, P&)
    {
        if (name == "numFmt") {
            const char* id = a.get("numFmtId");
            const char* code = a.get("formatCode");
            if (id && code)
                formats[std::atoi(id)] = code;
        } else if (name == "cellXfs") {
            inCellXfs = true;
        } else if (name == "xf" && inCellXfs) {
            const char* id = a.get("numFmtId");
            cellFormats.push_back(id ? std::atoi(id) : 0);
        }
    }
    template <typename P> void end(std::string_view name, P&)
    {
        if (name == "cellXfs")
            inCellXfs = false;
    }
    void text(const char*, size_t) {}
};

// How a style shows a number: as a date (its parts), or in the general format.
struct NumberStyle {
    std::vector<DatePart> date;
};

// The whole number a text of 1 to 15 digits stands for; false for any other text.
bool plainDigits(std::string_view text, long long& number)
{
    if (text.empty() || text.size() > 15)
        return false;
    long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    number = n;
    return true;
}

struct XlsxSheetHandler {
    XlsxSheetHandler(SheetTable& t, const std::vector<std::string>& strings,
                     const std::vector<NumberStyle>& numberStyles, bool in1904, const Budget& b)
        : table(t), shared(strings), styles(numberStyles), date1904(in1904), budget(b)
    {
    }
    SheetTable& table;
    const std::vector<std::string>& shared;
    const std::vector<NumberStyle>& styles;
    bool date1904;
    const Budget& budget;
    struct Merge {
        long long firstCol, firstRow, lastCol, lastRow;
    };
    std::vector<Merge> merges;

    // A cell's type (its t attribute): a number unless it says otherwise.
    enum class Type { Number, Shared, Boolean, Text, Inline };

    long long row = -1;
    long long nextCol = 0;
    long long col = 0;
    Type type = Type::Number;
    int style = 0;
    bool inCell = false;
    bool inValue = false;
    bool inInline = false;
    bool inText = false;
    int skip = 0;
    std::string value;
    std::string inlineText;
    std::string scratch; // a shown text made here; reused from cell to cell
    std::string made;

    static Type typeOf(std::string_view t)
    {
        if (t == "s")
            return Type::Shared;
        if (t == "b")
            return Type::Boolean;
        if (t == "str" || t == "e" || t == "d")
            return Type::Text;
        if (t == "inlineStr")
            return Type::Inline;
        return Type::Number;
    }

    template <typename P> void start(std::string_view name, const Attributes& a, P& parser)
    {
        if (name.size() == 1 && name[0] == 'c') {
            if (row < 0)
                return;
            inCell = true;
            // The first attribute of each local name counts.
            const char* r = nullptr;
            const char* t = nullptr;
            const char* s = nullptr;
            for (const XML_Char** at = a.raw(); *at; at += 2) {
                const std::string_view local = Attributes::localName(*at);
                if (local.size() != 1)
                    continue;
                if (local[0] == 'r' && !r)
                    r = at[1];
                else if (local[0] == 't' && !t)
                    t = at[1];
                else if (local[0] == 's' && !s)
                    s = at[1];
            }
            col = nextCol;
            if (r) {
                long long refRow = row;
                col = columnOf(r, refRow);
                if (col < 0 || refRow != row)
                    damaged(budget);
            }
            if (col >= kMaxSheetColumns)
                throw core::Error(msg::sheetTooLarge(budget.path));
            nextCol = col + 1;
            type = t ? typeOf(t) : Type::Number;
            style = s ? std::atoi(s) : 0;
            value.clear();
            inlineText.clear();
        } else if (name.size() == 1 && name[0] == 'v') {
            if (inCell)
                inValue = true;
        } else if (name == "row") {
            const char* r = a.get("r");
            long long number = row + 2;
            if (r) {
                const auto [end, error] = std::from_chars(r, r + std::strlen(r), number);
                if (error != std::errc() || *end || number < 1)
                    damaged(budget);
            }
            if (number - 1 <= row)
                damaged(budget);
            if (number > kMaxSheetRows)
                throw core::Error(msg::sheetTooLarge(budget.path));
            row = number - 1;
            nextCol = 0;
            if (!table.wants(row))
                parser.stop();
        } else if (inCell && name == "is") {
            inInline = true;
        } else if (inInline && name == "rPh") {
            ++skip;
        } else if (inInline && name == "t" && !skip) {
            inText = true;
        } else if (name == "mergeCell") {
            const char* ref = a.get("ref");
            if (!ref)
                return;
            const std::string text = ref;
            const size_t colon = text.find(':');
            if (colon == std::string::npos)
                return;
            Merge m{};
            m.firstCol = columnOf(text.substr(0, colon).c_str(), m.firstRow);
            m.lastCol = columnOf(text.substr(colon + 1).c_str(), m.lastRow);
            if (m.firstCol < 0 || m.lastCol < 0)
                damaged(budget);
            merges.push_back(m);
        }
    }
    template <typename P> void end(std::string_view name, P&)
    {
        if (name.size() == 1 && name[0] == 'c') {
            if (inCell) {
                inCell = false;
                table.add(row, col, shown());
            }
        } else if (name.size() == 1 && name[0] == 'v') {
            inValue = false;
        } else if (name == "is") {
            inInline = false;
        } else if (name == "rPh") {
            --skip;
        } else if (name == "t") {
            inText = false;
        }
    }
    void text(const char* data, size_t n)
    {
        if (inValue)
            value.append(data, n);
        else if (inText)
            inlineText.append(data, n);
    }

    // The cell text of an .xlsx string, made in `made`.
    std::string_view stringText(const std::string& utf8)
    {
        if (isPlainText(utf8) && utf8.find("_x") == std::string::npos)
            return utf8;
        made = cellText(unescapeXlsx(utf8));
        return made;
    }

    // The cell's text as the spreadsheet program shows it, in Windows-1252. It stays valid
    // until the next cell.
    std::string_view shown()
    {
        if (type == Type::Inline)
            return stringText(inlineText);
        if (value.empty())
            return {};
        if (type == Type::Shared) {
            long long whole = 0;
            if (plainDigits(value, whole)) {
                if (whole >= static_cast<long long>(shared.size()))
                    damaged(budget);
                return shared[static_cast<size_t>(whole)];
            }
            const std::optional<double> index = parseNumber(value);
            if (!index || *index < 0 || *index >= static_cast<double>(shared.size()) ||
                *index != std::floor(*index))
                damaged(budget);
            return shared[static_cast<size_t>(*index)];
        }
        if (type == Type::Boolean)
            return value == "1" || value == "true" ? "WAAR" : "ONWAAR";
        if (type == Type::Text)
            return stringText(value);
        long long whole = 0;
        std::optional<double> number;
        if (plainDigits(value, whole))
            number = static_cast<double>(whole);
        else
            number = parseNumber(value);
        if (!number) {
            made = cellText(value);
            return made;
        }
        if (style > 0 && static_cast<size_t>(style) < styles.size() &&
            !styles[static_cast<size_t>(style)].date.empty() && *number >= 0 && *number < 2958466) {
            scratch.clear();
            appendDate(scratch, *number, styles[static_cast<size_t>(style)].date, date1904);
            if (isPlainText(scratch))
                return scratch;
            made = cellText(scratch);
            return made;
        }
        if (value.size() == 1 && value[0] == '0')
            return "0";
        if (whole > 0 && value[0] != '0')
            return value; // its digits are its general format
        made = generalFormat(*number);
        return made;
    }
};

// --- .ods ------------------------------------------------------------------------------------

// Reads content.xml: the names of all sheets, and the cells of one (when `table` is set).
struct OdsHandler {
    OdsHandler(const Budget& b, int sheet, SheetTable* into) : wanted(sheet), table(into), budget(b)
    {
    }
    std::vector<std::string> names;
    int wanted = -1;
    SheetTable* table = nullptr;
    const Budget& budget;

    int depthInWanted = 0; // inside the wanted table:table (nested tables are skipped)
    int tables = 0;        // table:table elements open
    long long row = 0;     // the next row of the wanted sheet
    long long rowRepeat = 1;
    long long col = 0;
    long long colRepeat = 1;
    bool inCell = false;
    int paragraphs = 0;
    int inParagraph = 0;
    int skip = 0; // inside an annotation
    std::string text8;
    size_t paragraphStart = 0; // where the current paragraph's text starts in text8
    bool softSpace = false;    // text8 ends with a blank that collapsed white space
    std::string valueType, value, dateValue, booleanValue;
    std::vector<std::pair<long long, std::string>> rowCells; // (column, text) of the row
    long long cellsSoFar = 0;

    static long long repeat(const char* v)
    {
        if (!v)
            return 1;
        long long n = 0;
        const auto [end, error] = std::from_chars(v, v + std::strlen(v), n);
        return error == std::errc() && !*end && n >= 1 ? n : 1;
    }

    template <typename P> void start(std::string_view name, const Attributes& a, P& parser)
    {
        if (skip) {
            ++skip;
            return;
        }
        if (name == "table") {
            ++tables;
            if (tables == 1) {
                const char* n = a.get("name");
                names.emplace_back(n ? n : "");
                if (table && static_cast<int>(names.size()) - 1 == wanted)
                    depthInWanted = 1;
            }
            return;
        }
        if (tables != 1 || !depthInWanted)
            return;
        if (name == "table-row") {
            rowRepeat = repeat(a.get("number-rows-repeated"));
            col = 0;
            rowCells.clear();
            if (!table->wants(row))
                parser.stop();
        } else if (name == "table-cell" || name == "covered-table-cell") {
            inCell = true;
            colRepeat = repeat(a.get("number-columns-repeated"));
            paragraphs = 0;
            text8.clear();
            const char* t = a.get("value-type");
            valueType = t ? t : "";
            const char* v = a.get("value");
            value = v ? v : "";
            const char* d = a.get("date-value");
            if (!d)
                d = a.get("time-value");
            dateValue = d ? d : "";
            const char* b = a.get("boolean-value");
            booleanValue = b ? b : "";
        } else if (inCell && name == "annotation") {
            skip = 1;
        } else if (inCell && (name == "p" || name == "h")) {
            // Paragraphs of a cell are lines: joined by a blank.
            if (paragraphs++)
                text8 += ' ';
            ++inParagraph;
            paragraphStart = text8.size();
            softSpace = false;
        } else if (inParagraph && name == "s") {
            const char* c = a.get("c");
            text8.append(static_cast<size_t>(std::min<long long>(repeat(c), 1 << 16)), ' ');
            softSpace = false;
        } else if (inParagraph && name == "tab") {
            text8 += '\t';
            softSpace = false;
        } else if (inParagraph && name == "line-break") {
            text8 += ' ';
            softSpace = false;
        }
    }
    template <typename P> void end(std::string_view name, P&)
    {
        if (skip) {
            --skip;
            return;
        }
        if (name == "table") {
            if (tables == 1)
                depthInWanted = 0;
            --tables;
            return;
        }
        if (tables != 1 || !depthInWanted)
            return;
        if ((name == "p" || name == "h") && inParagraph) {
            endParagraph();
            --inParagraph;
        } else if (name == "table-cell" || name == "covered-table-cell") {
            inCell = false;
            std::string shown = paragraphs ? cellText(text8) : fromValue();
            if (!shown.empty()) {
                if (col + colRepeat > kMaxSheetColumns)
                    throw core::Error(msg::sheetTooLarge(budget.path));
                for (long long k = 0; k < colRepeat; ++k)
                    rowCells.emplace_back(col + k, shown);
                charge(colRepeat);
            }
            col += colRepeat;
        } else if (name == "table-row") {
            if (!rowCells.empty()) {
                if (row + rowRepeat > kMaxSheetRows)
                    throw core::Error(msg::sheetTooLarge(budget.path));
                charge(rowRepeat * static_cast<long long>(rowCells.size()));
                for (long long k = 0; k < rowRepeat && table->wants(row + k); ++k)
                    for (const auto& [c, t] : rowCells)
                        table->add(row + k, c, t);
            }
            row += rowRepeat;
        }
    }
    // Paragraph text: runs of blanks, tabs and line ends are one blank, and none at the start
    // or the end of a paragraph; text:s, text:tab and text:line-break are kept as they are.
    void text(const char* data, size_t n)
    {
        if (skip || !inParagraph)
            return;
        for (size_t i = 0; i < n; ++i) {
            const char c = data[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                if (!softSpace && text8.size() > paragraphStart) {
                    text8 += ' ';
                    softSpace = true;
                }
            } else {
                text8 += c;
                softSpace = false;
            }
        }
    }
    void endParagraph()
    {
        if (softSpace && !text8.empty() && text8.size() > paragraphStart)
            text8.pop_back();
        softSpace = false;
    }

    // Cells repeated into the table count against the memory budget before they are made.
    void charge(long long cells)
    {
        cellsSoFar += cells;
        if (static_cast<double>(cellsSoFar) * 8.0 > static_cast<double>(budget.memory))
            throw core::Error(msg::workbookTooLarge(budget.path));
    }

    // A cell without a paragraph: its value as the general format shows it.
    std::string fromValue() const
    {
        if (valueType == "boolean")
            return booleanValue == "true" ? "WAAR" : "ONWAAR";
        if (valueType == "date" && dateValue.size() >= 10) {
            // yyyy-mm-dd as d-m-yyyy.
            const int y = std::atoi(dateValue.substr(0, 4).c_str());
            const int m = std::atoi(dateValue.substr(5, 2).c_str());
            const int d = std::atoi(dateValue.substr(8, 2).c_str());
            return std::to_string(d) + "-" + std::to_string(m) + "-" + std::to_string(y);
        }
        if (valueType == "float" || valueType == "percentage" || valueType == "currency") {
            if (const std::optional<double> number = parseNumber(value))
                return generalFormat(*number);
        }
        return {};
    }
};

} // namespace

// --- Formats ---------------------------------------------------------------------------------

std::string generalFormat(double value)
{
    if (value == 0 || !std::isfinite(value))
        return "0";
    char buffer[40];
    if (std::fabs(value) < 1e15 && value == std::floor(value)) {
        // A whole number below 10^15 is exact as an integer: its digits as printf gives them.
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        (void)error;
        return std::string(buffer, end);
    }
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    std::string text = buffer;
    for (char& c : text)
        if (c == '.')
            c = ',';
    return text;
}

std::string formatNumber(double value, const std::string& formatCode, bool date1904)
{
    const std::vector<DatePart> parts = dateParts(formatCode);
    if (!parts.empty() && value >= 0 && value < 2958466)
        return formatDate(value, parts, date1904);
    return generalFormat(value);
}

// --- The workbook ----------------------------------------------------------------------------

struct Workbook::Impl {
    Budget budget;
    std::unique_ptr<Archive> archive;
    bool ods = false;
    std::vector<std::string> names;
    // .xlsx
    std::vector<std::string> sheetParts;
    std::vector<std::string> shared;
    std::vector<NumberStyle> styles;
    bool date1904 = false;
    bool sharedRead = false;

    void openXlsx(const std::string& workbookPart)
    {
        WorkbookHandler book;
        parsePart(*archive, workbookPart, book, budget);
        date1904 = book.date1904;
        const size_t slash = workbookPart.rfind('/');
        const std::string relsPart =
            (slash == std::string::npos ? std::string() : workbookPart.substr(0, slash + 1)) +
            "_rels/" + workbookPart.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
        RelsHandler rels{workbookPart, {}};
        if (archive->has(relsPart))
            parsePart(*archive, relsPart, rels, budget);
        for (const auto& [name, id] : book.sheets) {
            const auto found = rels.byId.find(id);
            // Chart sheets and dialog sheets hold no cells.
            if (found == rels.byId.end() || found->second.type != "worksheet")
                continue;
            if (!archive->has(found->second.target))
                damaged(budget);
            names.push_back(name);
            sheetParts.push_back(found->second.target);
        }
        std::string stylesPart, sharedPart;
        for (const auto& [id, rel] : rels.byId) {
            if (rel.type == "styles")
                stylesPart = rel.target;
            else if (rel.type == "sharedStrings")
                sharedPart = rel.target;
        }
        if (!stylesPart.empty() && archive->has(stylesPart)) {
            StylesHandler st;
            parsePart(*archive, stylesPart, st, budget);
            for (int id : st.cellFormats) {
                const auto custom = st.formats.find(id);
                const std::string code =
                    custom != st.formats.end() ? custom->second : builtInFormat(id);
                styles.push_back({code.empty() ? std::vector<DatePart>() : dateParts(code)});
            }
        }
        sharedPartName = sharedPart;
    }
    std::string sharedPartName;

    void readShared()
    {
        if (sharedRead)
            return;
        sharedRead = true;
        if (sharedPartName.empty() || !archive->has(sharedPartName))
            return;
        SharedStringsHandler handler{shared, budget, {}, 0, false, 0};
        parsePart(*archive, sharedPartName, handler, budget);
    }
};

namespace {

// A compound file holds a password-protected .xlsx when it has a stream named
// "EncryptedPackage" (its directory stores names in UTF-16).
bool holdsEncryptedPackage(const std::string& path)
{
    static const std::string kName = [] {
        std::string name;
        for (char c : std::string_view("EncryptedPackage")) {
            name.push_back(c);
            name.push_back('\0');
        }
        return name;
    }();
    std::ifstream file(path, std::ios::binary);
    std::string window;
    std::string piece(size_t{1} << 20, '\0');
    while (file) {
        file.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const size_t got = static_cast<size_t>(file.gcount());
        if (!got)
            break;
        window.append(piece.data(), got);
        if (window.find(kName) != std::string::npos)
            return true;
        window.erase(0, window.size() > kName.size() ? window.size() - kName.size() : 0);
    }
    return false;
}

std::string fileHead(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw core::Error(msg::cannotOpenInput(path));
    char head[8] = {};
    file.read(head, sizeof head);
    return std::string(head, static_cast<size_t>(file.gcount()));
}

} // namespace

Workbook::Workbook(const std::string& path, size_t memoryLimit) : impl_(std::make_unique<Impl>())
{
    const size_t memory = memoryLimit ? memoryLimit : csv::tableMemoryLimit();
    impl_->budget = {path, memory, memory};
    const Container container = sniff(fileHead(path));
    if (container == Container::Ole) {
        if (holdsEncryptedPackage(path))
            throw core::Error(msg::workbookEncrypted(path));
        throw core::Error(msg::notAWorkbook(path));
    }
    if (container != Container::Zip)
        throw core::Error(msg::notAWorkbook(path));
    impl_->archive = std::make_unique<Archive>(path, impl_->budget);
    Archive& archive = *impl_->archive;

    if (archive.has("mimetype")) {
        const std::string type = archive.small("mimetype", 256);
        if (type.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) == 0) {
            impl_->ods = true;
            const std::string manifest = archive.small("META-INF/manifest.xml");
            if (manifest.find("encryption-data") != std::string::npos)
                throw core::Error(msg::workbookEncrypted(path));
            OdsHandler names(impl_->budget, -1, nullptr);
            parsePart(archive, "content.xml", names, impl_->budget);
            impl_->names = std::move(names.names);
        }
    }
    if (!impl_->ods) {
        std::string workbookPart;
        if (archive.has("_rels/.rels")) {
            RelsHandler rels{"", {}};
            parsePart(archive, "_rels/.rels", rels, impl_->budget);
            for (const auto& [id, rel] : rels.byId)
                if (rel.type == "officeDocument")
                    workbookPart = rel.target;
        }
        if (workbookPart.empty() && archive.has("xl/workbook.xml"))
            workbookPart = "xl/workbook.xml";
        if (workbookPart.empty() || !archive.has(workbookPart)) {
            if (archive.has("EncryptionInfo") || archive.has("EncryptedPackage"))
                throw core::Error(msg::workbookEncrypted(path));
            throw core::Error(msg::notAWorkbook(path));
        }
        impl_->openXlsx(workbookPart);
    }
    if (impl_->names.empty())
        throw core::Error(msg::workbookHasNoSheet(path));
}

Workbook::~Workbook() = default;

const std::vector<std::string>& Workbook::sheetNames() const
{
    return impl_->names;
}

int Workbook::findSheet(const std::string& numberOrName) const
{
    const auto& names = impl_->names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == numberOrName)
            return static_cast<int>(i);
    int number = 0;
    const auto [end, error] =
        std::from_chars(numberOrName.data(), numberOrName.data() + numberOrName.size(), number);
    if (error == std::errc() && end == numberOrName.data() + numberOrName.size() && number >= 1 &&
        number <= static_cast<int>(names.size()))
        return number - 1;
    return -1;
}

core::CellTable Workbook::readSheet(int index, bool titlesOnTop, int minRows, int maxRows,
                                    core::Progress* progress)
{
    Impl& d = *impl_;
    if (index < 0 || index >= static_cast<int>(d.names.size()))
        throw core::Error(msg::noSuchSheet(std::to_string(index + 1)));
    try {
        if (d.ods) {
            SheetTable table(titlesOnTop, maxRows, d.budget.memory, d.budget, progress);
            OdsHandler handler(d.budget, index, &table);
            parsePart(*d.archive, "content.xml", handler, d.budget);
            return std::move(table).finish(minRows);
        }
        d.readShared();
        const size_t sharedCost =
            d.budget.memory - std::min(d.budget.memory, d.budget.unpackedLeft);
        SheetTable table(titlesOnTop, maxRows,
                         d.budget.memory - std::min(d.budget.memory, sharedCost), d.budget,
                         progress);
        XlsxSheetHandler handler(table, d.shared, d.styles, d.date1904, d.budget);
        parsePart(*d.archive, d.sheetParts[static_cast<size_t>(index)], handler, d.budget);
        core::CellTable result = std::move(table).finish(minRows);
        // A merged range shows its text in its first cell only.
        const int offset = titlesOnTop ? 0 : 1;
        for (const auto& m : handler.merges) {
            for (long long r = m.firstRow; r <= m.lastRow && r + offset < result.rowCount(); ++r)
                for (long long c = m.firstCol; c <= m.lastCol && c < result.colCount(); ++c)
                    if (r != m.firstRow || c != m.firstCol)
                        result.setCell(static_cast<int>(c), static_cast<int>(r + offset), {});
        }
        return result;
    } catch (const core::CellTable::Builder::TooLarge&) {
        throw core::Error(msg::workbookTooLarge(d.budget.path));
    }
}

} // namespace workbook
