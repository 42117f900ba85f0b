// --read-once in this process, with no ZPV4120_COMn set: the port map's lookup
// alone decides which device port N opens, and no other entry's device is
// opened on the way.
#include "support/sim_process.h"
#include "read_once.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Lists the given nodes as three USB adapters, in the order entries take them.
class AdapterLister : public PortLister {
public:
    explicit AdapterLister(QStringList nodes) : m_nodes(std::move(nodes)) {}
    QList<PortRecord> ports() const override
    {
        QList<PortRecord> out;
        for (int k = 0; k < m_nodes.size(); ++k) {
            PortRecord r;
            r.portName = QStringLiteral("ttyUSB%1").arg(k);
            r.systemLocation = m_nodes[k];
            r.description = QStringLiteral("USB Serial");
            out << r;
        }
        return out;
    }

private:
    QStringList m_nodes;
};

} // namespace

class ReadOnceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        for (int n = 1; n <= 25; ++n)
            qunsetenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData());
    }

    // Port N is the Nth adapter listed: the third is the simulator, the first
    // two are files watched for any open.
    void portOpensItsOwnAdapterOnly_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("status");
        QTest::newRow("COM3: the simulator") << 3 << 0;
        QTest::newRow("COM2: a plain file, no reply") << 2 << 1;
    }
    void portOpensItsOwnAdapterOnly()
    {
        QFETCH(int, port);
        QFETCH(int, status);
        SimProcess sim;
        QVERIFY(sim.ok());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QStringList nodes;
        QList<int> watches;
        for (const char *name : {"com1", "com2"}) {
            const QString node = dir.filePath(QLatin1String(name));
            QFile f(node);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            watches << ::inotify_add_watch(watch, QFile::encodeName(node).constData(), IN_OPEN);
            QVERIFY(watches.last() >= 0);
            nodes << node;
        }
        nodes << sim.path();

        ReadOnceOptions options;
        options.port = port;
        QCOMPARE(readRegistersOnce(options, std::make_unique<AdapterLister>(nodes)), status);

        // Which of the two files saw an open: none for COM3, only com2 for COM2.
        QList<int> opened;
        alignas(inotify_event) char events[4096];
        for (ssize_t n = ::read(watch, events, sizeof events); n > 0; n = ::read(watch, events, sizeof events))
            for (char *p = events; p < events + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (!opened.contains(e->wd))
                    opened << e->wd;
                p += sizeof(inotify_event) + e->len;
            }
        ::close(watch);
        QCOMPARE(opened, port == 2 ? QList<int>{watches[1]} : QList<int>{});
    }
};

QTEST_GUILESS_MAIN(ReadOnceTest)
#include "test_read_once.moc"
