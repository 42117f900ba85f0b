/*
 * Copies a serial line's state and settings, to be put back later.
 */
#include "saved_line.h"

#include "serial/comm_control.h"

SavedLine SavedLine::of(const CommControl &line)
{
    SavedLine s;
    s.wasOpen = line.PortOpen();
    s.settings = line.Settings();
    s.threshold = line.RThreshold();
    s.inputLen = line.InputLen();
    s.inputMode = line.InputMode();
    return s;
}

void SavedLine::putBack(CommControl &line) const
{
    // Waiting input is dropped before any close; a port found closed stays closed, even if wasOpen
    // is true.
    if (line.PortOpen()) {
        line.setInBufferCount(0);
        if (!wasOpen)
            line.setPortOpen(false);
    }
    line.setSettings(settings);
    line.setRThreshold(threshold);
    line.setInputLen(inputLen);
    line.setInputMode(inputMode);
}
