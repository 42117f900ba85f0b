// Ports on Windows: port n is COMn, and what the system lists is told by the
// names a Windows user knows (COM3, not \\.\COM3).
#include "serial/open_failure.h"
#include "serial/port_lookup.h"
#include "serial/port_map.h"
#include "support/table_lister.h"

#include <QSerialPort>
#include <QTest>

#include <memory>

namespace {

// Records as Qt Serial Port gives them on Windows.
PortRecord com(int n, const char *description = "", const char *manufacturer = "", quint16 vid = 0,
               quint16 pid = 0)
{
    PortRecord r;
    r.portName = QStringLiteral("COM%1").arg(n);
    r.systemLocation = QStringLiteral("\\\\.\\COM%1").arg(n);
    r.description = QString::fromUtf8(description);
    r.manufacturer = QString::fromUtf8(manufacturer);
    r.hasIds = vid != 0;
    r.vendorId = vid;
    r.productId = pid;
    return r;
}

const PortRecord kCh340 = com(3, "USB-SERIAL CH340", "wch.cn", 0x1a86, 0x7523);

} // namespace

class TestWindowsPorts : public QObject {
    Q_OBJECT
private slots:
    // Each entry's tooltip says what the system has as that COM port; the
    // device stays COMn whatever is listed.
    void toolTips_data()
    {
        QTest::addColumn<QList<PortRecord>>("listed");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("tip");
        const QList<PortRecord> two{com(1), kCh340};
        QTest::newRow("an on-board port") << two << 1 << QStringLiteral("COM1 — 本机串口");
        QTest::newRow("an adapter") << two << 3 << QStringLiteral("COM3 — USB-SERIAL CH340, wch.cn (1a86:7523)");
        QTest::newRow("nothing as COM7") << two << 7 << QStringLiteral("COM7 — 无此串口");
        QTest::newRow("nothing at all") << QList<PortRecord>{} << 1 << QStringLiteral("COM1 — 无此串口");
        QTest::newRow("the system's case") << QList<PortRecord>{[] {
            PortRecord r = com(7, "Prolific USB-to-Serial");
            r.portName = QStringLiteral("com7");
            return r;
        }()} << 7 << QStringLiteral("COM7 — Prolific USB-to-Serial");
    }

    void toolTips()
    {
        QFETCH(QList<PortRecord>, listed);
        QFETCH(int, port);
        QFETCH(QString, tip);
        PortMap map(std::make_unique<TableLister>(&listed));
        map.lookup();
        QCOMPARE(map.toolTip(port), tip);
        QCOMPARE(map.device(port), QStringLiteral("COM%1").arg(port));
    }

    // A port plugged in later is told at the next lookup, and one pulled out
    // is told gone; the entries keep their ports.
    void toolTipsFollowTheLookup()
    {
        QList<PortRecord> listed;
        PortMap map(std::make_unique<TableLister>(&listed));
        map.lookup();
        QCOMPARE(map.toolTip(3), QStringLiteral("COM3 — 无此串口"));
        listed = {kCh340};
        map.lookup(3);
        QCOMPARE(map.toolTip(3), QStringLiteral("COM3 — USB-SERIAL CH340, wch.cn (1a86:7523)"));
        QCOMPARE(map.device(1), QStringLiteral("COM1"));
        listed.clear();
        map.lookup();
        QCOMPARE(map.toolTip(3), QStringLiteral("COM3 — 无此串口"));
    }

    // The open's failure names the port asked and the ports there are as
    // COMn, with what each is; the system's own sentence keeps one stop.
    void openFailureNamesPortsAsCom_data()
    {
        QTest::addColumn<int>("portError");
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such port") << int(QSerialPort::DeviceNotFoundError) << QStringLiteral("找不到指定的文件。")
                                      << QStringLiteral("找不到设备 COM7。系统中找到的串口：COM1、COM3（USB-SERIAL CH340, "
                                                        "wch.cn (1a86:7523)）。");
        QTest::newRow("the system's words, English")
            << int(QSerialPort::UnknownError) << QStringLiteral("Invalid function.")
            << QStringLiteral("无法打开 COM7：Invalid function。");
        QTest::newRow("the system's words, Chinese")
            << int(QSerialPort::UnknownError) << QStringLiteral("设备没有连接。\r\n")
            << QStringLiteral("无法打开 COM7：设备没有连接。");
    }

    void openFailureNamesPortsAsCom()
    {
        QFETCH(int, portError);
        QFETCH(QString, systemText);
        QFETCH(QString, reason);
        QList<PortRecord> listed{kCh340, com(1)};
        PortMap map(std::make_unique<TableLister>(&listed));
        map.lookup();
        OpenAttempt attempt;
        attempt.device = map.device(7);
        attempt.portError = portError;
        attempt.systemText = systemText;
        const QString text = explainOpenFailure(attempt, map.listNow());
        QCOMPARE(text, reason);
        QVERIFY(!text.contains(QLatin1String("\\\\.\\")));
    }
};

QTEST_GUILESS_MAIN(TestWindowsPorts)
#include "test_windows_ports.moc"
