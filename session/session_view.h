#pragma once
#include "serial/port_control.h"

#include <QString>

#include <cstdint>

// Why the session did not carry out what it was asked.
enum class Refusal {
    // the single read's entries, in the order they are checked
    BadStation,
    BadFunction,
    BadLength,
    BadStart,
    LengthAbove13,
    // the single read found the port closed
    PortClosed,
    // the polling period
    PeriodNotNumber,
    PeriodRange,
    // the parameter write
    ValueNotNumber,
    HysteresisRange,
    BaudValue,
    ValueNotEncodable,
    WriteStation,
    // the address change
    OldAddressFormat,
    NewAddressFormat,
    AddressZero,
    AddressAbove250,
    OldAddressRange,
};

// Whether the refusal is one of the single read's (a click or a polling tick).
constexpr bool isReadRefusal(Refusal r) { return r <= Refusal::PortClosed; }

// What the session shows, at the moment it is due: the window puts each into
// its control, a command line keeps what it needs.
class SessionView {
public:
    virtual ~SessionView() = default;
    virtual void bringToFront(Lamp lamp) = 0;
    // Returns once the operator has seen it.
    virtual void refuse(Refusal why) = 0;
    virtual void showRequestCount(std::int64_t count) = 0;
    virtual void showReceiveCount(std::int32_t count) = 0;
    // The hex text of the request built last.
    virtual void showRequest(const QString &hex) = 0;
    // The hex text of the block received last; empty while a new request is made.
    virtual void showReceived(const QString &hex) = 0;
    // Parameter row `row` (0..12) now shows `text`.
    virtual void showRow(int row, const QString &text) = 0;
    // The station that answered an address command, for both address entries.
    virtual void showAddress(const QString &address) = 0;
    // The register count entry takes this text (a tick found it not numeric).
    virtual void showCountEntry(const QString &text) = 0;
};
