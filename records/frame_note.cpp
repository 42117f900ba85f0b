/*
 * Builds the one-line Chinese note that decodes a request or a reply. checkRequest and checkReply
 * take the frame apart; the note then grows through small writers, each of which puts its text at
 * p and returns the new end, so the calls must chain through p. One append then adds the finished
 * buffer to the caller's string, after whatever that already holds.
 */
#include "records/frame_note.h"

#include "codec/function_codes.h"

#include <cstdio>
#include <cstring>

namespace zpv::rec {

namespace {

// A note is put together in a buffer on the stack and appended once. The
// longest one, an exception reply with every fault and the widest numbers,
// takes under 300 bytes.
constexpr std::size_t kMaxNote = 512;

// The exception bit is masked off first, so a code with it set gets the same name as the code
// without it.
const char *functionName(std::uint8_t function)
{
    switch (function & ~kExceptionBit) {
    case kReadHolding: return "读寄存器";
    case kReadInput: return "读输入寄存器";
    case kWriteSingle: return "写寄存器";
    default: return "其他功能";
    }
}

// For string literals: N counts the closing zero, which is left out. The writers do not check for
// room, so a longer note has to stay within kMaxNote.
template <std::size_t N> char *put(char *p, const char (&text)[N])
{
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

char *put(char *p, std::string_view text)
{
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

char *putNumber(char *p, std::uint64_t n)
{
    // Twenty digits hold the largest 64-bit value, 18446744073709551615. The digits are filled in
    // from the end, and the do loop runs once even for 0, which gives "0".
    char buf[20];
    char *b = buf + sizeof buf;
    do {
        *--b = char('0' + n % 10);
        n /= 10;
    } while (n);
    return put(p, std::string_view(b, std::size_t(buf + sizeof buf - b)));
}

// `digits` uppercase hex digits, zeros in front.
char *putHex(char *p, unsigned v, int digits)
{
    // Filled from the right, so 0x2A in four digits becomes "002A"; bits above the digits asked
    // for are dropped.
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = kDigits[v & 0xF];
        v >>= 4;
    }
    return p + digits;
}

char *putCrc(char *p, const FrameCheck &c) { return c.crcRight ? put(p, " · CRC 正确") : put(p, " · CRC 错误"); }

// Microseconds (>= 0) as milliseconds to one decimal, as printf's "%.1f"
// rounds them: exactly halfway (…50 us) the double's binary fraction decides,
// and so it does for times past 2^50 us (35 years), so printf writes those.
char *putMilliseconds(char *p, std::int64_t us)
{
    if (us % 100 == 50 || us >= std::int64_t(1) << 50) {
        char buf[48];
        const int n = std::snprintf(buf, sizeof buf, "%.1f", double(us) / 1000.0);
        return put(p, std::string_view(buf, std::size_t(n)));
    }
    // Adding 50 rounds to the nearest tenth: 1260 us gives 1310 / 100 = 13 tenths, written "1.3",
    // while 1249 us gives 12, written "1.2".
    const std::uint64_t tenths = std::uint64_t(us + 50) / 100;
    p = putNumber(p, tenths / 10);
    *p++ = '.';
    *p++ = char('0' + tenths % 10);
    return p;
}

void append(std::string &out, const char *from, const char *to) { out.append(from, std::size_t(to - from)); }

} // namespace

// The views point at string literals, so they stay valid after the call. Codes without a case,
// such as 0x07 and 0x09, get the default text.
std::string_view exceptionMeaning(std::uint8_t code)
{
    switch (code) {
    case 0x01: return "非法功能";
    case 0x02: return "非法数据地址";
    case 0x03: return "非法数据值";
    case 0x04: return "从站设备故障";
    case 0x05: return "确认";
    case 0x06: return "从站设备忙";
    case 0x08: return "存储奇偶性差错";
    case 0x0A: return "网关路径不可用";
    case 0x0B: return "网关目标设备无响应";
    default: return "未知异常";
    }
}

void appendRequestNote(std::string &out, const std::uint8_t *bytes, std::size_t len)
{
    const FrameCheck c = checkRequest(bytes, len);
    if (c.tooShort) {
        out += "帧过短";
        return;
    }
    char buf[kMaxNote];
    char *p = put(buf, "站号 ");
    p = putNumber(p, c.station);
    p = put(p, " · ");
    p = putHex(p, c.function, 2);
    *p++ = ' ';
    p = put(p, functionName(c.function));
    // The address alone is tested, so the quantity is taken to be set whenever the address is. For
    // a single write that second field is the value written, and the register is shown in hex;
    // otherwise it is a register count, and both numbers are decimal.
    if (c.address) {
        if (c.function == kWriteSingle) {
            p = put(p, " · 寄存器 ");
            p = putHex(p, *c.address, 4);
            p = put(p, " · 值 ");
        } else {
            p = put(p, " · 起始 ");
            p = putNumber(p, *c.address);
            p = put(p, " · 数量 ");
        }
        p = putNumber(p, *c.quantity);
    }
    p = putCrc(p, c);
    if (c.lengthWrong) {
        p = put(p, " · 长度 ");
        p = putNumber(p, len);
        p = put(p, " 字节");
    }
    append(out, buf, p);
}

void appendReplyNote(std::string &out, const std::uint8_t *bytes, std::size_t len,
                     const std::optional<RequestView> &lastRequest, std::int64_t replyUs,
                     std::uint32_t newerOutstanding, bool late)
{
    // The last request is handed over so that the reply can be judged against what was asked.
    const FrameCheck c = checkReply(bytes, len, lastRequest);
    char buf[kMaxNote];
    char *p = buf;
    if (c.tooShort) {
        p = put(p, "帧过短 (");
        p = putNumber(p, len);
        p = put(p, " 字节)");
    } else {
        p = put(p, "站号 ");
        p = putNumber(p, c.station);
        if (c.exception) {
            p = put(p, " · 异常应答 ");
            p = putHex(p, c.function, 2);
            p = put(p, " · 代码 ");
            p = putHex(p, c.exceptionCode, 2);
            *p++ = ' ';
            p = put(p, exceptionMeaning(c.exceptionCode));
        } else {
            p = put(p, " · ");
            p = putHex(p, c.function, 2);
            *p++ = ' ';
            p = put(p, functionName(c.function));
            // A byte count marks a read reply: 26 bytes are shown as 13 registers. Without one, an
            // address means the reply names a single register and its value.
            if (c.byteCount) {
                p = put(p, " · ");
                p = putNumber(p, *c.byteCount / 2);
                p = put(p, " 个寄存器");
            } else if (c.address) {
                p = put(p, " · 寄存器 ");
                p = putHex(p, *c.address, 4);
                p = put(p, " · 值 ");
                p = putNumber(p, *c.quantity);
            }
        }
        p = putCrc(p, c);
        if (c.lengthWrong) {
            p = put(p, " · 长度 ");
            p = putNumber(p, len);
            p = put(p, " 字节, 应为 ");
            p = putNumber(p, c.expectedLength);
        }
        if (c.stationWrong)
            p = put(p, " · 站号不符");
    }
    // This part follows a too short block as well, since its timing is known even when its content
    // is not. A time of 0 still counts as paired; only a negative one means no request.
    if (replyUs >= 0) {
        p = put(p, " · 应答 ");
        p = putMilliseconds(p, replyUs);
        p = put(p, " ms");
        // Late wins over newerOutstanding, so a reply that is both gets only the note about the
        // time-out.
        if (late) {
            p = put(p, " · 迟到或不确定：应答超时后才到");
        } else if (newerOutstanding > 0) {
            p = put(p, " · 迟到或不确定：之后另有 ");
            p = putNumber(p, newerOutstanding);
            p = put(p, " 个请求未应答");
        }
    } else {
        p = put(p, " · 无请求");
    }
    append(out, buf, p);
}

std::string requestNote(const std::uint8_t *bytes, std::size_t len)
{
    std::string out;
    appendRequestNote(out, bytes, len);
    return out;
}

std::string replyNote(const std::uint8_t *bytes, std::size_t len, const std::optional<RequestView> &lastRequest,
                      std::int64_t replyUs, std::uint32_t newerOutstanding, bool late)
{
    std::string out;
    appendReplyNote(out, bytes, len, lastRequest, replyUs, newerOutstanding, late);
    return out;
}

} // namespace zpv::rec
