#include "codec/register_map.h"

namespace zpv {

std::int32_t signedWord(int row, std::int32_t word)
{
    if (word >= 65535)
        word = 0;
    // A row beyond the thirteen reads as a setting.
    const Scaling s = row >= 0 && row < kRegisterCount ? kRegisterMap[std::size_t(row)].scaling : Scaling::Setting;
    switch (s) {
    case Scaling::Measured:
        return word > 20000 ? word - 65535 : word;
    case Scaling::Setting:
        // 32768 itself stays positive.
        return word > 32768 ? word - 65536 : word;
    case Scaling::Whole:
        break;
    }
    return word;
}

} // namespace zpv
