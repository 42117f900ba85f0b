#pragma once
#include <QString>

#include <optional>

// The records' reply time-out as the technician sets it (ms; 0: from the
// line), kept with the records window's other setting.
namespace reply_timeout_setting {

int stored();
void store(int ms);
// "" -> 0, "1500" -> 1500; nothing for text that is no whole number in
// 1 .. 60000.
std::optional<int> parse(const QString &text);

} // namespace reply_timeout_setting
