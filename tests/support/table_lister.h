#pragma once
// The port lookup fed from a table: whatever the test holds at each lookup
// is what "the system" lists.
#include "serial/port_lookup.h"

class TableLister : public PortLister {
public:
    explicit TableLister(const QList<PortRecord> *now) : m_now(now) {}
    QList<PortRecord> ports() const override { return *m_now; }

private:
    const QList<PortRecord> *m_now;
};
