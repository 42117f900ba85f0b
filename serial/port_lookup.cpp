/*
 * Builds the port list by joining what QSerialPortInfo reports with the link names in the by-id
 * directory. One pass maps resolved device nodes to link names, a second looks up each port by its
 * own resolved node. No result is kept, so every call to ports() reads the system afresh.
 */
#include "serial/port_lookup.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

SystemPortLister::SystemPortLister(QString byIdDir) : m_byIdDir(std::move(byIdDir)) {}

QList<PortRecord> SystemPortLister::ports() const
{
    // Each by-id link, keyed by the device node it points at.
    QHash<QString, QString> byId;
    // QDir::System is needed because the links end at device nodes, which are not regular files.
    const QFileInfoList links = QDir(m_byIdDir).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        const QString target = link.canonicalFilePath();
        // A dangling link resolves to an empty path and is skipped; when two links reach one node,
        // the first listed wins.
        if (link.isSymLink() && !target.isEmpty() && !byId.contains(target))
            byId.insert(target, link.fileName());
    }

    QList<PortRecord> out;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortRecord r;
        r.portName = info.portName();
        r.systemLocation = info.systemLocation();
        r.description = info.description();
        r.manufacturer = info.manufacturer();
        r.serialNumber = info.serialNumber();
        r.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        r.vendorId = info.vendorIdentifier();
        r.productId = info.productIdentifier();
        const QString node = QFileInfo(r.systemLocation).canonicalFilePath();
        // A location that does not resolve is looked up as it stands; without a match the name
        // stays empty.
        r.byIdName = byId.value(node.isEmpty() ? r.systemLocation : node);
        out << r;
    }
    return out;
}

std::unique_ptr<PortLister> makeSystemPortLister() { return std::make_unique<SystemPortLister>(); }
