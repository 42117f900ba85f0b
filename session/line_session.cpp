/*
 * Carries out requests and replies on one serial line. Each request method sets the reply kind,
 * resets the receive side, closes its frame with the CRC, sets the receive threshold and sends;
 * takeNotification later decodes the arriving block by that kind. The kind is kept once, in the
 * shared state, so a new request also changes how the next block is read. Start-up runs
 * loadDefaults, prepareLine, then finishStartUp. While polling, tick tells the caller whether to
 * run read, and read holds back while notifications outnumber requests.
 */
#include "session/line_session.h"

#include "codec/address_change.h"
#include "codec/crc16.h"
#include "codec/frame_length.h"
#include "codec/function_codes.h"
#include "codec/hex_text.h"
#include "codec/number_text.h"
#include "codec/parameter_encoding.h"
#include "codec/register_map.h"
#include "codec/reply_decoder.h"
#include "serial/comm_control.h"
#include "serial/port_control.h"

#include <QTimer>

#include <algorithm>
#include <limits>

// Both references are kept, so the line and the view must outlive the session. The timer's timeout
// is not connected here: pollTimer() hands the timer out for that.
LineSession::LineSession(CommControl &comm, SessionView &view, QObject *parent)
    : LineFeed(parent), m_comm(comm), m_view(view)
{
    m_poll = new QTimer(this);
    m_poll->setObjectName(QStringLiteral("Timer2"));
    // A coarse timer may tick up to 5 % early; the operator's period is a promise.
    m_poll->setTimerType(Qt::PreciseTimer);
    m_rowTexts.fill(QStringLiteral("0"));
}

void LineSession::loadDefaults()
{
    state.CommNum = 1;
    state.CommRate = 9600;
}

// Needs loadDefaults first, because the settings text is built from state.CommRate. The port
// number is the literal 1, not state.CommNum.
void LineSession::prepareLine()
{
    m_comm.setCommPort(1);
    m_comm.setInputMode(1);
    m_comm.setInputLen(0);
    m_comm.setInBufferCount(0);
    m_comm.setOutBufferCount(0);
    m_comm.setSThreshold(0);
    m_comm.setRThreshold(1);
    m_comm.setInputMode(1);
    m_comm.setSettings(PortControl::settingsText(state.CommRate));
}

void LineSession::finishStartUp()
{
    resetCounts();
    state.CommReady = true;
}

void LineSession::resetCounts() { setCounts(1, 1); }

// The two counts live apart, requests in a private field and receives in the shared state, so
// setting them together here keeps read's gate and the shown numbers in step.
void LineSession::setCounts(std::int64_t requests, std::int32_t receives)
{
    m_requests = requests;
    m_view.showRequestCount(m_requests);
    state.RecvCount = receives;
    m_view.showReceiveCount(state.RecvCount);
}

// HiByte carries the CRC's low-order byte, despite its name, and goes into frame[6]; the
// high-order byte follows in frame[7]. Run this before the frame is shown or sent, since both take
// its bytes as they stand.
void LineSession::completeFrame(zpv::Frame &frame)
{
    const zpv::CrcBytes crc = zpv::Crc16(frame.data(), 5);
    state.HiByte = QVariant(crc.HiByte);
    state.LoByte = crc.LoByte;
    frame[6] = static_cast<std::uint8_t>(state.HiByte.toInt());
    frame[7] = state.LoByte;
}

// Appends to CmdText, so each request method clears the text first; otherwise the new request
// would follow the previous one in the display.
void LineSession::buildCmdText(const zpv::Frame &frame)
{
    // Each byte as FormatHex writes it and a blank, made in one piece: this
    // runs on every poll.
    const std::string text = zpv::requestHexText(frame.data(), frame.size());
    state.CmdText += QLatin1String(text.data(), qsizetype(text.size()));
}

// Leaves the receive threshold at 0. Each caller sets the length it expects afterwards, so a reset
// placed after that step would undo it.
void LineSession::receiveReset()
{
    m_comm.setInBufferCount(0);
    m_comm.setInputLen(0);
    m_comm.setInputMode(1);
    m_comm.setRThreshold(0);
}

// QByteArray copies the bytes, so the frame may be a local of the caller.
void LineSession::send(const zpv::Frame &frame)
{
    m_comm.Output(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())));
}

// A closed port only changes the lamp here: there is no refusal and CommReady stays as it was,
// unlike in read.
void LineSession::sendOrShowClosed(const zpv::Frame &frame)
{
    if (m_comm.PortOpen()) {
        m_view.bringToFront(Lamp::Connected);
        send(frame);
    } else {
        m_view.bringToFront(Lamp::NotConnected);
    }
}

// The caller has already set ReplyKind, cleared CmdText and reset the receive side. The threshold
// is set before the frame goes out, so the echo cannot arrive ahead of it.
void LineSession::sendAwaitingEcho(zpv::Frame &frame)
{
    completeFrame(frame);
    // A write and an address change are answered by an echo; the reply
    // handling wakes at its first six bytes.
    state.ReplyLen = 6;
    buildCmdText(frame);
    m_comm.setRThreshold(state.ReplyLen);
    m_view.showRequest(state.CmdText);
    sendOrShowClosed(frame);
}

// The entries are checked in a fixed order and the first bad one is the only one reported. A
// refused read leaves both counts alone.
void LineSession::read(const ReadEntries &e)
{
    state.CmdText.clear();
    if (!e.station)
        return m_view.refuse(Refusal::BadStation);
    if (!e.function)
        return m_view.refuse(Refusal::BadFunction);
    if (!e.count)
        return m_view.refuse(Refusal::BadLength);
    if (!e.start)
        return m_view.refuse(Refusal::BadStart);
    if (zpv::wholePart(*e.count) > zpv::kRegisterCount)
        return m_view.refuse(Refusal::LengthAbove13);

    m_view.showReceived(QString());
    // Counted before the gate and the port check, so a read that is held back or finds the port
    // closed still counts. With 2 requests and 5 receives, the next two reads make 3 and 4 and are
    // held back; the third makes 5, which is no longer exceeded, and goes on.
    ++m_requests;
    m_view.showRequestCount(m_requests);
    // More answers than requests: hold back until the requests catch up.
    if (state.RecvCount > m_requests) {
        emit readHeldBack();
        return;
    }

    if (m_comm.PortOpen()) {
        m_view.bringToFront(Lamp::Yellow);
        receiveReset();
        // A value that does not fit a byte leaves that byte 0.
        zpv::Frame frame = zpv::readRegistersFrame(zpv::toByte(zpv::wholePart(*e.station)).value_or(0),
                                                   zpv::toByte(zpv::roundHalfEven(*e.function)).value_or(0),
                                                   zpv::toByte(zpv::wholePart(*e.start)).value_or(0),
                                                   zpv::toByte(zpv::wholePart(*e.count)).value_or(0));
        completeFrame(frame);
        // The expected length comes from the finished frame's count byte, so a count that became 0
        // above is also what the threshold is based on. Threshold and kind must both be set before
        // send.
        state.ReplyLen = static_cast<std::int16_t>(zpv::readReplyLength(frame[5]));
        m_comm.setRThreshold(state.ReplyLen);
        state.ReplyKind = zpv::kReplyRegisterRead;
        send(frame);
        // The hex text comes after the frame has gone.
        buildCmdText(frame);
        m_view.showRequest(state.CmdText);
    } else {
        // The message blames a port in use; the window adds what really happened.
        m_view.refuse(Refusal::PortClosed);
        m_view.bringToFront(Lamp::NotConnected);
        state.CommReady = false;
    }
}

// The counts go back to 1 even when the period is then refused. A refusal leaves a timer that is
// already running at its old period.
void LineSession::startPolling(std::optional<double> period)
{
    resetCounts();
    if (!period)
        return m_view.refuse(Refusal::PeriodNotNumber);
    // The limits apply to the whole part, but the timer gets the rounded period: 49.6 is refused,
    // although it would round to 50.
    const double whole = zpv::wholePart(*period);
    if (whole > 60000 || whole < 50)
        return m_view.refuse(Refusal::PeriodRange);

    state.CommReady = true;
    m_poll->setInterval(static_cast<int>(zpv::roundHalfEven(*period)));
    m_poll->start();
    emit pollingStarted();
}

// Runs before each polled read and lowers both counts once requests pass 65535. With 65536
// requests and 65530 receives they become 0 and -6, still 6 apart.
bool LineSession::tick(bool countEntryNumeric)
{
    if (!countEntryNumeric)
        m_view.showCountEntry(QStringLiteral("1"));
    if (m_requests > 65535) {
        // The receive count drops by as much, so that the single read's gate
        // compares the same difference after the wrap and polling goes on.
        const std::int64_t by = m_requests;
        // Worked out in 64 bits and held at the 32-bit minimum, because the receive count may
        // already be far below zero and the narrowing below must not wrap.
        const std::int64_t lowered =
            std::max<std::int64_t>(std::numeric_limits<std::int32_t>::min(), std::int64_t(state.RecvCount) - by);
        m_requests = 0;
        m_view.showRequestCount(m_requests);
        state.RecvCount = static_cast<std::int32_t>(lowered);
        m_view.showReceiveCount(state.RecvCount);
    }
    // read clears this flag when it finds the port closed. The timer keeps ticking, but no read
    // follows until the flag is set again, as startPolling does.
    return state.CommReady;
}

// The timer's state is taken before the stop, so pollingStopped goes out only when polling was
// really running.
void LineSession::stopPolling()
{
    const bool running = m_poll->isActive();
    m_poll->stop();
    if (running)
        emit pollingStopped();
}

// An index without a register is ignored silently; every other failure is reported through the
// view.
void LineSession::writeParameter(int index, std::string_view valueText, std::string_view stationText)
{
    const int row = zpv::registerOfWriteIndex(index);
    if (row < 0)
        return;
    const zpv::ParameterEncoding enc = zpv::encodeParameter(index, std::string(valueText));
    switch (enc.refusal) {
    case zpv::WriteRefusal::None:
        break;
    case zpv::WriteRefusal::NotNumeric:
        return m_view.refuse(Refusal::ValueNotNumber);
    case zpv::WriteRefusal::HysteresisRange:
        return m_view.refuse(Refusal::HysteresisRange);
    case zpv::WriteRefusal::BaudRate:
        return m_view.refuse(Refusal::BaudValue);
    case zpv::WriteRefusal::NotEncodable:
        return m_view.refuse(Refusal::ValueNotEncodable);
    }
    // Checked before anything changes, so a refusal leaves everything as it was.
    const auto station = zpv::writeStation(std::string(stationText));
    if (!station)
        return m_view.refuse(Refusal::WriteStation);

    // The echo of a parameter write is decoded under the address-read kind, not one of its own.
    state.ReplyKind = zpv::kReplyAddressRead;
    state.CmdText.clear();
    m_view.showReceived(QString());
    receiveReset();
    zpv::Frame frame = zpv::writeRegisterFrame(*station, static_cast<std::uint8_t>(row), enc.value);
    sendAwaitingEcho(frame);
}

// Refusals come in two stages: text that is not a number leaves CmdText alone, while a number out
// of range is refused after CmdText has been cleared.
void LineSession::changeAddress(std::string_view oldText, std::string_view newText)
{
    using zpv::AddressRefusal;
    const zpv::AddressChange change = zpv::checkAddressChange(std::string(oldText), std::string(newText));
    if (change.refusal == AddressRefusal::OldNotNumeric)
        return m_view.refuse(Refusal::OldAddressFormat);
    if (change.refusal == AddressRefusal::NewNotNumeric)
        return m_view.refuse(Refusal::NewAddressFormat);
    state.CmdText.clear();
    switch (change.refusal) {
    case AddressRefusal::ZeroAddress:
        return m_view.refuse(Refusal::AddressZero);
    case AddressRefusal::NewAbove250:
    case AddressRefusal::NewNegative:
        return m_view.refuse(Refusal::AddressAbove250);
    case AddressRefusal::OldOutOfRange:
        return m_view.refuse(Refusal::OldAddressRange);
    default:
        break;
    }

    state.ReplyKind = zpv::kReplyAddressChange;
    m_view.showReceived(QString());
    receiveReset();
    zpv::Frame frame = zpv::addressChangeFrame(change.oldAddress, change.newAddress);
    sendAwaitingEcho(frame);
}

// Takes no station from the caller. Unlike read, it neither counts as a request nor passes the
// gate, yet its reply still raises the receive count.
void LineSession::readAddress()
{
    state.ReplyKind = zpv::kReplyAddressRead;
    m_view.showReceived(QString());
    state.CmdText.clear();
    receiveReset();
    zpv::Frame frame = zpv::addressReadFrame();
    completeFrame(frame);
    buildCmdText(frame);
    // ReplyLen stays as the last request left it: an echo of six bytes.
    m_comm.setRThreshold(6);
    m_view.showRequest(state.CmdText);
    sendOrShowClosed(frame);
}

// Expects ReplyKind to be that of the request being answered. Events other than a receive are
// counted and shown, then dropped before any input is taken.
void LineSession::takeNotification(std::string_view startText)
{
    // Every notification counts, whatever its cause; the count stops at its top.
    if (state.RecvCount < std::numeric_limits<std::int32_t>::max())
        ++state.RecvCount;
    m_view.showReceiveCount(state.RecvCount);
    if (m_comm.CommEvent() != CommControl::EvReceive)
        return;

    const QByteArray block = m_comm.Input();
    m_comm.setInBufferCount(0);
    const zpv::ReplyUpdate update =
        zpv::decodeReply(reinterpret_cast<const std::uint8_t *>(block.constData()), std::size_t(block.size()),
                         state.ReplyKind, startText);

    m_view.showReceived(QString::fromStdString(update.receivedText));
    // One bit per row: rows 0 and 2 give binary 101, which is 5. Rows the reply did not fill keep
    // their earlier text in m_rowTexts.
    unsigned rowsWritten = 0;
    for (std::size_t row = 0; row < update.rows.size(); ++row)
        if (update.rows[row]) {
            m_rowTexts[row] = QString::fromStdString(*update.rows[row]);
            m_view.showRow(int(row), m_rowTexts[row]);
            rowsWritten |= 1u << row;
        }
    if (rowsWritten)
        reportRows(rowsWritten, update.registers, block.isEmpty() ? 0 : std::uint8_t(block[0]));
    if (update.addressText)
        m_view.showAddress(QString::fromStdString(*update.addressText));
    m_view.bringToFront(Lamp::Connected);
}

// Returns before gathering anything when no one watches the rows. The port and rate are read now,
// so they describe the line at the time of the reply.
void LineSession::reportRows(unsigned rowMask, const std::array<std::uint16_t, zpv::kRegisterCount> &registers,
                             int station)
{
    if (!rowsWatched())
        return;
    RowsShown shown;
    shown.mask = rowMask;
    shown.registers = registers;
    shown.station = station;
    shown.port = m_comm.CommPort();
    shown.baud = m_comm.baudRate();
    emit rowsShown(shown);
}

// Call it once: Qt does not merge repeated connections, so a second call would send every event
// out twice. Of the OnComm events only a lost device is passed on here; takeNotification has to be
// called separately.
void LineSession::connectFeed()
{
    connect(&m_comm, &CommControl::bytesSent, this, &LineFeed::sent);
    connect(&m_comm, &CommControl::bytesArrived, this, &LineFeed::arrived);
    connect(&m_comm, &CommControl::blockTaken, this, [this] { emit blockTaken(); });
    connect(&m_comm, &CommControl::OnComm, this, [this] {
        if (m_comm.CommEvent() == CommControl::EvDeviceLost)
            emit lineLost(m_comm.lastError());
    });
}

// 0 means not polling, since the timer keeps its last interval after a stop.
int LineSession::pollingPeriodMs() const { return m_poll->isActive() ? m_poll->interval() : 0; }

QString LineSession::lineSettings() const { return m_comm.Settings(); }

QString LineSession::lineContext() const
{
    QString port = QStringLiteral("COM%1").arg(m_comm.CommPort());
    port += m_comm.PortOpen() ? QStringLiteral(" (%1)").arg(m_comm.device()) : QStringLiteral(" (未打开)");
    // All three texts go in with a single arg call, so a percent sign in the device name or
    // station text is not taken for a placeholder.
    return QStringLiteral("%1 · %2 · 站号 %3").arg(port, m_comm.Settings(), m_stationText);
}
