#include "records/csv_writer.h"

#include <set>

namespace zpv::rec {

namespace {

// The time as a spreadsheet reads a date; the offset beside it keeps the
// instant exact.
const char *const kTimeColumn = "时间 (本地)";
const char *const kOffsetColumn = "UTC 偏移";

} // namespace

void appendCsvField(std::string &out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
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
    const std::int64_t hour = t / kHourUs - (t % kHourUs < 0);
    if (hour != m_hour) {
        m_hour = hour;
        m_offset = localOffsetMinutes(hour * kHourUs);
        m_changes = localOffsetMinutes(hour * kHourUs + kHourUs - 1) != m_offset;
    }
    return m_changes ? localOffsetMinutes(t) : m_offset;
}

std::string readingsCsvHeader()
{
    std::vector<std::string> fields{kTimeColumn, kOffsetColumn, "站号", "串口", "通信波特率 (bit/s)"};
    for (const RowLabel &l : kRowLabels)
        fields.push_back(*l.unit ? std::string(l.name) + " (" + l.unit + ")" : std::string(l.name));
    fields.emplace_back("状态");
    return csvLine(fields);
}

namespace {

void appendNumber(std::string &out, std::int64_t n)
{
    char buf[24];
    char *p = buf + sizeof buf;
    const bool negative = n < 0;
    std::uint64_t a = negative ? 0 - std::uint64_t(n) : std::uint64_t(n);
    do {
        *--p = char('0' + a % 10);
        a /= 10;
    } while (a);
    if (negative)
        *--p = '-';
    out.append(p, std::size_t(buf + sizeof buf - p));
}

// The port as the window names it ("" when not known).
void appendPort(std::string &out, int port)
{
    if (port <= 0)
        return;
    out += "COM";
    appendNumber(out, port);
}

} // namespace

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

std::string trafficCsvHeader()
{
    return csvLine({kTimeColumn, kOffsetColumn, "方向", "数据 (十六进制)", "说明", "故障"});
}

std::string trafficCsvLine(const TrafficEntry &e, int offsetMinutes)
{
    return csvLine({sheetTime(e.time, offsetMinutes), offsetText(offsetMinutes), directionText(e.direction), e.hexText(), e.note(),
                    e.fault ? "是" : "否"});
}

namespace {

// Rows 0..count-1 made into pieces: first the head, then rows until a piece
// passes kPieceBytes.
NextPiece rowPieces(std::string head, std::size_t count, std::function<void(std::string &, std::size_t, OffsetCache &)> line)
{
    struct State {
        std::string head;
        std::size_t next = 0;
        OffsetCache offsets;
    };
    auto state = std::make_shared<State>();
    state->head = std::move(head);
    return [state, count, line = std::move(line)](std::string &out) {
        out.reserve(kPieceBytes + 4096);
        out += state->head;
        state->head.clear();
        while (state->next < count && out.size() < kPieceBytes)
            line(out, state->next++, state->offsets);
        return state->next < count;
    };
}

} // namespace

NextPiece readingsCsvPieces(std::shared_ptr<const ReadingsTable> table)
{
    const std::size_t count = table->size();
    return rowPieces(std::string(kUtf8Bom) + readingsCsvHeader(), count,
                     [table](std::string &out, std::size_t i, OffsetCache &offsets) {
                         appendReadingsCsvLine(out, *table, i, offsets.at(table->time(i)));
                     });
}

NextPiece trafficCsvPieces(std::shared_ptr<const std::vector<TrafficEntry>> rows)
{
    const std::size_t count = rows->size();
    return rowPieces(std::string(kUtf8Bom) + trafficCsvHeader(), count,
                     [rows](std::string &out, std::size_t i, OffsetCache &offsets) {
                         const TrafficEntry &e = (*rows)[i];
                         out += trafficCsvLine(e, offsets.at(e.time));
                     });
}

NextPiece trafficTextPieces(std::shared_ptr<const std::vector<TrafficEntry>> rows, std::string header)
{
    const std::size_t count = rows->size();
    return rowPieces(std::move(header), count, [rows](std::string &out, std::size_t i, OffsetCache &offsets) {
        const TrafficEntry &e = (*rows)[i];
        out += trafficTextLine(e, offsets.at(e.time));
    });
}

std::string wholeDocument(const NextPiece &next)
{
    std::string all, piece;
    for (bool more = true; more;) {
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
    return wholeDocument(trafficCsvPieces(std::make_shared<const std::vector<TrafficEntry>>(rows.begin(), rows.end())));
}

std::string trafficTextDocument(const std::deque<TrafficEntry> &rows, const std::string &header)
{
    return wholeDocument(
        trafficTextPieces(std::make_shared<const std::vector<TrafficEntry>>(rows.begin(), rows.end()), header));
}

std::string trafficSpanLine(const std::vector<TrafficEntry> &rows)
{
    std::set<int> stations;
    for (const TrafficEntry &e : rows)
        if (e.direction != Direction::Event && !e.bytes.empty())
            stations.insert(std::uint8_t(e.bytes[0]));
    if (stations.empty())
        return {};
    std::string out = "站号 ";
    for (auto it = stations.begin(); it != stations.end(); ++it) {
        if (it != stations.begin())
            out += ", ";
        appendNumber(out, *it);
    }
    return out;
}

} // namespace zpv::rec
