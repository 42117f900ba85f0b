#pragma once
#include "serial/port_lookup.h"

#include <QString>

#include <memory>

// What --read-once reads: which port (or device as COM1), which station, at
// which speed, and how the rows are printed.
struct ReadOnceOptions {
    int port = 1;
    QString device;   // --port DEVICE: this device, opened as COM1
    int station = 1;
    int baud = 9600;
    bool labels = false; // "名称=值 单位" lines instead of bare values
};

// zpv4120 --read-once: the window's single read of the 13 registers, run by
// the session with no window, on the device the port map names for the port. Prints one row value per line and returns 0 only for a
// whole, CRC-correct reply from the station asked; otherwise 1, with what
// came back (or why nothing did) on stderr.
int readRegistersOnce(const ReadOnceOptions &options);
// The same with the port map reading `lister`.
int readRegistersOnce(const ReadOnceOptions &options, std::unique_ptr<PortLister> lister);
