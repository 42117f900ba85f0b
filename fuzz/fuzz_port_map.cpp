// The port list's mapping under any run of lookups: ports plugged, pulled,
// replugged under other names, listed with and without their USB ids and
// by-id links, clones sharing a serial number, lookups while an entry is
// open. After every lookup the entries must keep their word.
//
// The input is a list of lookups, at most 8 of 3 ports each (so that fewer
// adapters are ever seen than there are entries). A lookup is one byte:
// bits 0..1 the number of ports, bits 2..4 the entry open meanwhile (0:
// none); then three bytes a port: node, identity, details (see portFrom).
#include "serial/port_lookup.h"
#include "serial/port_map.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "port map: %s: %s\n", what, detail.toLocal8Bit().constData());
    std::abort();
}

class Lister : public PortLister {
public:
    explicit Lister(const QList<PortRecord> *now) : m_now(now) {}
    QList<PortRecord> ports() const override { return *m_now; }

private:
    const QList<PortRecord> *m_now;
};

const char *const kNodes[8] = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyACM0",
                               "/dev/ttyS0",   "/dev/ttyS1",   "/dev/ttyS2",   "/dev/ttyUSB10"};

// node: bits 0..2 the node. identity: bit 0 USB ids known, bits 1..2 the
// model, bits 3..4 the serial number (0: none), bits 5..6 the by-id link
// (0: none). details: bit 0 a description.
PortRecord portFrom(std::uint8_t node, std::uint8_t identity, std::uint8_t details)
{
    PortRecord r;
    r.systemLocation = QString::fromLatin1(kNodes[node & 7]);
    r.portName = r.systemLocation.mid(5);
    r.hasIds = identity & 1;
    if (r.hasIds) {
        r.vendorId = quint16(0x1a86 + ((identity >> 1) & 3));
        r.productId = 0x7523;
    }
    const int serial = (identity >> 3) & 3;
    if (r.hasIds && serial)
        r.serialNumber = QStringLiteral("SN%1").arg(serial);
    const int link = (identity >> 5) & 3;
    if (link)
        r.byIdName = QStringLiteral("usb-Adapter_%1_SN%2-if00").arg((identity >> 1) & 3).arg(link);
    if (details & 1)
        r.description = QStringLiteral("USB Serial %1").arg((identity >> 1) & 3);
    return r;
}

bool saysAbsent(const PortMap &map, int n) { return map.toolTip(n).contains(QStringLiteral("无此串口")); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool unset = [] {
        for (int n = 1; n <= PortMap::kEntries; ++n)
            qunsetenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData());
        return true;
    }();
    (void)unset;

    QList<PortRecord> now;
    PortMap map(std::make_unique<Lister>(&now));
    std::size_t i = 0;
    for (int lookups = 0; lookups < 8 && i < size; ++lookups) {
        const int ports = data[i] & 3;
        int held = (data[i] >> 2) & 7;
        ++i;
        now.clear();
        for (int p = 0; p < ports && i + 3 <= size; ++p, i += 3)
            now << portFrom(data[i], data[i + 1], data[i + 2]);
        QString heldBefore = held ? map.device(held) : QString();
        if (heldBefore.isEmpty())
            held = 0; // an entry with nothing to open is never open
        map.lookup(held);

        if (held && map.device(held) != heldBefore)
            fail("the open entry's device changed", heldBefore + QStringLiteral(" → ") + map.device(held));
        // What each entry finds now: its device, or nothing.
        QStringList present;
        for (int n = 1; n <= PortMap::kEntries; ++n) {
            const QString dev = map.device(n);
            const bool finds = !dev.isEmpty() && !saysAbsent(map, n);
            if (finds && present.contains(dev))
                fail("one device under two entries that both find it", dev);
            present << (finds ? dev : QString());
        }
        // With no entry open, every port listed shows under an entry that
        // finds it (an open entry may hold one back: its own adapter, replugged).
        if (held)
            continue;
        for (const PortRecord &r : map.listNow())
            if (!present.contains(r.systemLocation))
                fail("a listed port under no entry", r.systemLocation);
    }
    return 0;
}
