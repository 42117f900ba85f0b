/*
 * Reduces the checks on a frame to one verdict, the first failing check deciding, and gives
 * verdicts their display text.
 */
#include "codec/frame_verdict.h"

namespace zpv {

Verdict verdictOf(const FrameCheck &c)
{
    if (c.tooShort || c.lengthWrong)
        return Verdict::LengthWrong;
    if (!c.crcRight)
        return Verdict::CrcWrong;
    if (c.stationWrong)
        return Verdict::StationWrong;
    // Noise never comes from here.
    return Verdict::Good;
}

const char *verdictText(Verdict v)
{
    switch (v) {
    case Verdict::Good: return "正常";
    case Verdict::CrcWrong: return "CRC 错误";
    case Verdict::StationWrong: return "站号不符";
    case Verdict::LengthWrong: return "长度不符";
    case Verdict::Noise: return "噪声";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

} // namespace zpv
