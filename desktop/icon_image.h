#pragma once
#include <QImage>

// The tool's icon at size x size pixels, drawn from the SVG compiled into the
// program: the window and the installed desktop icons come from this one picture.
QImage iconImage(int size);
