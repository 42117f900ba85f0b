// Readings and log rows of any text written as CSV, through the document a
// save makes and through the stream a recording writes to a real file, then
// read back with the tests' own RFC 4180 parser: every field comes back as it
// went in, and every row is whole.
//
// The input: 8 bytes of time, then the row's fields split at byte 0x00 (the
// thirteen readings texts, as typed into the boxes); a second row, if the
// texts run out, repeats them; a third has registers made of the same bytes.
#include "codec/frame_verdict.h"
#include "records/csv_writer.h"
#include "records/time_stamp.h"
#include "support/csv_parse.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "csv round trip: %s\n", what);
        std::abort();
    }
}

char g_dir[] = "/tmp/fuzz_csv_XXXXXX";

void removeFolder()
{
    ::unlink((std::string(g_dir) + "/r.csv").c_str());
    ::rmdir(g_dir);
}

// A folder of the run's own, gone when the run ends.
std::string folder()
{
    static const bool made = [] {
        check(::mkdtemp(g_dir) != nullptr, "a temporary folder");
        std::atexit(removeFolder);
        return true;
    }();
    (void)made;
    return g_dir;
}

std::string readBack(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a spreadsheet should read in the cell: the text, or, when the text
// would start a formula and is no plain number, the text behind an
// apostrophe that makes it text.
bool cellReadsAs(const std::string &cell, std::string_view view)
{
    const std::string text(view);
    static const std::regex number("[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?");
    const bool formula = !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos
        && !std::regex_match(text, number);
    return cell == (formula ? "'" + text : text);
}

// `localTimes`: the whole document writes each row at its local offset; the
// stream below is given offset 0.
void checkTable(const std::string &doc, const zpv::rec::ReadingsRecord &record, bool localTimes)
{
    using namespace zpv::rec;
    constexpr std::size_t kColumns = 5 + kRowCount + 1; // time, offset, station, port, rate, the rows, status
    check(doc.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0, "the mark comes first");
    zpvtest::Table t;
    check(zpvtest::parseCsv(doc.substr(kUtf8Bom.size()), &t), "the document is RFC 4180");
    check(t.size() == record.size() + 1, "a header and every row");
    check(t[0].size() == kColumns, "time, offset, thirteen rows and status in the header");
    for (std::size_t r = 0; r < record.size(); ++r) {
        const std::vector<std::string> &row = t[r + 1];
        const TimeUs time = record.table().time(r);
        const int offset = localTimes ? localOffsetMinutes(time) : 0;
        check(row.size() == kColumns, "every field of a row");
        check(row[0] == sheetTime(time, offset), "the time as written");
        check(row[1] == offsetText(offset), "the offset beside it");
        check(row[2] == std::to_string(record.table().station(r)), "the station");
        check(row[3] == "COM" + std::to_string(record.table().line(r).port), "the port");
        check(row[4] == std::to_string(record.table().line(r).baud), "the rate");
        for (int k = 0; k < kRowCount; ++k)
            check(cellReadsAs(row[std::size_t(k) + 5], record.table().text(r, k)), "each text as it went in, never a formula");
        check(row[kColumns - 1] == zpv::verdictText(record.table().verdict(r)), "the frame's verdict");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zpv::rec;
    if (size < 8)
        return 0;
    std::int64_t t = 0;
    std::memcpy(&t, data, 8);
    t %= 253402300799000000LL; // years 0001..9999 either way of 1970
    const std::string rest(reinterpret_cast<const char *>(data + 8), size - 8);
    TypedTexts texts;
    std::size_t from = 0;
    for (int k = 0; k < kRowCount; ++k) {
        const std::size_t end = std::min(rest.find('\0', from), rest.size());
        texts[std::size_t(k)] = from < rest.size() ? rest.substr(from, end - from) : std::string();
        from = end < rest.size() ? end + 1 : rest.size();
    }
    const auto verdict = zpv::Verdict(data[0] % 4);
    RegisterArray registers{};
    for (std::size_t k = 0; k < registers.size() && 2 * k + 1 < rest.size(); ++k)
        registers[k] = std::uint16_t(std::uint8_t(rest[2 * k]) << 8 | std::uint8_t(rest[2 * k + 1]));
    ReadingsRecord record;
    record.add(t, 0, registers, verdict, data[1], LineUsed{1 + data[2] % 25, 9600}, &texts);
    std::reverse(texts.begin(), texts.end());
    record.add(t + 50000, 0, registers, zpv::Verdict::Good, 1, LineUsed{2, 19200}, &texts);
    record.add(t + 100000, data[3], registers, zpv::Verdict::Good, 255, LineUsed{2, 19200});

    checkTable(readingsCsvDocument(record.table()), record, true);

    // The stream, to a real file, as a recording writes it.
    const std::string path = folder() + "/r.csv";
    {
        CsvStream stream;
        check(stream.open(path, readingsCsvHeader()), "the stream opens");
        for (std::size_t r = 0; r < record.size(); ++r)
            check(stream.append(readingsCsvLine(record.table(), r, 0)), "each row is written");
        check(stream.rowsWritten() == record.size(), "every row counted");
    }
    checkTable(readBack(path), record, false);

    // A log row's fields, the note included, come back whole too.
    TrafficLog log;
    log.addSent(t, data + 8, size - 8);
    zpvtest::Table lt;
    check(zpvtest::parseCsv(trafficCsvDocument(log.rows()).substr(kUtf8Bom.size()), &lt), "the log is RFC 4180");
    check(lt.size() == 2 && lt[1].size() == 6, "a header and the row, six fields");
    check(lt[1][3] == log.at(0).hexText() && lt[1][4] == log.at(0).note(), "hex and note as they went in");
    return 0;
}
