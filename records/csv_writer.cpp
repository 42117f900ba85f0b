/*
 * Formats readings and traffic entries as CSV or text lines, and whole documents as pieces in row
 * order. Fields with free text pass through the quoting and formula guard, while numbers and fixed
 * words are written straight out. Readings have two paths that must agree on columns and order: a
 * general one that appends to a string, and a formatter that writes through a pointer and keeps
 * recent texts for reuse. Documents are cut into row ranges formatted on several threads, so each
 * range makes its own offset cache and formatter.
 */
#include "records/csv_writer.h"

#include "codec/reply_decoder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <set>
#include <thread>

namespace zpv::rec {

namespace {

// The time as a spreadsheet reads a date; the offset beside it keeps the
// instant exact.
const char *const kTimeColumn = "时间 (本地)";
const char *const kOffsetColumn = "UTC 偏移";

// A decimal number as spreadsheets read one: a sign, digits with at most one
// point, an exponent.
bool plainNumber(std::string_view t)
{
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && !point)
            point = true;
        else
            break;
    }
    // A sign or a point alone is no number, so "-" and "+." end here and are guarded as formulas.
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        // An exponent needs a digit of its own: "1e5" passes, "1e" and "1e+" don't.
        if (i == from)
            return false;
    }
    return i == t.size();
}

// What a spreadsheet would take as a formula rather than a value.
bool formulaLike(std::string_view t)
{
    if (t.empty() || std::string_view("=+-@\t\r").find(t[0]) == std::string_view::npos)
        return false;
    // A sign may start a plain value: "-3.5" stays as it is, while "-3+2" stops at the second
    // sign, isn't wholly a number and gets the apostrophe.
    return !plainNumber(t);
}

// A comma, a quote or a line break: the field goes in quotes.
bool needsQuotes(std::string_view t)
{
    // A search for each, not a look at each character for all four: the
    // library's memchr goes through a long note many bytes at a time.
    for (const char c : {',', '"', '\r', '\n'})
        if (t.find(c) != std::string_view::npos)
            return true;
    return false;
}

} // namespace

void appendCsvField(std::string &out, std::string_view text)
{
    // A leading apostrophe makes spreadsheets take the rest as text.
    const bool guarded = formulaLike(text);
    // Quoting and guarding are decided apart, since a field may need both: =A1,B1 becomes
    // "'=A1,B1" with the apostrophe inside the quotes.
    const bool quoted = needsQuotes(text);
    if (!guarded && !quoted) {
        out += text;
        return;
    }
    if (quoted)
        out += '"';
    if (guarded)
        out += '\'';
    for (char c : text) {
        // A quote inside the field is doubled. Any quote in the text has already made the field a
        // quoted one.
        if (c == '"')
            out += '"';
        out += c;
    }
    if (quoted)
        out += '"';
}

std::string csvField(std::string_view text)
{
    std::string out;
    appendCsvField(out, text);
    return out;
}

std::string csvLine(const std::vector<std::string> &fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        out += csvField(fields[i]);
    }
    out += "\r\n";
    return out;
}

int OffsetCache::at(TimeUs t)
{
    constexpr std::int64_t kHourUs = 3600000000LL;
    // Rounds down for times before the epoch too: t = -1 gives 0 - 1 = -1, the hour that ends at
    // 0. An exact multiple such as -kHourUs has no remainder and stays at -1.
    const std::int64_t hour = t / kHourUs - (t % kHourUs < 0);
    if (hour != m_hour) {
        m_hour = hour;
        m_offset = localOffsetMinutes(hour * kHourUs);
        // The offsets at the hour's first and last microsecond are compared. When they differ, the
        // change falls inside the hour, and every time in it is looked up by itself.
        m_changes = localOffsetMinutes(hour * kHourUs + kHourUs - 1) != m_offset;
    }
    return m_changes ? localOffsetMinutes(t) : m_offset;
}

std::string readingsCsvHeader()
{
    std::vector<std::string> fields{kTimeColumn, kOffsetColumn, "站号", "串口", "通信波特率 (bit/s)"};
    // The unit is tested by its first character, so it must be a string, empty for a row without
    // one, and not a null pointer.
    for (const RowLabel &l : kRowLabels)
        fields.push_back(*l.unit ? std::string(l.name) + " (" + l.unit + ")" : std::string(l.name));
    fields.emplace_back("状态");
    return csvLine(fields);
}

namespace {

// n in decimal at p, which has room for 20 characters; returns its end.
char *writeNumber(char *p, std::int64_t n)
{
    char buf[24];
    char *b = buf + sizeof buf;
    const bool negative = n < 0;
    // Negating in unsigned arithmetic keeps the lowest 64-bit value right, whose positive
    // counterpart doesn't fit the signed type.
    std::uint64_t a = negative ? 0 - std::uint64_t(n) : std::uint64_t(n);
    // The digits come lowest first, so they fill the buffer from its end. The body runs once even
    // for 0, which gives "0" rather than nothing.
    do {
        *--b = char('0' + a % 10);
        a /= 10;
    } while (a);
    if (negative)
        *--b = '-';
    const std::size_t len = std::size_t(buf + sizeof buf - b);
    std::memcpy(p, b, len);
    return p + len;
}

void appendNumber(std::string &out, std::int64_t n)
{
    char buf[24];
    out.append(buf, std::size_t(writeNumber(buf, n) - buf));
}

// The port as the window names it ("" when not known).
void appendPort(std::string &out, int port)
{
    // The caller writes the commas, so an unknown port leaves an empty field and the later columns
    // stay in place.
    if (port <= 0)
        return;
    out += "COM";
    appendNumber(out, port);
}

} // namespace

// Formats any row, typed or not, by appending to the string. A change to the columns or their
// order has to be made in readingsCsvHeader() and ReadingsLineFormatter::write() as well.
void appendReadingsCsvLine(std::string &out, const ReadingsTable &table, std::size_t row, int offsetMinutes)
{
    const Reading &r = table.at(row);
    appendSheetTime(out, r.time, offsetMinutes);
    out += ',';
    appendOffsetText(out, offsetMinutes);
    out += ',';
    appendNumber(out, r.station);
    out += ',';
    const LineUsed line = table.line(row);
    appendPort(out, line.port);
    out += ',';
    if (line.baud > 0)
        appendNumber(out, line.baud);
    std::string typed;
    for (int k = 0; k < kRowCount; ++k) {
        out += ',';
        if (r.filled & ReadingsTable::kTypedBit) {
            typed.clear();
            table.appendText(typed, row, k);
            appendCsvField(out, typed);
        } else {
            // The register map's texts hold no character a field quotes.
            table.appendText(out, row, k);
        }
    }
    out += ',';
    out += verdictText(r.verdict);
    out += "\r\n";
}

std::string readingsCsvLine(const ReadingsTable &table, std::size_t row, int offsetMinutes)
{
    std::string out;
    appendReadingsCsvLine(out, table, row, offsetMinutes);
    return out;
}

namespace {

// Division rounded down rather than towards zero: floorDiv(-1, 1000) is -1, floorDiv(-1000, 1000)
// is -1 and floorDiv(1999, 1000) is 1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

void ReadingsLineFormatter::append(std::string &out, const ReadingsTable &table, std::size_t row, int offsetMinutes)
{
    // Typed texts may need quotes or a guard, which write() doesn't do, so these rows take the
    // general path.
    if (table.at(row).filled & ReadingsTable::kTypedBit) {
        appendReadingsCsvLine(out, table, row, offsetMinutes);
        return;
    }
    const std::size_t used = out.size();
    // write() checks no bounds, so a full line's room is made first and the unused rest is cut off
    // after it.
    out.resize(used + kMaxLine);
    char *end = write(&out[used], table, row, offsetMinutes);
    out.resize(std::size_t(end - out.data()));
}

void ReadingsLineFormatter::appendRows(std::string &out, const ReadingsTable &table, std::size_t from,
                                       std::size_t to, OffsetCache &offsets)
{
    // Filled through a pointer, the room grown as it runs out, cut to what was written.
    std::size_t used = out.size();
    // Inside the loop used marks the end of the text, and the string may be longer than that.
    // Whatever lies past it is spare room that the next line overwrites.
    for (std::size_t row = from; row < to; ++row) {
        const int offset = offsets.at(table.time(row));
        if (table.at(row).filled & ReadingsTable::kTypedBit) {
            // The general path appends at the string's end, so the spare room has to go first, or
            // it would be left in the middle of the document.
            out.resize(used);
            appendReadingsCsvLine(out, table, row, offset);
            used = out.size();
            continue;
        }
        // Growing may move the string's storage, so the pointer for write() is taken afresh for
        // each row. Doubling, with room for at least 64 lines, keeps such moves rare.
        if (out.size() < used + kMaxLine)
            out.resize(std::max(2 * out.size(), used + 64 * kMaxLine));
        used = std::size_t(write(&out[used], table, row, offset) - out.data());
    }
    out.resize(used);
}

LineUsed ReadingsLineFormatter::lineOf(const ReadingsTable &table, std::size_t row)
{
    // Rows mostly come in order: the entry used last, or the next one.
    const auto &lines = table.lines;
    // The line entries are keyed by a running row number, in which the table's row 0 has the
    // number table.first.
    const std::uint64_t number = table.first + row;
    const auto covers = [&](std::size_t i) {
        // An entry holds until the next one starts, and the last has no end. With entries starting
        // at 0 and 100, row 99 belongs to the first and row 100 to the second.
        return i < lines.size() && (i == 0 || lines[i].first <= number)
            && (i + 1 == lines.size() || number < lines[i + 1].first);
    };
    if (covers(m_lineAt))
        return lines[m_lineAt].second;
    if (covers(m_lineAt + 1))
        return lines[++m_lineAt].second;
    // For a jump elsewhere: upper_bound gives the first entry that starts after the row, so the
    // one before it is the row's own. Its place is remembered for the rows that follow.
    const auto it = std::upper_bound(lines.begin(), lines.end(), number,
                                     [](std::uint64_t n, const std::pair<std::uint64_t, LineUsed> &e) { return n < e.first; });
    if (it == lines.begin())
        return LineUsed{};
    m_lineAt = std::size_t(it - lines.begin()) - 1;
    return lines[m_lineAt].second;
}

// Writes one untyped row at p and returns the end. The caller must have kMaxLine characters of
// room there. The members hold the texts of the last rows, so one formatter must not be used by
// two threads at once.
char *ReadingsLineFormatter::write(char *p, const ReadingsTable &table, std::size_t row, int offsetMinutes)
{
    const Reading &r = table.at(row);
    // The time: its second's text once a second, then the milliseconds.
    const std::int64_t ms = floorDiv(r.time, 1000);
    const std::int64_t second = floorDiv(ms, 1000);
    // The stamp depends on both the second and the offset, so either one changing rebuilds it. The
    // empty test covers the first call, whatever m_second starts with.
    if (second != m_second || offsetMinutes != m_stampOffset || m_stamp.empty()) {
        m_second = second;
        m_stampOffset = offsetMinutes;
        m_stamp.clear();
        appendSheetTime(m_stamp, second * 1000000, offsetMinutes);
        m_stamp.resize(m_stamp.size() - 3); // its milliseconds, 000
        // The milliseconds of each row go in at this position. The stamp's rest, a comma and the
        // offset text, is copied after them.
        m_stampDot = m_stamp.size();
        m_stamp += ',';
        appendOffsetText(m_stamp, offsetMinutes);
    }
    // Both divisions round down, so this stays within 0..999: a time of -1 µs gives ms -1, second
    // -1 and milli -1 + 1000 = 999, and the three digits below hold it.
    const int milli = int(ms - second * 1000);
    std::memcpy(p, m_stamp.data(), m_stampDot);
    p += m_stampDot;
    *p++ = char('0' + milli / 100);
    *p++ = char('0' + milli / 10 % 10);
    *p++ = char('0' + milli % 10);
    std::memcpy(p, m_stamp.data() + m_stampDot, m_stamp.size() - m_stampDot);
    p += m_stamp.size() - m_stampDot;
    *p++ = ',';
    p = writeNumber(p, r.station);
    const LineUsed line = lineOf(table, row);
    // The port and rate fields are built once and reused until the line changes. Port 3 at 9600
    // gives ",COM3,9600", and with both unknown the two commas remain.
    if (!m_haveLine || line != m_line) {
        m_haveLine = true;
        m_line = line;
        m_lineText.assign(1, ',');
        if (line.port > 0) {
            m_lineText += "COM";
            appendNumber(m_lineText, line.port);
        }
        m_lineText += ',';
        if (line.baud > 0)
            appendNumber(m_lineText, line.baud);
    }
    std::memcpy(p, m_lineText.data(), m_lineText.size());
    p += m_lineText.size();
    for (int k = 0; k < kRowCount; ++k) {
        *p++ = ',';
        // Bit k of filled says whether row k has a value.
        if (!(r.filled >> k & 1u)) {
            *p++ = '0'; // the box's text before any read
            continue;
        }
        const std::uint16_t v = r.registers[std::size_t(k)];
        // Each column keeps the text of its last value, and its bit in m_known says that there is
        // one. Without that bit, a first value equal to whatever m_values starts with would copy a
        // text not yet made.
        if (!(m_known >> k & 1u) || m_values[k] != v) {
            m_known = std::uint16_t(m_known | 1u << k);
            m_values[k] = v;
            // The text is copied by this length, so the length must be renewed together with the
            // text.
            m_lengths[k] = std::uint8_t(zpv::writeRowText(k, v, m_texts[k]));
        }
        std::memcpy(p, m_texts[k], m_lengths[k]);
        p += m_lengths[k];
    }
    *p++ = ',';
    const char *verdict = verdictText(r.verdict);
    const std::size_t n = std::strlen(verdict);
    std::memcpy(p, verdict, n);
    p += n;
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

std::string trafficCsvHeader()
{
    return csvLine({kTimeColumn, kOffsetColumn, "方向", "数据 (十六进制)", "说明", "故障", "速率 (波特)"});
}

// The times writer is optional and may be null. Either way the line ends up appended to out, whose
// earlier content stays.
void appendTrafficCsvLine(std::string &out, const TrafficEntry &e, int offsetMinutes, SheetTimeWriter *times)
{
    // The time, offset, direction, hex digits and mark hold no character a
    // field quotes, and none starts a formula.
    if (times)
        times->append(out, e.time, offsetMinutes);
    else
        appendSheetTime(out, e.time, offsetMinutes);
    out += ',';
    appendOffsetText(out, offsetMinutes);
    out += ',';
    out += directionText(e.direction);
    out += ',';
    e.appendHexText(out);
    out += ',';
    // The note is written in place; the rare one that needs quotes or a guard
    // is taken back out and written again as a field.
    const std::size_t noteAt = out.size();
    e.appendNote(out);
    const std::string_view note(out.data() + noteAt, out.size() - noteAt);
    if (formulaLike(note) || needsQuotes(note)) {
        // The note is a view into out itself, so it is copied before out is cut back and written
        // to again.
        const std::string text(note);
        out.resize(noteAt);
        appendCsvField(out, text);
    }
    out += e.fault ? ",是," : ",否,";
    appendRateText(out, e);
    out += "\r\n";
}

std::string trafficCsvLine(const TrafficEntry &e, int offsetMinutes)
{
    std::string out;
    appendTrafficCsvLine(out, e, offsetMinutes);
    return out;
}

namespace {

// The rows [from, to) of a document, formatted into out.
using MakeRows = std::function<void(std::string &out, std::size_t from, std::size_t to)>;

// Rows 0..count-1 as pieces of kPieceRows rows, the head first. Up to
// kPiecesAhead pieces are made on threads of their own while the writer
// writes the one before: formatting, not the disk, is the slow part.
NextPiece orderedPieces(std::string head, std::size_t count, MakeRows make)
{
    // Futures can't be copied, so they live in a shared state that the returned function holds by
    // pointer. Copies of that function therefore go on with the same document rather than start it
    // anew.
    struct State {
        std::string head;
        std::size_t nextRow = 0;
        std::deque<std::future<std::string>> ahead;
    };
    auto state = std::make_shared<State>();
    state->head = std::move(head);
    // hardware_concurrency() may give 0 when the count isn't known; the clamp makes that one
    // thread.
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kPiecesAhead);
    return [state, count, threads, make = std::move(make)](std::string &out) {
        // Each call tops the queue up before it waits for a piece. nextRow moves on as a range is
        // handed out, so each row falls into exactly one piece, and the last piece may be shorter.
        while (state->ahead.size() < threads && state->nextRow < count) {
            const std::size_t from = state->nextRow, to = std::min(count, from + kPieceRows);
            state->nextRow = to;
            // Several of these run at once, so each has its own copy of make and its own string,
            // and what make captures must only be read.
            state->ahead.push_back(std::async(std::launch::async, [make, from, to] {
                std::string piece;
                make(piece, from, to);
                return piece;
            }));
        }
        // The head goes out with the first piece. It is empty on later calls and adds nothing.
        out += state->head;
        state->head.clear();
        if (!state->ahead.empty()) {
            // Waits for the oldest piece, whichever thread finishes first, and so keeps the rows
            // in order.
            std::string piece = state->ahead.front().get();
            state->ahead.pop_front();
            // An empty buffer takes the piece over without copying its characters.
            if (out.empty())
                out.swap(piece);
            else
                out += piece;
        }
        // True means that another call has more to give. With no rows the first call delivers the
        // head alone and returns false.
        return !state->ahead.empty() || state->nextRow < count;
    };
}

} // namespace

NextPiece readingsCsvPieces(std::shared_ptr<const ReadingsTable> table)
{
    const std::size_t count = table->size();
    // The function captures the shared pointer, so the table lives on until the last piece has
    // been made, even if the caller lets go of it.
    return orderedPieces(std::string(kUtf8Bom) + readingsCsvHeader(), count,
                         [table](std::string &out, std::size_t from, std::size_t to) {
                             // The cache and the formatter change as they are used, so each piece
                             // makes its own rather than share them between threads.
                             OffsetCache offsets;
                             ReadingsLineFormatter().appendRows(out, *table, from, to, offsets);
                         });
}

NextPiece trafficCsvPieces(std::shared_ptr<const std::vector<TrafficEntry>> rows)
{
    const std::size_t count = rows->size();
    return orderedPieces(std::string(kUtf8Bom) + trafficCsvHeader(), count,
                         [rows](std::string &out, std::size_t from, std::size_t to) {
                             OffsetCache offsets;
                             SheetTimeWriter times;
                             for (std::size_t i = from; i < to; ++i) {
                                 const TrafficEntry &e = (*rows)[i];
                                 appendTrafficCsvLine(out, e, offsets.at(e.time), &times);
                             }
                         });
}

NextPiece trafficTextPieces(std::shared_ptr<const std::vector<TrafficEntry>> rows, std::string header)
{
    const std::size_t count = rows->size();
    return orderedPieces(std::move(header), count, [rows](std::string &out, std::size_t from, std::size_t to) {
        OffsetCache offsets;
        SheetTimeWriter times;
        for (std::size_t i = from; i < to; ++i) {
            const TrafficEntry &e = (*rows)[i];
            appendTrafficTextLine(out, e, offsets.at(e.time), &times);
        }
    });
}

std::string wholeDocument(const NextPiece &next)
{
    std::string all, piece;
    for (bool more = true; more;) {
        // A piece is appended to what the buffer holds, so without this the earlier text would
        // come in again.
        piece.clear();
        more = next(piece);
        all += piece;
    }
    return all;
}

std::string readingsCsvDocument(const ReadingsTable &table)
{
    return wholeDocument(readingsCsvPieces(std::make_shared<const ReadingsTable>(table)));
}

std::string trafficCsvDocument(const std::deque<TrafficEntry> &rows)
{
    // The entries are copied into a shared vector, which the pieces read from several threads.
    return wholeDocument(trafficCsvPieces(std::make_shared<const std::vector<TrafficEntry>>(rows.begin(), rows.end())));
}

std::string trafficTextDocument(const std::deque<TrafficEntry> &rows, const std::string &header)
{
    return wholeDocument(
        trafficTextPieces(std::make_shared<const std::vector<TrafficEntry>>(rows.begin(), rows.end()), header));
}

std::string trafficSpanLine(const std::vector<TrafficEntry> &rows, const RateChanges &rates)
{
    // Sets list each station and rate once, in ascending order, whatever the order of the entries.
    std::set<int> stations;
    std::set<std::int32_t> bauds;
    for (const TrafficEntry &e : rows) {
        // The first byte of the data counts as the station. The cast keeps 0xC8 at 200 even where
        // the bytes are signed characters.
        if (e.direction != Direction::Event && !e.bytes.empty())
            stations.insert(std::uint8_t(e.bytes[0]));
        // The rate in force is the last change at or before the entry, which needs the changes
        // sorted by time. With changes at 10 and 20, an entry at 20 takes the second, one at 19
        // the first and one at 5 none.
        const auto it = std::upper_bound(rates.begin(), rates.end(), e.time,
                                         [](TimeUs t, const std::pair<TimeUs, std::int32_t> &r) { return t < r.first; });
        if (it != rates.begin() && std::prev(it)->second > 0)
            bauds.insert(std::prev(it)->second);
    }
    std::string out;
    const auto list = [&out](const auto &values) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it != values.begin())
                out += ", ";
            appendNumber(out, *it);
        }
    };
    if (!stations.empty()) {
        out += "站号 ";
        list(stations);
    }
    if (!bauds.empty()) {
        // The separator is only needed after a station part; rates alone start the text.
        if (!out.empty())
            out += "，";
        list(bauds);
        out += " bit/s";
    }
    return out;
}

} // namespace zpv::rec
