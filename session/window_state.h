#pragma once
#include "serial/port_control.h"

#include <QString>
#include <QVariant>

#include <cstdint>

// The variables of one read cycle, under the names the window gives them.
// CommNum, CommRate and CommReady come from the port handlers' own part.
struct WindowState : PortState {
    QVariant HiByte;          // after a checksum: the CRC's low-order byte (sent first)
    std::uint8_t LoByte = 0;  // after a checksum: the CRC's high-order byte
    QString CmdText;          // hex text of the request built last
    std::int16_t ReplyKind = 0;
    std::int16_t ReplyLen = 0;
    std::int32_t RecvCount = 0;
};
