#pragma once
#include "codec/register_map.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// What one register read showed: bit k of `mask` set when it wrote row k,
// with the register value it wrote there (the register map makes the text
// and number from it; rows it did not reach keep what earlier reads wrote);
// which station answered, on which port (n of COMn) and at what rate.
struct RowsShown {
    unsigned mask = 0;
    std::array<std::uint16_t, zpv::kRegisterCount> registers{};
    int station = 0;
    int port = 0;
    std::int32_t baud = 0;
};

// All the records learn from the session that drives the line: the traffic,
// each register read's rows, the start and end of a polling run, reads held
// back, the line lost, and the line settings. The session implements it and
// emits; the records listen and ask, and never see the window.
class LineFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The polling period in force, 0 when not polling.
    virtual int pollingPeriodMs() const = 0;
    // The line settings, as "9600,N,8,1".
    virtual QString lineSettings() const = 0;
    // "COM1 (/dev/ttyUSB0) · 9600,N,8,1 · 站号 1": what a saved file or
    // picture names as its line.
    virtual QString lineContext() const = 0;

    // Whether anyone listens for rows, so they are gathered only then.
    bool rowsWatched() const { return isSignalConnected(QMetaMethod::fromSignal(&LineFeed::rowsShown)); }

signals:
    void sent(const QByteArray &bytes);
    void arrived(const QByteArray &chunk);
    // The reply handling took the waiting bytes out as one block.
    void blockTaken();
    void rowsShown(const RowsShown &rows);
    // A polling run began; pollingPeriodMs() tells its period.
    void pollingStarted();
    // 停止 ended a polling run that was going.
    void pollingStopped();
    // A read sent nothing: the receive count stood above the request count.
    void readHeldBack();
    // The open port's device went away, with the system's reason.
    void lineLost(const QString &reason);
};
