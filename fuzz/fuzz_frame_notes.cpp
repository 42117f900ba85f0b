// The traffic log's decoding notes for any bytes on the line: a run of sent
// requests and received blocks, each row's hex text, note and fault flag,
// through a small cap so rows are dropped as they are in a long run.
//
// The input is a list of rows: one byte of header (bit 0: received, bits
// 1..7: length 0..127) and that many bytes of the row. A received row pairs
// with the oldest request waiting that it answers, as on the line.
#include "codec/frame_fields.h"
#include "records/frame_note.h"
#include "records/traffic_log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "frame notes: %s\n", what);
        std::abort();
    }
}

// Valid UTF-8 all through: the notes go into CSV files and the table.
bool isUtf8(const std::string &s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

std::string hexOf(const std::uint8_t *b, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            out += ' ';
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace zpv::rec;
    TrafficLog log(4);
    std::size_t i = 0;
    TimeUs t = 0;
    while (i < size) {
        const bool received = data[i] & 1;
        const std::size_t len = std::min<std::size_t>(data[i] >> 1, size - i - 1);
        const std::uint8_t *bytes = data + i + 1;
        i += 1 + len;
        t += 1000 + TimeUs(len) * 1000;
        const std::uint64_t number = log.added(); // the first row this adds
        if (received)
            log.addReceived(t, bytes, len);
        else
            log.addSent(t, bytes, len);
        check(log.added() > number, "the row is added");
        // A request or a block may find waiting requests past their time-out
        // or out of the reply matcher's bound: their "无应答" rows come with
        // its own. A block of whole, right frames back to back is a row each;
        // a request is one row.
        std::string spelled;
        std::size_t own = 0;
        bool allKept = true;
        for (std::uint64_t n = number; n < log.added(); ++n) {
            if (n < log.dropped()) {
                allKept = false; // dropped at once by the small cap
                continue;
            }
            const TrafficEntry &e = log.at(std::size_t(n - log.dropped()));
            if (e.direction == Direction::Event) {
                check(e.fault && e.event.rfind(kNoReplyText, 0) == 0, "only no-reply rows come with a row");
                continue;
            }
            check(e.direction == (received ? Direction::Received : Direction::Sent), "a row goes the way its bytes went");
            ++own;
            check(e.length == e.bytes.size(), "the row keeps every byte under the limit");
            check(e.hexText() == hexOf(reinterpret_cast<const std::uint8_t *>(e.bytes.data()), e.bytes.size()),
                  "the hex text spells the bytes");
            spelled += e.bytes;
            const std::string note = e.note();
            check(isUtf8(note), "the note is UTF-8");
            check(note.find_first_of("\r\n\t") == std::string::npos, "the note is one line without tabs");
            if (!received) {
                check(note == requestNote(bytes, len), "a request's note is its own");
                check(e.fault == zpv::checkRequest(bytes, len).fault(), "the fault flag is the request check's");
            }
            const std::string line = trafficTextLine(e, 0);
            check(!line.empty() && line.back() == '\n', "a text line ends with its newline");
        }
        if (allKept) {
            check(received ? own >= 1 : own == 1, "a request is one row, a block one or more");
            check(spelled == std::string(reinterpret_cast<const char *>(bytes), len), "the rows hold the bytes, in order");
        }
        check(log.size() <= log.cap(), "the log keeps to its cap");
    }
    return 0;
}
