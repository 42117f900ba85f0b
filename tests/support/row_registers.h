#pragma once
// The register value behind the text a row's box shows, for feeding the
// records as a read that wrote that text would.
#include "codec/number_text.h"
#include "codec/register_map.h"

#include <QString>

#include <cmath>
#include <cstdint>

// The register map's scaling undone: a whole word as it is; hundredths, a
// negative measured value below 65535, a negative setting below 65536.
inline std::uint16_t registerFor(int row, const QString &text)
{
    const double v = zpv::parseNumber(text.toStdString()).value_or(0);
    const zpv::Scaling scaling = zpv::kRegisterMap[std::size_t(row)].scaling;
    if (scaling == zpv::Scaling::Whole)
        return std::uint16_t(v);
    const long hundredths = std::lround(v * 100);
    if (hundredths >= 0)
        return std::uint16_t(hundredths);
    return std::uint16_t(hundredths + (scaling == zpv::Scaling::Measured ? 65535 : 65536));
}
