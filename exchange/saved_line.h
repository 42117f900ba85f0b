#pragma once
#include <QString>

class CommControl;

// The line as it was before a run took it, to put it back afterwards: the
// port open or closed, its settings and how it reads.
struct SavedLine {
    static SavedLine of(const CommControl &line);
    // Empties the input of an open port and closes it again if it was closed
    // before, then gives back the same rate and the same way of reading.
    void putBack(CommControl &line) const;

    bool wasOpen = false;
    QString settings;
    int threshold = 1, inputLen = 0, inputMode = 1;
};
