// Build step: writes the tool's icon as a PNG of one size, for the desktop's
// icon theme. Uses the same compiled-in picture and renderer as the window.
#include "desktop/icon_image.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    const int size = argc == 3 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: %s SIZE OUT.png\n", argc > 0 ? argv[0] : "zpv4120-render-icon");
        return 2;
    }
    if (!iconImage(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: could not write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
