#pragma once
// The register value behind the text a row's box shows, for feeding the
// records as a read that wrote that text would.
#include "codec/number_text.h"

#include <QString>

#include <cmath>
#include <cstdint>

// Hundredths but for rows 2, 11 and 12; a negative reading below 65535, a
// negative setting below 65536 (as the register map reads them back).
inline std::uint16_t registerFor(int row, const QString &text)
{
    const double v = zpv::parseNumber(text.toStdString()).value_or(0);
    if (row == 2 || row == 11 || row == 12)
        return std::uint16_t(v);
    const long hundredths = std::lround(v * 100);
    if (hundredths >= 0)
        return std::uint16_t(hundredths);
    return std::uint16_t(hundredths + (row < 2 ? 65535 : 65536));
}
