// The port list's mapping: records from a lister stand in for the system's
// ports; by-id links and device nodes are real files where they matter.
#include "serial/port_lookup.h"
#include "serial/port_map.h"
#include "support/port_holders.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

PortRecord usb(const char *node, quint16 vid, quint16 pid, const char *serial, const char *description,
               const char *byId = "")
{
    PortRecord r;
    r.systemLocation = QString::fromLatin1(node);
    r.portName = r.systemLocation.section(QLatin1Char('/'), -1);
    r.hasIds = true;
    r.vendorId = vid;
    r.productId = pid;
    r.serialNumber = QString::fromLatin1(serial);
    r.description = QString::fromLatin1(description);
    r.byIdName = QString::fromLatin1(byId);
    return r;
}

PortRecord uart(const char *node)
{
    PortRecord r;
    r.systemLocation = QString::fromLatin1(node);
    r.portName = r.systemLocation.section(QLatin1Char('/'), -1);
    return r;
}

const PortRecord kFtdi = usb("/dev/ttyUSB0", 0x0403, 0x6001, "A50285BI", "FT232R USB UART",
                             "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
const PortRecord kCh340 = usb("/dev/ttyUSB1", 0x1a86, 0x7523, "", "USB-Serial CH340");
const PortRecord kAcm = usb("/dev/ttyACM0", 0x2341, 0x0043, "8573", "Arduino Uno");
const PortRecord kCp2102 = usb("/dev/ttyUSB0", 0x10c4, 0xea60, "0001", "CP2102 USB to UART Bridge Controller");

QStringList devices(const PortMap &map, int upTo)
{
    QStringList out;
    for (int n = 1; n <= upTo; ++n)
        out << map.device(n);
    return out;
}

PortRecord renamed(PortRecord r, const char *node)
{
    r.systemLocation = QString::fromLatin1(node);
    r.portName = r.systemLocation.section(QLatin1Char('/'), -1);
    return r;
}

// One lookup: what the system lists, and the entry open meanwhile (0: none).
struct Step {
    QList<PortRecord> listed;
    int held = 0;
};

// Every lookup keeps the promises an entry makes: the open entry's device
// stays, and no two entries that find their device open the same node.
QString brokenPromise(const PortMap &map, const QString &heldBefore, int held)
{
    if (held && map.device(held) != heldBefore)
        return QStringLiteral("the open COM%1 changed from %2 to %3").arg(held).arg(heldBefore, map.device(held));
    QStringList present;
    for (int n = 1; n <= PortMap::kEntries; ++n) {
        if (map.toolTip(n).contains(QStringLiteral("无此串口")) || map.device(n).isEmpty())
            continue;
        if (present.contains(map.device(n)))
            return QStringLiteral("%1 is under two entries").arg(map.device(n));
        present << map.device(n);
    }
    return {};
}

} // namespace

class PortMapTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        for (int n = 1; n <= PortMap::kEntries; ++n)
            qunsetenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData());
    }

    void orderOfFoundPorts_data()
    {
        QTest::addColumn<QList<PortRecord>>("listed");
        QTest::addColumn<QStringList>("expected"); // COM1 .. COM4
        QTest::newRow("nothing found: the on-board names")
            << QList<PortRecord>{} << QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
        QTest::newRow("adapters before UARTs, each by name")
            << QList<PortRecord>{uart("/dev/ttyS1"), kCh340, uart("/dev/ttyS0"), kAcm, kFtdi}
            << QStringList{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"};
        QTest::newRow("ttyUSB2 before ttyUSB10")
            << QList<PortRecord>{usb("/dev/ttyUSB10", 1, 1, "b", "x"), usb("/dev/ttyUSB2", 1, 1, "a", "x")}
            << QStringList{"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS2", "/dev/ttyS3"};
        QTest::newRow("a USB name without identifiers is still an adapter")
            << QList<PortRecord>{uart("/dev/ttyS4"), uart("/dev/ttyUSB3")}
            << QStringList{"/dev/ttyUSB3", "/dev/ttyS4", "/dev/ttyS2", "/dev/ttyS3"};
        QTest::newRow("an ACM name without identifiers is an adapter too")
            << QList<PortRecord>{kFtdi, uart("/dev/ttyACM1")}
            << QStringList{"/dev/ttyACM1", "/dev/ttyUSB0", "/dev/ttyS2", "/dev/ttyS3"};
        QTest::newRow("the same node listed twice takes one entry")
            << QList<PortRecord>{kFtdi, kFtdi, uart("/dev/ttyS0")}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS3"};
    }

    void orderOfFoundPorts()
    {
        QFETCH(QList<PortRecord>, listed);
        QFETCH(QStringList, expected);
        PortMap map(std::make_unique<TableLister>(&listed));
        map.lookup();
        QCOMPARE(devices(map, 4), expected);
    }

    void toolTipsSayWhatAnEntryOpens()
    {
        QList<PortRecord> now{kCh340, kFtdi, uart("/dev/ttyS0")};
        PortMap map(std::make_unique<TableLister>(&now));
        map.lookup();
        QCOMPARE(map.toolTip(1), QStringLiteral("/dev/ttyUSB0 — FT232R USB UART, 序列号 A50285BI (0403:6001)\n"
                                                "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
        QCOMPARE(map.toolTip(2), QStringLiteral("/dev/ttyUSB1 — USB-Serial CH340 (1a86:7523)"));
        QCOMPARE(map.toolTip(3), QStringLiteral("/dev/ttyS0 — 本机串口"));
        QCOMPARE(map.toolTip(4), QStringLiteral("/dev/ttyS3 — 无此串口"));

        PortRecord withMaker = kCh340;
        withMaker.manufacturer = QStringLiteral("wch.cn");
        QCOMPARE(PortMap::details(withMaker), QStringLiteral("USB-Serial CH340, wch.cn (1a86:7523)"));

        now = {kCh340}; // the FTDI adapter is pulled out
        map.lookup();
        QCOMPARE(map.device(1), QStringLiteral("/dev/ttyUSB0"));
        QVERIFY2(map.toolTip(1).startsWith(QStringLiteral("/dev/ttyUSB0 — 无此串口：FT232R USB UART")),
                 qPrintable(map.toolTip(1)));
    }

    // An adapter keeps its entry by what it is, not by the node it gets.
    void adaptersAreFollowedByIdentity()
    {
        QList<PortRecord> now{kFtdi, kCh340};
        PortMap map(std::make_unique<TableLister>(&now));
        map.lookup();
        QCOMPARE(devices(map, 3), (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS2"}));

        now = {kCh340}; // FTDI out: its entry waits for it
        map.lookup();
        QCOMPARE(devices(map, 3), (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS2"}));

        now = {kCh340, kCp2102}; // another adapter gets the free node ttyUSB0
        map.lookup();
        QCOMPARE(devices(map, 3), (QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB0"}));
        QVERIFY(map.toolTip(1).contains(QStringLiteral("无此串口")));
        QVERIFY(map.toolTip(3).contains(QStringLiteral("CP2102")));

        // The FTDI comes back as ttyUSB2, without its by-id link yet; the
        // CP2102 is gone again; the CH340 comes back as ttyUSB4 (no serial).
        PortRecord ftdiBack = renamed(kFtdi, "/dev/ttyUSB2");
        ftdiBack.byIdName.clear();
        now = {renamed(kCh340, "/dev/ttyUSB4"), ftdiBack};
        map.lookup();
        QCOMPARE(devices(map, 4), (QStringList{"/dev/ttyUSB2", "/dev/ttyUSB4", "/dev/ttyUSB0", "/dev/ttyS3"}));
        QVERIFY(map.toolTip(1).contains(QStringLiteral("FT232R")));
        QVERIFY(map.toolTip(3).contains(QStringLiteral("无此串口")));

        // A second CH340 of the same model is another adapter: a new entry.
        now = {renamed(kCh340, "/dev/ttyUSB4"), ftdiBack, renamed(kCh340, "/dev/ttyUSB5")};
        map.lookup();
        QCOMPARE(devices(map, 4), (QStringList{"/dev/ttyUSB2", "/dev/ttyUSB4", "/dev/ttyUSB0", "/dev/ttyUSB5"}));
    }

    // The four ports of one FT4232 share a serial number; their by-id names differ.
    void portsOfOneChipKeepTheirOwnEntries()
    {
        QList<PortRecord> now;
        for (int i = 0; i < 4; ++i)
            now << usb(qPrintable(QStringLiteral("/dev/ttyUSB%1").arg(i)), 0x0403, 0x6011, "FT4XYZ", "Quad RS232-HS",
                       qPrintable(QStringLiteral("usb-FTDI_Quad_RS232-HS_FT4XYZ-if0%1-port0").arg(i)));
        PortMap map(std::make_unique<TableLister>(&now));
        map.lookup();
        // Re-enumerated in the opposite order after a replug.
        QList<PortRecord> back;
        for (int i = 0; i < 4; ++i)
            back << renamed(now[i], qPrintable(QStringLiteral("/dev/ttyUSB%1").arg(7 - i)));
        now = back;
        map.lookup();
        QCOMPARE(devices(map, 5),
                 (QStringList{"/dev/ttyUSB7", "/dev/ttyUSB6", "/dev/ttyUSB5", "/dev/ttyUSB4", "/dev/ttyS4"}));
    }

    // Links under by-id and the nodes they name are one device, on real files.
    void byIdLinksAreTheirNode()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString node = dir.filePath(QStringLiteral("ttyUSB0"));
        QFile f(node);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("serial/by-id")));
        const QString link = dir.filePath(QStringLiteral("serial/by-id/usb-1a86_USB_Serial-if00-port0"));
        QVERIFY(QFile::link(node, link));

        PortRecord atNode = renamed(kCh340, qPrintable(node));
        PortRecord atLink = renamed(kCh340, qPrintable(link));
        QList<PortRecord> now{atLink, atNode};
        PortMap map(std::make_unique<TableLister>(&now));
        map.lookup();
        QCOMPARE(devices(map, 2), (QStringList{node, "/dev/ttyS1"}));
        QVERIFY2(map.toolTip(1).endsWith(QStringLiteral("/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0")),
                 qPrintable(map.toolTip(1)));

        // Named by hand through its link: no second entry for the same node,
        // and the hand-named entry still tells what it is.
        qputenv("ZPV4120_COM3", QFile::encodeName(link));
        map.lookup();
        QCOMPARE(map.device(3), link);
        QVERIFY(map.toolTip(3).contains(QStringLiteral("USB-Serial CH340")));
        QCOMPARE(devices(map, 5).count(node), 1);

        PortMap fresh(std::make_unique<TableLister>(&now));
        fresh.lookup();
        QCOMPARE(devices(fresh, 3), (QStringList{"/dev/ttyS0", "/dev/ttyS1", link}));
        QCOMPARE(fresh.toolTip(1), QStringLiteral("/dev/ttyS0 — 无此串口"));
    }

    void environmentNamesComeFirst()
    {
        QList<PortRecord> now{kFtdi, kCh340};
        qputenv("ZPV4120_COM1", "/dev/pts/77");
        PortMap map(std::make_unique<TableLister>(&now));
        map.lookup();
        QCOMPARE(devices(map, 4), (QStringList{"/dev/pts/77", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS3"}));
        QCOMPARE(map.toolTip(1), QStringLiteral("/dev/pts/77"));
        QVERIFY(PortMap::namedByEnvironment(1));
        QVERIFY(!PortMap::namedByEnvironment(2));
    }

    // Cases where an entry's tooltip, its device and "adapters keep their
    // entry" disagreed: each row is a run of lookups, then COM1 to COM4 and
    // whether each tooltip says nothing is behind it.
    void entriesKeepTheirWord_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<bool>>("absent");
        const PortRecord bare = uart("/dev/ttyUSB0"); // the same node, its USB ids not known yet
        QTest::newRow("listed first without USB ids, then with them")
            << QList<Step>{{{bare}, 0}, {{kFtdi}, 0}}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}
            << QList<bool>{false, true, true, true};
        QTest::newRow("listed with USB ids, once without, then unplugged")
            << QList<Step>{{{kFtdi}, 0}, {{bare}, 0}, {{}, 0}}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}
            << QList<bool>{true, true, true, true};
        const PortRecord cloneA =
            usb("/dev/ttyUSB0", 0x1a86, 0x55d4, "0123", "USB Single Serial", "usb-1a86_USB_Single_Serial_0123-if00");
        const PortRecord cloneB = usb("/dev/ttyUSB1", 0x1a86, 0x55d4, "0123", "USB Single Serial");
        QTest::newRow("two clones, one without a by-id link: the first unplugged")
            << QList<Step>{{{cloneA, cloneB}, 0}, {{cloneB}, 0}}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS2", "/dev/ttyS3"}
            << QList<bool>{true, false, true, true};
        QTest::newRow("two clones: the first back")
            << QList<Step>{{{cloneA, cloneB}, 0}, {{cloneB}, 0}, {{cloneA, cloneB}, 0}}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS2", "/dev/ttyS3"}
            << QList<bool>{false, false, true, true};
        const PortRecord back = renamed(kFtdi, "/dev/ttyUSB1");
        QTest::newRow("replugged while its entry is open, then closed")
            << QList<Step>{{{kFtdi}, 0}, {{back}, 1}, {{back}, 0}}
            << QStringList{"/dev/ttyUSB1", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}
            << QList<bool>{false, true, true, true};
        QTest::newRow("replugged while its entry is open, still open")
            << QList<Step>{{{kFtdi}, 0}, {{back}, 1}}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}
            << QList<bool>{false, true, true, true};
        // Listed before udev has made its by-id link: only the serial number
        // tells it from the one that is open.
        const PortRecord secondFtdi = usb("/dev/ttyUSB1", 0x0403, 0x6001, "A9K7Q2ZX", "FT232R USB UART");
        QTest::newRow("a second one of the same kind plugged in while the first is open")
            << QList<Step>{{{kFtdi}, 0}, {{kFtdi, secondFtdi}, 1}}
            << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS2", "/dev/ttyS3"}
            << QList<bool>{false, false, true, true};
        QTest::newRow("open on its on-board name, which is then listed")
            << QList<Step>{{{}, 0}, {{uart("/dev/ttyS2")}, 3}, {{uart("/dev/ttyS2")}, 0}}
            << QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"}
            << QList<bool>{true, true, false, true};
    }

    void entriesKeepTheirWord()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QStringList, expected);
        QFETCH(QList<bool>, absent);
        QList<PortRecord> now;
        PortMap map(std::make_unique<TableLister>(&now));
        for (int i = 0; i < steps.size(); ++i) {
            now = steps[i].listed;
            const QString before = steps[i].held ? map.device(steps[i].held) : QString();
            map.lookup(steps[i].held);
            const QString broken = brokenPromise(map, before, steps[i].held);
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("lookup %1: %2").arg(i + 1).arg(broken)));
        }
        QCOMPARE(devices(map, 4), expected);
        for (int n = 1; n <= 4; ++n)
            QVERIFY2(map.toolTip(n).contains(QStringLiteral("无此串口")) == absent[n - 1],
                     qPrintable(QStringLiteral("COM%1: %2").arg(n).arg(map.toolTip(n))));
    }

    // The open port's entry is left alone whatever the lookup finds.
    void openPortKeepsItsMapping()
    {
        QList<PortRecord> now{kFtdi};
        PortMap map(std::make_unique<TableLister>(&now));
        map.lookup();
        const QString tip = map.toolTip(1);
        now = {kCp2102}; // another adapter now answers at ttyUSB0
        map.lookup(1);
        QCOMPARE(map.device(1), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(map.toolTip(1), tip);
        QCOMPARE(map.device(2), QStringLiteral("/dev/ttyS1")); // and it is not listed twice
        map.lookup(); // closed again: the FTDI is not there, the CP2102 is new
        QVERIFY(map.toolTip(1).contains(QStringLiteral("无此串口")));
        QCOMPARE(map.device(2), QStringLiteral("/dev/ttyUSB0"));
    }

    // A found UART already under an earlier entry is not opened a second time
    // through its on-board name.
    void onBoardNameOfAFoundPort()
    {
        QList<PortRecord> now{kFtdi, uart("/dev/ttyS4")};
        PortMap map(std::make_unique<TableLister>(&now));
        map.lookup();
        QCOMPARE(devices(map, 5), (QStringList{"/dev/ttyUSB0", "/dev/ttyS4", "/dev/ttyS2", "/dev/ttyS3", ""}));
        QCOMPARE(map.toolTip(5), QStringLiteral("无此串口（/dev/ttyS4 已在 COM2）"));
        qputenv("ZPV4120_COM1", "/dev/ttyS2"); // by hand, the same
        QCOMPARE(map.device(3), QString());
        QCOMPARE(map.device(1), QStringLiteral("/dev/ttyS2"));
    }

    void moreAdaptersThanEntries()
    {
        QList<PortRecord> now;
        for (int i = 0; i < PortMap::kEntries + 3; ++i)
            now << usb(qPrintable(QStringLiteral("/dev/ttyUSB%1").arg(i)), 1, 2, qPrintable(QString::number(i)), "x");
        PortMap map(std::make_unique<TableLister>(&now));
        map.lookup();
        QCOMPARE(map.device(PortMap::kEntries), QStringLiteral("/dev/ttyUSB%1").arg(PortMap::kEntries - 1));
    }

    // The system lister: QSerialPortInfo's ports with the by-id name added.
    void systemListerAddsByIdNames()
    {
        const QList<QSerialPortInfo> system = QSerialPortInfo::availablePorts();
        if (system.isEmpty())
            QSKIP("this machine has no serial port for QSerialPortInfo to find");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::link(system[0].systemLocation(), dir.filePath(QStringLiteral("usb-Test_Adapter-if00"))));
        SystemPortLister lister(dir.path());
        const QList<PortRecord> listed = lister.ports();
        QCOMPARE(listed.size(), system.size());
        bool seen = false;
        for (const PortRecord &r : listed) {
            if (r.systemLocation == system[0].systemLocation()) {
                QCOMPARE(r.byIdName, QStringLiteral("usb-Test_Adapter-if00"));
                QCOMPARE(r.portName, system[0].portName());
                seen = true;
            } else {
                QVERIFY(r.byIdName.isEmpty());
            }
        }
        QVERIFY(seen);
    }
};

QTEST_GUILESS_MAIN(PortMapTest)
#include "test_port_map.moc"
