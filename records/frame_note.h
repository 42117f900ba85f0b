#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zpv::rec {

// What a look at one frame on the line finds. Built here only: the main
// window shows blocks as they come and checks nothing.
struct FrameCheck {
    bool tooShort = false;     // fewer than 4 bytes: no station, function and CRC
    std::uint8_t station = 0;
    std::uint8_t function = 0; // with the exception bit, as sent
    bool crcRight = false;
    bool exception = false;
    std::uint8_t exceptionCode = 0;
    // The length the frame should have by its own function and byte count,
    // or by the request it answers; 0 when it cannot be told.
    std::size_t expectedLength = 0;
    bool lengthWrong = false;
    bool stationWrong = false; // a reply from another station than the request's
    bool fault() const { return tooShort || !crcRight || exception || lengthWrong || stationWrong; }
};

// The bytes of a request, as the reply check needs them.
struct RequestView {
    const std::uint8_t *bytes = nullptr;
    std::size_t len = 0;
};

FrameCheck checkRequest(const std::uint8_t *bytes, std::size_t len);
// lastRequest: the request sent before this block, if any.
FrameCheck checkReply(const std::uint8_t *bytes, std::size_t len, const std::optional<RequestView> &lastRequest);

// The number of bytes a full reply to this request has (0: none expected).
std::size_t expectedReplyLength(const std::uint8_t *request, std::size_t len);

// The meaning of a Modbus exception code, in Chinese ("非法数据地址").
std::string_view exceptionMeaning(std::uint8_t code);

// The log's decoding note of a request ("站号 1 · 03 读寄存器 · 起始 0 · 数量 13 · CRC 正确").
std::string requestNote(const std::uint8_t *bytes, std::size_t len);
// The same for a received block; replyUs < 0 when no request came before it;
// newerOutstanding: requests sent after the one it is paired with, unanswered.
std::string replyNote(const std::uint8_t *bytes, std::size_t len, const std::optional<RequestView> &lastRequest,
                      std::int64_t replyUs, std::uint32_t newerOutstanding = 0);

} // namespace zpv::rec
