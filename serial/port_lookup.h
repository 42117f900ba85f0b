#pragma once
#include <QList>
#include <QString>

#include <memory>

// One serial port as the system lists it.
struct PortRecord {
    QString portName;       // "ttyUSB0"
    QString systemLocation; // "/dev/ttyUSB0"
    QString description;
    QString manufacturer;
    QString serialNumber;
    bool hasIds = false; // vendor and product identifiers are known
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString byIdName; // the adapter's name under /dev/serial/by-id, empty if none
};

// Where the port lookup gets its records from.
class PortLister {
public:
    virtual ~PortLister() = default;
    virtual QList<PortRecord> ports() const = 0;
};

// The system's ports as QSerialPortInfo finds them, with the names udev gives
// them under `byIdDir`, which QSerialPortInfo does not report.
class SystemPortLister : public PortLister {
public:
    explicit SystemPortLister(QString byIdDir = QStringLiteral("/dev/serial/by-id"));
    QList<PortRecord> ports() const override;

private:
    QString m_byIdDir;
};

// The lister a window uses unless it is given another.
std::unique_ptr<PortLister> makeSystemPortLister();
