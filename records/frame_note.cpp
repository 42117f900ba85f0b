#include "records/frame_note.h"

#include "codec/function_codes.h"

#include <cstdio>

namespace zpv::rec {

namespace {

const char *functionName(std::uint8_t function)
{
    switch (function & ~kExceptionBit) {
    case kReadHolding: return "读寄存器";
    case kReadInput: return "读输入寄存器";
    case kWriteSingle: return "写寄存器";
    default: return "其他功能";
    }
}

std::string hex2(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

std::string hex4(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

void appendCrc(std::string &out, const FrameCheck &c)
{
    out += c.crcRight ? " · CRC 正确" : " · CRC 错误";
}

} // namespace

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

std::string requestNote(const std::uint8_t *bytes, std::size_t len)
{
    const FrameCheck c = checkRequest(bytes, len);
    if (c.tooShort)
        return "帧过短";
    std::string out = "站号 " + std::to_string(c.station) + " · " + hex2(c.function) + " " + functionName(c.function);
    if (c.address) {
        if (c.function == kWriteSingle)
            out += " · 寄存器 " + hex4(*c.address) + " · 值 " + std::to_string(*c.quantity);
        else
            out += " · 起始 " + std::to_string(*c.address) + " · 数量 " + std::to_string(*c.quantity);
    }
    appendCrc(out, c);
    if (c.lengthWrong)
        out += " · 长度 " + std::to_string(len) + " 字节";
    return out;
}

std::string replyNote(const std::uint8_t *bytes, std::size_t len, const std::optional<RequestView> &lastRequest,
                      std::int64_t replyUs, std::uint32_t newerOutstanding)
{
    const FrameCheck c = checkReply(bytes, len, lastRequest);
    std::string out;
    if (c.tooShort) {
        out = "帧过短 (" + std::to_string(len) + " 字节)";
    } else {
        out = "站号 " + std::to_string(c.station);
        if (c.exception) {
            out += " · 异常应答 " + hex2(c.function) + " · 代码 " + hex2(c.exceptionCode) + " "
                + std::string(exceptionMeaning(c.exceptionCode));
        } else {
            out += " · " + hex2(c.function) + " " + functionName(c.function);
            if (c.byteCount)
                out += " · " + std::to_string(*c.byteCount / 2) + " 个寄存器";
            else if (c.address)
                out += " · 寄存器 " + hex4(*c.address) + " · 值 " + std::to_string(*c.quantity);
        }
        appendCrc(out, c);
        if (c.lengthWrong)
            out += " · 长度 " + std::to_string(len) + " 字节, 应为 " + std::to_string(c.expectedLength);
        if (c.stationWrong)
            out += " · 站号不符";
    }
    if (replyUs >= 0) {
        char buf[48];
        std::snprintf(buf, sizeof buf, " · 应答 %.1f ms", double(replyUs) / 1000.0);
        out += buf;
        if (newerOutstanding > 0)
            out += " · 迟到或不确定：之后另有 " + std::to_string(newerOutstanding) + " 个请求未应答";
    } else {
        out += " · 无请求";
    }
    return out;
}

} // namespace zpv::rec
