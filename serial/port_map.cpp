#include "serial/port_map.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// The device node a path ends at, so that a link and its target compare equal.
QString nodeOf(const QString &path)
{
    const QString node = QFileInfo(path).canonicalFilePath();
    return node.isEmpty() ? QDir::cleanPath(path) : node;
}

bool isUsb(const PortRecord &r)
{
    return r.hasIds || r.portName.startsWith(QLatin1String("ttyUSB")) || r.portName.startsWith(QLatin1String("ttyACM"));
}

// "ttyUSB2" before "ttyUSB10": runs of digits compare as numbers.
bool nameBefore(const QString &a, const QString &b)
{
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            const qulonglong na = a.mid(i, ei - i).toULongLong(), nb = b.mid(j, ej - j).toULongLong();
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

// The same adapter by what it says about itself, whatever its node is called.
bool sameAdapter(const PortRecord &a, const PortRecord &b)
{
    if (!a.byIdName.isEmpty() && !b.byIdName.isEmpty())
        return a.byIdName == b.byIdName;
    return a.hasIds && b.hasIds && !a.serialNumber.isEmpty() && a.vendorId == b.vendorId
        && a.productId == b.productId && a.serialNumber == b.serialNumber;
}

// Another adapter for certain, even when it took over the same node name.
bool otherAdapter(const PortRecord &a, const PortRecord &b)
{
    if (!a.byIdName.isEmpty() && !b.byIdName.isEmpty() && a.byIdName != b.byIdName)
        return true;
    if (a.hasIds && b.hasIds) {
        if (a.vendorId != b.vendorId || a.productId != b.productId)
            return true;
        return !a.serialNumber.isEmpty() && !b.serialNumber.isEmpty() && a.serialNumber != b.serialNumber;
    }
    // One side listed without its USB ids (udev not done yet, or a driver
    // that gives none) says nothing against the other.
    return false;
}

// Adapters without a serial number of their own (CH340 and the like): the
// same model with the same words is taken as the same one.
bool sameModel(const PortRecord &a, const PortRecord &b)
{
    return a.hasIds && b.hasIds && a.serialNumber.isEmpty() && b.serialNumber.isEmpty() && a.vendorId == b.vendorId
        && a.productId == b.productId && a.description == b.description;
}

void fillGaps(PortRecord &into, const PortRecord &from)
{
    for (auto field : {&PortRecord::description, &PortRecord::manufacturer, &PortRecord::serialNumber,
                       &PortRecord::byIdName})
        if ((into.*field).isEmpty())
            into.*field = from.*field;
    if (!into.hasIds && from.hasIds) {
        into.hasIds = true;
        into.vendorId = from.vendorId;
        into.productId = from.productId;
    }
}

} // namespace

PortMap::PortMap(std::unique_ptr<PortLister> lister) : m_lister(std::move(lister)) {}

bool PortMap::followsLookup() const
{
#ifdef Q_OS_LINUX
    return m_lister != nullptr;
#else
    return false;
#endif
}

QString PortMap::fallbackDevice(int n)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    const QByteArray named = qgetenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData());
    if (!named.isEmpty())
        return QString::fromLocal8Bit(named);
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

bool PortMap::namedByEnvironment(int n)
{
#ifdef Q_OS_WIN
    Q_UNUSED(n);
    return false;
#else
    return !qgetenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData()).isEmpty();
#endif
}

QList<PortRecord> PortMap::listNow() const
{
    QList<PortRecord> out;
    if (!m_lister)
        return out;
    for (PortRecord r : m_lister->ports()) {
        // A record reached through a by-id link stands for the node it names.
        const QFileInfo where(r.systemLocation);
        if (where.isSymLink() && !where.canonicalFilePath().isEmpty()) {
            if (r.byIdName.isEmpty() && where.dir().dirName() == QLatin1String("by-id"))
                r.byIdName = where.fileName();
            r.systemLocation = where.canonicalFilePath();
            r.portName = QFileInfo(r.systemLocation).fileName();
        }
        if (r.portName.isEmpty())
            r.portName = where.fileName();
        const QString node = nodeOf(r.systemLocation);
        auto same = std::find_if(out.begin(), out.end(),
                                 [&](const PortRecord &o) { return nodeOf(o.systemLocation) == node; });
        if (same != out.end())
            fillGaps(*same, r);
        else
            out << r;
    }
    // Where port n is COMn whatever is found, by number alone.
    const bool adaptersFirst = followsLookup();
    std::stable_sort(out.begin(), out.end(), [adaptersFirst](const PortRecord &a, const PortRecord &b) {
        if (adaptersFirst && isUsb(a) != isUsb(b))
            return isUsb(a);
        return nameBefore(a.portName, b.portName);
    });
    return out;
}

void PortMap::lookup(int heldPort)
{
    if (!followsLookup()) {
        // Port n stays COMn: the list only tells what is behind each.
        m_listed = listNow();
        return;
    }
    const int held = heldPort - 1;
    const QList<PortRecord> listed = listNow();

    // No device under two entries: what the environment names, and the open
    // port's device, are nobody else's.
    QSet<QString> claimed;
    for (int n = 1; n <= kEntries; ++n)
        if (namedByEnvironment(n))
            claimed << nodeOf(fallbackDevice(n));
    if (held >= 0 && held < kEntries && m_entries[held].taken)
        claimed << nodeOf(m_entries[held].record.systemLocation);
    QList<PortRecord> found;
    for (const PortRecord &r : listed)
        if (!claimed.contains(nodeOf(r.systemLocation)))
            found << r;

    std::array<bool, kEntries> matched{};
    for (int i = 0; i < kEntries; ++i) {
        if (i == held)
            matched[i] = true;
        else
            m_entries[i].present = false;
    }
    constexpr int kWaits = -2; // the open entry's own adapter, back under another node
    QList<int> entryOf(found.size(), -1);
    if (held >= 0 && held < kEntries) {
        const Entry &open = m_entries[held];
        const QString fallback = fallbackDevice(held + 1);
        for (int k = 0; k < found.size(); ++k) {
            if (open.taken && sameAdapter(open.record, found[k])) {
                // Replugged while its entry is open: it returns to that entry
                // once the port is closed, not to a second one now.
                entryOf[k] = kWaits;
            } else if (!open.taken && nodeOf(found[k].systemLocation) == nodeOf(fallback)) {
                // The device the entry has open on its on-board name, now
                // listed: it is that entry's, under the same path.
                entryOf[k] = held;
                found[k].systemLocation = fallback;
                m_entries[held].taken = true;
            }
        }
    }
    auto follow = [&](auto fits) {
        for (int k = 0; k < found.size(); ++k) {
            if (entryOf[k] != -1)
                continue;
            for (int i = 0; i < kEntries; ++i) {
                if (!matched[i] && m_entries[i].taken && fits(m_entries[i].record, found[k])) {
                    entryOf[k] = i;
                    matched[i] = true;
                    break;
                }
            }
        }
    };
    // By identity on the same node first (clones that share a serial number
    // stay apart), then by identity, then by node name, then by model for
    // adapters that carry no serial number.
    follow([](const PortRecord &was, const PortRecord &now) {
        return sameAdapter(was, now) && nodeOf(was.systemLocation) == nodeOf(now.systemLocation);
    });
    follow(sameAdapter);
    follow([](const PortRecord &was, const PortRecord &now) {
        return nodeOf(was.systemLocation) == nodeOf(now.systemLocation) && !otherAdapter(was, now);
    });
    follow(sameModel);
    // What is new takes the first entry nobody has.
    for (int k = 0; k < found.size(); ++k) {
        if (entryOf[k] != -1)
            continue;
        for (int i = 0; i < kEntries; ++i) {
            if (!m_entries[i].taken && i != held && !namedByEnvironment(i + 1)) {
                m_entries[i].taken = true;
                entryOf[k] = i;
                break;
            }
        }
    }
    for (int k = 0; k < found.size(); ++k) {
        if (entryOf[k] < 0)
            continue; // more ports than entries, or waiting for the open entry
        Entry &e = m_entries[entryOf[k]];
        // Listed for once without what it said about itself before, at the
        // same node: it keeps being known by it.
        if (!found[k].hasIds && nodeOf(e.record.systemLocation) == nodeOf(found[k].systemLocation))
            fillGaps(found[k], e.record);
        e.record = found[k];
        e.present = true;
    }
    m_listed = listed;
}

QString PortMap::device(int n) const
{
    if (n < 1 || n > kEntries || !followsLookup() || namedByEnvironment(n))
        return fallbackDevice(n);
    if (m_entries[n - 1].taken)
        return m_entries[n - 1].record.systemLocation;
    const QString fallback = fallbackDevice(n);
    return heldBy(fallback, n) ? QString() : fallback;
}

int PortMap::heldBy(const QString &device, int except) const
{
    const QString node = nodeOf(device);
    for (int m = 1; m <= kEntries; ++m) {
        if (m == except)
            continue;
        if (namedByEnvironment(m) ? nodeOf(fallbackDevice(m)) == node
                                  : m_entries[m - 1].taken && nodeOf(m_entries[m - 1].record.systemLocation) == node)
            return m;
    }
    return 0;
}

QString PortMap::details(const PortRecord &r)
{
    QStringList parts;
    if (!r.description.isEmpty())
        parts << r.description;
    if (!r.manufacturer.isEmpty() && r.manufacturer != r.description)
        parts << r.manufacturer;
    if (!r.serialNumber.isEmpty())
        parts << QStringLiteral("序列号 ") + r.serialNumber;
    QString text = parts.join(QStringLiteral(", "));
    if (r.hasIds)
        text += QString::asprintf("%s(%04x:%04x)", text.isEmpty() ? "" : " ", r.vendorId, r.productId);
    return text;
}

QString PortMap::toolTip(int n) const
{
    const QString dev = device(n);
    const QString dash = QStringLiteral(" — ");
    if (!followsLookup()) {
#ifdef Q_OS_WIN
        // What the system lists as COMn, or that it lists none.
        if (m_lister) {
            for (const PortRecord &r : m_listed) {
                if (r.portName.compare(dev, Qt::CaseInsensitive) == 0) {
                    const QString d = details(r);
                    return dev + dash + (d.isEmpty() ? QStringLiteral("本机串口") : d);
                }
            }
            return dev + dash + QStringLiteral("无此串口");
        }
#endif
        return dev;
    }
    auto withById = [](QString text, const PortRecord &r) {
        if (!r.byIdName.isEmpty())
            text += QStringLiteral("\n/dev/serial/by-id/") + r.byIdName;
        return text;
    };
    if (namedByEnvironment(n)) {
        // Named by hand: the path as given, and what it is when the lookup knows it.
        const QString node = nodeOf(dev);
        for (const PortRecord &r : m_listed) {
            if (nodeOf(r.systemLocation) == node) {
                const QString d = details(r);
                return withById(d.isEmpty() ? dev : dev + dash + d, r);
            }
        }
        return dev;
    }
    const Entry &e = m_entries[n - 1];
    if (!e.taken && dev.isEmpty()) {
        const QString fallback = fallbackDevice(n);
        return QStringLiteral("无此串口（%1 已在 COM%2）").arg(fallback).arg(heldBy(fallback, n));
    }
    if (!e.taken)
        return dev + dash + QStringLiteral("无此串口");
    const QString d = details(e.record);
    if (!e.present)
        return withById(dev + dash + QStringLiteral("无此串口：") + (d.isEmpty() ? QString() : d + QLatin1Char(' '))
                            + QStringLiteral("未接上"),
                        e.record);
    return withById(dev + dash + (d.isEmpty() ? QStringLiteral("本机串口") : d), e.record);
}
