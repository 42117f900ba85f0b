#pragma once
#include "codec/frame_fields.h"

#include <cstdint>

namespace zpv {

// What a reply frame was worth as a source of readings, as its readings row
// shows it.
enum class Verdict : std::uint8_t { Good, CrcWrong, StationWrong, LengthWrong, Noise };

// A frame of the wrong length is named so first (its CRC cannot be right
// either), then a wrong CRC, then another station answering.
Verdict verdictOf(const FrameCheck &c);
const char *verdictText(Verdict v); // 正常 / CRC 错误 / 站号不符 / 长度不符 / 噪声

} // namespace zpv
