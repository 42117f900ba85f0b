#include "read_once.h"

#include "records/frame_note.h"
#include "records/readings_record.h"
#include "serial/comm_control.h"
#include "frm_main.h"
#include "serial/port_control.h"
#include "serial/port_lookup.h"
#include "serial/port_map.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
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
    if (c.exception && got.size() == 5 && c.crcRight)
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

} // namespace

int readRegistersOnce(const ReadOnceOptions &o)
{
    // The device asked for becomes COM1 by the tool's one port rule: a device
    // named on the command line as it is, another entry as the port map finds
    // it. Start-up opens COM1, and must not open some other port's device on
    // the way (on a bench that may be another controller's line).
    QString asked = o.device;
    if (asked.isEmpty() && o.port != 1) {
        PortMap ports(makeSystemPortLister());
        ports.lookup();
        asked = ports.device(o.port);
    }
    if (!asked.isEmpty())
        qputenv("ZPV4120_COM1", QFile::encodeName(asked));
    frmMain w; // start-up opens COM1 at 9600 as it does for the window
    CommControl &line = *w.MSComm1;
    if (o.baud != 9600) {
        line.setPortOpen(false);
        line.setSettings(PortControl::settingsText(o.baud));
        line.setPortOpen(true);
    }
    // The device the window's port map chose, as the open really tried it.
    const QByteArray device = line.device().toLocal8Bit();
    const QByteArray port = QStringLiteral("COM%1").arg(o.port).toLatin1();
    const auto fail = [&](const QString &why) {
        std::fprintf(stderr, "zpv4120: %s (%s) %s\n", port.constData(), device.constData(), why.toLocal8Bit().constData());
        return 1;
    };
    if (!line.PortOpen())
        return fail(QStringLiteral("could not be opened: %1").arg(line.lastError()));
    w.txtStationID->setText(QString::number(o.station));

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
    // Connected after the window's own handler, so the rows are filled by then.
    QObject::connect(&line, &CommControl::OnComm, &loop, [&] {
        if (line.CommEvent() == CommControl::EvReceive)
            loop.exit(Rows);
        else if (line.CommEvent() == CommControl::EvDeviceLost)
            loop.exit(Lost);
    });
    QTimer::singleShot(kReplyWaitMs, &loop, [&] { loop.exit(Timeout); });
    w.comDoOnce->click();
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

    for (int k = 0; k < int(w.txtValue.size()); ++k) {
        QString row = w.txtValue[std::size_t(k)]->text();
        if (o.labels) {
            const zpv::rec::RowLabel &l = zpv::rec::kRowLabels[k];
            row = QString::fromUtf8(l.name) + QLatin1Char('=') + row;
            if (*l.unit)
                row += QLatin1Char(' ') + QString::fromUtf8(l.unit);
        }
        std::printf("%s\n", row.toLocal8Bit().constData());
    }
    return 0;
}
