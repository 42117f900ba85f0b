#pragma once
#include "serial/port_lookup.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

// Which device each entry of the port list opens. On Linux an entry named by
// ZPV4120_COM<n> opens that device; the other entries take the ports the
// lookup finds, USB and ACM adapters first, each kept by the adapter's
// identity so that an adapter coming back under a new name keeps its entry;
// an entry with nothing found behind it opens /dev/ttyS<n-1>. On Windows
// port n opens COMn. Every part of the tool that names a device asks here.
class PortMap {
public:
    static constexpr int kEntries = 25;

    explicit PortMap(std::unique_ptr<PortLister> lister);

    // Looks the ports up again. The entry `heldPort` (1-based; 0: none) keeps
    // its device whatever the lookup finds: it is open.
    void lookup(int heldPort = 0);

    // The device port n opens; empty when its on-board name is another
    // entry's device already.
    QString device(int n) const;
    // What port n opens, in words, for its entry's tooltip.
    QString toolTip(int n) const;
    // What port n opens when no lookup names it: COMn on Windows, else the
    // device in ZPV4120_COM<n>, else /dev/ttyS<n-1>.
    static QString fallbackDevice(int n);
    // Whether port n is named by the environment rather than by the lookup.
    static bool namedByEnvironment(int n);

    // The ports as the system lists them now, in the order entries take them
    // (on Windows by number); the mapping stays as it is.
    QList<PortRecord> listNow() const;

    // "FT232R USB UART, FTDI, 序列号 A50285BI (0403:6001)"; empty when the
    // record says nothing beyond its path.
    static QString details(const PortRecord &r);

private:
    struct Entry {
        bool taken = false;   // an adapter or UART found once keeps the entry
        bool present = false; // found by the last lookup
        PortRecord record;
    };

    bool followsLookup() const;
    // The other entry (1-based) that opens `device`; 0: none.
    int heldBy(const QString &device, int except) const;

    std::unique_ptr<PortLister> m_lister;
    std::array<Entry, kEntries> m_entries{};
    QList<PortRecord> m_listed; // what the last lookup found, claimed or not
};
