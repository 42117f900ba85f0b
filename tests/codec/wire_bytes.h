#pragma once
// Test helpers: write byte blocks as the wire hex that the window shows, so a
// table row reads like the line monitor and a failing row names its frame.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace zpvtest {

// "01 03 0D" -> {0x01, 0x03, 0x0D}; blanks between the pairs are ignored.
inline std::vector<std::uint8_t> bytesFromHex(const QString &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

// {0x01, 0x03} -> "01 03", the spelling used in the row tags.
template <typename Bytes>
QString hexOf(const Bytes &bytes)
{
    QStringList pairs;
    for (const auto b : bytes)
        pairs << QStringLiteral("%1").arg(static_cast<unsigned>(static_cast<std::uint8_t>(b)), 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(' '));
}

inline QString qs(const std::string &s) { return QString::fromStdString(s); }

} // namespace zpvtest
