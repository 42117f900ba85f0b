#pragma once
// The ports a test's window can reach: a port lookup of the test's own, which
// lists nothing of the machine, and ports mapped to paths that cannot exist.
// The guard linked into every test program stops any open of a real device.
#include "serial/port_lookup.h"

#include <QList>
#include <QString>

#include <memory>

// Lists no port: the test's window never learns of the machine's devices.
class NoPortsLister : public PortLister {
public:
    QList<PortRecord> ports() const override { return {}; }
};

inline std::unique_ptr<PortLister> testPortLookup() { return std::make_unique<NoPortsLister>(); }

// A path under a file can never exist, whatever the machine holds.
inline QByteArray nowherePath(int n) { return "/dev/null/zpv4120-test-COM" + QByteArray::number(n); }

// Port n opens nothing at all.
inline void mapPortNowhere(int n)
{
    qputenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData(), nowherePath(n));
}
