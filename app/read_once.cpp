#include "read_once.h"

#include "codec/frame_fields.h"
#include "codec/frame_length.h"
#include "codec/function_codes.h"
#include "codec/register_map.h"
#include "records/frame_note.h"
#include "serial/comm_control.h"
#include "serial/port_map.h"
#include "session/line_session.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

// The window itself never gives up on a reply; a command line has to.
constexpr int kReplyWaitMs = 5000;
// A reply that stops short is over once the line has been quiet this long.
constexpr int kQuietMs = 1000;
// After a whole reply, how long the line must stay quiet.
constexpr int kTrailMs = 60;

QByteArray hexOf(const QByteArray &bytes) { return bytes.toHex(' ').toUpper(); }

// Why the bytes that came are not a good reply to the request; empty when they are.
QString replyFault(const QByteArray &got, const QByteArray &request)
{
    const auto *b = reinterpret_cast<const std::uint8_t *>(got.constData());
    const zpv::RequestView req{reinterpret_cast<const std::uint8_t *>(request.constData()),
                                    std::size_t(request.size())};
    const zpv::FrameCheck c = zpv::checkReply(b, std::size_t(got.size()), req);
    const std::size_t expected = zpv::expectedReplyLength(req.bytes, req.len);
    if (c.exception && std::size_t(got.size()) == zpv::kExceptionLength && c.crcRight)
        return QStringLiteral("answered with exception %1 (%2)")
            .arg(QString::number(c.exceptionCode, 16).rightJustified(2, QLatin1Char('0')).toUpper(),
                 QString::fromUtf8(zpv::rec::exceptionMeaning(c.exceptionCode).data()));
    if (std::size_t(got.size()) != expected)
        return QStringLiteral("sent %1 bytes where a reply has %2").arg(got.size()).arg(expected);
    if (!c.crcRight)
        return QStringLiteral("sent a reply with a wrong CRC");
    if (c.exception)
        return QStringLiteral("sent a malformed exception reply");
    if (c.stationWrong)
        return QStringLiteral("was answered by station %1, not %2").arg(c.station).arg(std::uint8_t(request[0]));
    return {};
}

// A read with no window: nothing to show, the rows stay in the session.
class QuietView : public SessionView {
public:
    void bringToFront(Lamp) override {}
    void refuse(Refusal) override {}
    void showRequestCount(std::int64_t) override {}
    void showReceiveCount(std::int32_t) override {}
    void showRequest(const QString &) override {}
    void showReceived(const QString &) override {}
    void showRow(int, const QString &) override {}
    void showAddress(const QString &) override {}
    void showCountEntry(const QString &) override {}
};

} // namespace

int readRegistersOnce(const ReadOnceOptions &o) { return readRegistersOnce(o, makeSystemPortLister()); }

int readRegistersOnce(const ReadOnceOptions &o, std::unique_ptr<PortLister> lister)
{
    // The port asked for opens the device the port map names for it; a
    // device named on the command line opens as COM1. No other port's
    // device is touched on the way (on a bench it may be another
    // controller's line).
    PortMap ports(std::move(lister));
    if (o.device.isEmpty())
        ports.lookup();
    CommControl line;
    line.setDeviceResolver([&](int n) { return o.device.isEmpty() ? ports.device(n) : o.device; });
    QuietView view;
    LineSession session(line, view);
    session.loadDefaults();
    session.state.CommRate = o.baud;
    session.prepareLine();
    line.setCommPort(static_cast<std::int16_t>(o.port));
    session.state.CommNum = line.CommPort();
    line.setPortOpen(true);
    // Notified of any byte from now on, as the window's port choice arms it.
    line.setRThreshold(1);
    line.setInputMode(1);
    session.finishStartUp();

    // The device the port map chose, as the open really tried it.
    const QByteArray device = line.device().toLocal8Bit();
    const QByteArray port = QStringLiteral("COM%1").arg(o.port).toLatin1();
    const auto fail = [&](const QString &why) {
        std::fprintf(stderr, "zpv4120: %s (%s) %s\n", port.constData(), device.constData(), why.toLocal8Bit().constData());
        return 1;
    };
    if (!line.PortOpen())
        return fail(QStringLiteral("could not be opened: %1").arg(line.lastError()));
    session.setStationText(QString::number(o.station));

    QByteArray request, got;
    QEventLoop loop;
    QTimer quiet;
    quiet.setSingleShot(true);
    int quietMs = kQuietMs;
    enum Outcome { Rows = 1, Lost, Timeout, Quiet };
    QObject::connect(&line, &CommControl::bytesSent, &loop, [&](const QByteArray &b) { request = b; });
    QObject::connect(&line, &CommControl::bytesArrived, &loop, [&](const QByteArray &chunk) {
        got += chunk;
        quiet.start(quietMs);
    });
    QObject::connect(&quiet, &QTimer::timeout, &loop, [&] { loop.exit(Quiet); });
    // The reply handling first, so the rows are filled when the wait ends.
    QObject::connect(&line, &CommControl::OnComm, &loop, [&] {
        session.takeNotification("0");
        if (line.CommEvent() == CommControl::EvReceive)
            loop.exit(Rows);
        else if (line.CommEvent() == CommControl::EvDeviceLost)
            loop.exit(Lost);
    });
    QTimer::singleShot(kReplyWaitMs, &loop, [&] { loop.exit(Timeout); });
    // The window's single read with its start-up entries: function 3 from
    // register 0, all 13 registers.
    session.read({double(o.station), double(zpv::kReadHolding), double(zpv::kRegisterCount), 0.0});
    const int outcome = loop.exec();
    if (outcome == Rows) {
        // The rows are in; bytes still coming after them (noise, a second
        // frame) make the reply no reply. A line lost now lost nothing.
        quietMs = kTrailMs;
        quiet.start(quietMs);
        loop.exec();
    }
    if (got.isEmpty()) {
        if (outcome == Lost)
            return fail(QStringLiteral("gave no reply: %1").arg(line.lastError()));
        return fail(QStringLiteral("gave no reply within %1 s").arg(kReplyWaitMs / 1000));
    }
    if (outcome == Lost)
        return fail(QStringLiteral("hung up after %1 bytes of the reply: %2")
                        .arg(got.size())
                        .arg(QString::fromLatin1(hexOf(got))));
    const QString fault = replyFault(got, request);
    if (!fault.isEmpty())
        return fail(fault + QStringLiteral(": ") + QString::fromLatin1(hexOf(got)));

    for (int k = 0; k < int(session.rowTexts().size()); ++k) {
        QString row = session.rowTexts()[std::size_t(k)];
        if (o.labels) {
            const zpv::RegisterInfo &l = zpv::kRegisterMap[std::size_t(k)];
            row = QString::fromUtf8(l.name) + QLatin1Char('=') + row;
            if (*l.unit)
                row += QLatin1Char(' ') + QString::fromUtf8(l.unit);
        }
        std::printf("%s\n", row.toLocal8Bit().constData());
    }
    return 0;
}
