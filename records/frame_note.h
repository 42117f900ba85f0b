#pragma once
#include "codec/frame_fields.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zpv::rec {

// The meaning of a Modbus exception code, in Chinese ("非法数据地址").
std::string_view exceptionMeaning(std::uint8_t code);

// The log's decoding note of a request ("站号 1 · 03 读寄存器 · 起始 0 · 数量 13 · CRC 正确").
std::string requestNote(const std::uint8_t *bytes, std::size_t len);
// The same for a received block; replyUs < 0 when no request came before it;
// newerOutstanding: requests sent after the one it is paired with, unanswered;
// late: that request had been given up unanswered before it came.
std::string replyNote(const std::uint8_t *bytes, std::size_t len, const std::optional<RequestView> &lastRequest,
                      std::int64_t replyUs, std::uint32_t newerOutstanding = 0, bool late = false);
// The same notes appended to out: a save makes one for every row.
void appendRequestNote(std::string &out, const std::uint8_t *bytes, std::size_t len);
void appendReplyNote(std::string &out, const std::uint8_t *bytes, std::size_t len,
                     const std::optional<RequestView> &lastRequest, std::int64_t replyUs,
                     std::uint32_t newerOutstanding = 0, bool late = false);

} // namespace zpv::rec
