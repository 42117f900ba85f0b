#pragma once
#include <QColor>
#include <QIcon>
#include <QPixmap>

// The status lamps: 16 x 16 dots drawn in code.
QPixmap lampPixmap(const QColor &colour, bool highlight);
// The window's 32 x 32 icon.
QIcon windowIcon();
