#pragma once
#include "serial/port_lookup.h"

#include <QList>
#include <QString>

// What an open that failed ran into, as the serial control saw it.
struct OpenAttempt {
    QString device;
    int nodeErrno = 0;     // the control's own open of the node failed with this
    bool lockHeld = false; // another descriptor holds the device's lock
    int portError = 0;     // QSerialPort's error of its open; 0 when it was not tried
    int portErrno = 0;     // errno as QSerialPort's open left it
    QString systemText;    // the system's own words for the failure
};

// A device that went away under an open port.
struct DeviceLoss {
    QString device;
    // Its node vanished with it (an adapter pulled out, a pseudo-terminal's
    // other end closed); else the line hung up with the node still there.
    bool nodeGone = false;
};
// The loss in words for the operator.
QString describeDeviceLoss(const DeviceLoss &loss);

struct DeviceHolder {
    qint64 pid = 0;
    QString name;
};

// The failure together with what the system says about the device.
struct OpenFailureFacts {
    enum class Cause { Missing, Permission, InUse, Other };
    Cause cause = Cause::Other;
    QString device;
    QString systemText;
    bool exists = false;
    bool serialLike = false; // a character device that takes terminal settings
    // For a permission failure: the device's mode and owners, and the user.
    QString mode; // as ls shows it: "crw-rw----"
    QString owner, group, user;
    bool groupMayReadWrite = false;
    bool userInGroup = false;      // by the group database
    bool groupInThisLogin = false; // by this process's own groups
    QList<DeviceHolder> holders;   // processes with the device open
    QList<DeviceHolder> grabbers;  // programs known to take adapters away
    QList<PortRecord> found;       // the ports there are
};

// Looks at the device node, its owners and /proc to tell why the open failed.
OpenFailureFacts probeOpenFailure(const OpenAttempt &attempt, const QList<PortRecord> &found);
// The reason in words for the operator, with the fix where there is one.
QString describeOpenFailure(const OpenFailureFacts &facts);

inline QString explainOpenFailure(const OpenAttempt &attempt, const QList<PortRecord> &found)
{
    return describeOpenFailure(probeOpenFailure(attempt, found));
}

// The processes that have the character device `device` open (Unix; empty elsewhere).
QList<DeviceHolder> deviceHolders(const QString &device);
