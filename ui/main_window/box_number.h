#pragma once
#include "codec/number_text.h"

#include <QString>

#include <optional>

// The numeric test on a box's text (UTF-8, so full-width digits stay refused).
inline std::optional<double> boxNumber(const QString &text) { return zpv::parseNumber(text.toStdString()); }
