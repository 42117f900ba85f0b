// The port list on Linux as the operator meets it: the adapters the lookup
// finds, the tooltips that say what each entry opens, the lookup when the list
// drops down, and what the window says when an open fails.
#include "serial/comm_control.h"
#include "serial/port_lookup.h"
#include "support/waits.h"
#include "support/message_catcher.h"
#include "support/port_holders.h"
#include "support/pty_pair.h"
#include "frm_main.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <QTextDocument>

#include <memory>
#include <sys/stat.h>

namespace {

const QString kLampTip = QStringLiteral("数据采集通讯状态指示");

// A pty standing where a USB adapter's node would be.
PortRecord adapterAt(const PtyPair &pty, const char *name, quint16 vid, quint16 pid, const char *description)
{
    PortRecord r;
    r.systemLocation = pty.path();
    r.portName = QString::fromLatin1(name);
    r.description = QString::fromLatin1(description);
    r.hasIds = true;
    r.vendorId = vid;
    r.productId = pid;
    return r;
}

void clearPortEnvironment()
{
    for (int n = 1; n <= 25; ++n)
        qunsetenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData());
}

void mapPath(int n, const QString &path)
{
    qputenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData(), QFile::encodeName(path));
}

// A path of the given kind that no serial port opens.
QString unopenable(const QTemporaryDir &dir, const QString &kind)
{
    const QString path = dir.filePath(QStringLiteral("port-") + kind.section(QLatin1Char(' '), 0, 0));
    if (kind == QLatin1String("directory"))
        QDir().mkdir(path);
    else if (kind == QLatin1String("plain file"))
        QFile(path).open(QIODevice::WriteOnly);
    else if (kind == QLatin1String("fifo"))
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
    else if (kind == QLatin1String("/dev/null"))
        return QStringLiteral("/dev/null");
    return path;
}

// What Qt shows for a text in a label or tooltip of this format: HTML is
// rendered, a plain text stands as it is.
QString shownText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument d;
    d.setHtml(text);
    return d.toPlainText();
}

} // namespace

class PortListTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearPortEnvironment(); }
    void cleanupTestCase() { clearPortEnvironment(); }

    // No environment: the adapter the lookup finds is COM1, opened at start-up.
    void foundAdapterIsCom1()
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        QList<PortRecord> now{adapterAt(pty, "ttyUSB0", 0x1a86, 0x7523, "USB-Serial CH340")};
        MessageCatcher catcher;
        frmMain w(std::make_unique<TableLister>(&now));

        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM1"));
        QCOMPARE(w.Combo1->itemData(0, Qt::ToolTipRole).toString(),
                 pty.path() + QStringLiteral(" — USB-Serial CH340 (1a86:7523)"));
        QCOMPARE(w.Combo1->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyS1 — 无此串口"));
        QCOMPARE(w.Combo1->count(), 25);
        QCOMPARE(w.frontLamp(), w.imgConnected);
        QCOMPARE(w.imgNotConnected->toolTip(), kLampTip);
        QVERIFY(w.MSComm1->Output(hexBytes("010300")));
        QCOMPARE(pty.readBytes(3), hexBytes("010300"));
        QVERIFY(catcher.messages.isEmpty());
    }

    // COM1 named by the environment: start-up opens it without a lookup and
    // paints the window; the lookup comes in the next turns and fills the
    // tooltips of the entries it finds ports for.
    void tooltipsLookedUpAfterFirstPaint()
    {
        PtyPair com1, adapter;
        QVERIFY(com1.ok() && adapter.ok());
        com1.mapPort(1);
        QList<PortRecord> now{adapterAt(adapter, "ttyUSB0", 0x0403, 0x6001, "FT232R USB UART")};
        int asked = 0;
        struct CountingLister : TableLister {
            CountingLister(const QList<PortRecord> *now, int &asked) : TableLister(now), asked(asked) {}
            QList<PortRecord> ports() const override
            {
                ++asked;
                return TableLister::ports();
            }
            int &asked;
        };
        MessageCatcher catcher;
        frmMain w(std::make_unique<CountingLister>(&now, asked));
        QVERIFY(w.MSComm1->PortOpen());
        const auto tips = [&w] {
            QStringList all;
            for (int i = 0; i < w.Combo1->count(); ++i)
                all << w.Combo1->itemData(i, Qt::ToolTipRole).toString();
            return all.join(QLatin1Char('\n'));
        };
        QCOMPARE(asked, 0);
        QVERIFY(tips().contains(com1.path()));
        QVERIFY(!tips().contains(adapter.path()));

        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(tips().contains(adapter.path() + QStringLiteral(" — FT232R USB UART (0403:6001)")),
                                 kHangMs);
        QCOMPARE(asked, 1);
        QVERIFY(tips().contains(com1.path()));
        QCOMPARE(w.Combo1->currentText(), QStringLiteral("COM1"));
        QVERIFY(catcher.messages.isEmpty());

        // Looked up by the start-up open: the first paint asks no more.
        qunsetenv("ZPV4120_COM1");
        PtyPair found;
        QVERIFY(found.ok());
        now = {adapterAt(found, "ttyUSB0", 0x1a86, 0x7523, "USB-Serial CH340")};
        asked = 0;
        frmMain again(std::make_unique<CountingLister>(&now, asked));
        QVERIFY(again.MSComm1->PortOpen());
        QCOMPARE(asked, 1);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTest::qWait(100); // the turns after the first paint
        QCOMPARE(asked, 1);
    }

    // Dropping the list down looks again: what was plugged in shows, nothing
    // runs, the chosen entry, the typed text and the open port stay.
    void dropDownLooksAgain()
    {
        PtyPair first, second;
        QVERIFY(first.ok() && second.ok());
        QList<PortRecord> now{adapterAt(first, "ttyUSB0", 0x1a86, 0x7523, "USB-Serial CH340")};
        MessageCatcher catcher;
        frmMain w(std::make_unique<TableLister>(&now));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.MSComm1->PortOpen());
        const QString com1Tip = w.Combo1->itemData(0, Qt::ToolTipRole).toString();
        w.Combo1->lineEdit()->setText(QStringLiteral("CO"));

        // Plugged in meanwhile; and the open adapter no longer listed, as an
        // exclusively held node can be.
        now = {adapterAt(second, "ttyUSB1", 0x0403, 0x6001, "FT232R USB UART")};
        QCOMPARE(w.Combo1->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyS1 — 无此串口"));
        w.Combo1->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(w.Combo1->view()->isVisible(), kHangMs);
        QCOMPARE(w.Combo1->itemData(1, Qt::ToolTipRole).toString(),
                 second.path() + QStringLiteral(" — FT232R USB UART (0403:6001)"));
        QCOMPARE(w.Combo1->itemData(0, Qt::ToolTipRole).toString(), com1Tip);
        w.Combo1->hidePopup();

        QCOMPARE(w.Combo1->currentIndex(), 0);
        QCOMPARE(w.Combo1->lineEdit()->text(), QStringLiteral("CO"));
        QCOMPARE(w.state.CommNum, 1);
        QVERIFY(w.MSComm1->PortOpen());
        QVERIFY(w.MSComm1->Output(hexBytes("AA")));
        QCOMPARE(first.readBytes(1), hexBytes("AA"));
        QVERIFY(second.drain().isEmpty());
        QVERIFY(catcher.messages.isEmpty());

        // Closed, the chosen entry's own tooltip changes: the typed text stays.
        w.Command1->click();
        w.Combo1->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(w.Combo1->view()->isVisible(), kHangMs);
        QVERIFY2(w.Combo1->itemData(0, Qt::ToolTipRole).toString().contains(QStringLiteral("无此串口")),
                 qPrintable(w.Combo1->itemData(0, Qt::ToolTipRole).toString()));
        w.Combo1->hidePopup();
        QCOMPARE(w.Combo1->lineEdit()->text(), QStringLiteral("CO"));
        QCOMPARE(w.Combo1->currentIndex(), 0);

        // The new entry is the new adapter.
        w.Combo1->setCurrentIndex(1);
        emit w.Combo1->activated(1);
        QVERIFY(w.MSComm1->PortOpen());
        QVERIFY(w.MSComm1->Output(hexBytes("BB")));
        QCOMPARE(second.readBytes(1), hexBytes("BB"));
    }

    void failedOpenSaysWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("missing path") << "missing" << "找不到设备 ";
        QTest::newRow("held by another program") << "held" << " 正被其他程序占用：sleep（进程号 ";
        QTest::newRow("no serial port") << "directory" << "该路径不是串口设备";
    }

    // The box keeps its words and title; the reason is its informative text
    // and stays on the red lamp until an open works.
    void failedOpenSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        PtyPair pty;
        QVERIFY(pty.ok());
        QProcess holder;
        QString path = kind == QLatin1String("missing") ? dir.filePath(QStringLiteral("ttyUSB9")) : unopenable(dir, kind);
        if (kind == QLatin1String("held")) {
            path = pty.path();
            if (!startHolder(holder, path))
                QSKIP("flock(1) or sleep(1) is not installed");
            QTRY_VERIFY_WITH_TIMEOUT(holderReady(holder, path), kHangMs);
        }
        mapPath(1, path);
        QList<PortRecord> none;
        MessageCatcher catcher;
        frmMain w(std::make_unique<TableLister>(&none));

        // Start-up: silent, but the lamp already knows.
        QVERIFY(!w.MSComm1->PortOpen());
        QVERIFY2(w.imgNotConnected->toolTip().contains(says), qPrintable(w.imgNotConnected->toolTip()));
        QVERIFY(catcher.messages.isEmpty());

        w.cmdCom->click();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
        const CaughtMessage &m = catcher.messages[0];
        QCOMPARE(m.text, QStringLiteral("串口已打开或被占用！"));
        QCOMPARE(m.title, QStringLiteral("出错提示"));
        QCOMPARE(m.icon, QMessageBox::Warning);
        QVERIFY2(m.informativeText.contains(path), qPrintable(m.informativeText));
        QVERIFY2(m.informativeText.contains(says), qPrintable(m.informativeText));
        if (kind == QLatin1String("held"))
            QVERIFY(m.informativeText.contains(QStringLiteral("进程号 %1）").arg(holder.processId())));
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        QCOMPARE(w.imgNotConnected->toolTip(), kLampTip + QLatin1Char('\n') + m.informativeText);

        // The next open that works takes the reason away.
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished();
        }
        pty.mapPort(1);
        w.cmdCom->click();
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.imgNotConnected->toolTip(), kLampTip);
        QCOMPARE(catcher.messages.size(), 1);
    }

    void unopenablePortShowsRed_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"missing", "/dev/null", "directory", "fifo", "plain file"})
            QTest::newRow(kind) << kind;
    }

    // A port selection whose open fails, at start-up or by the operator, puts
    // the red lamp in front, still without a message.
    void unopenablePortShowsRed()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = unopenable(dir, kind);
        QList<PortRecord> none;
        {
            mapPath(1, path);
            MessageCatcher catcher;
            frmMain w(std::make_unique<TableLister>(&none));
            QVERIFY(!w.MSComm1->PortOpen());
            QVERIFY(w.state.CommReady);
            QCOMPARE(w.frontLamp(), w.imgNotConnected);
            QVERIFY(catcher.messages.isEmpty());
        }
        PtyPair com1, com3;
        QVERIFY(com1.ok() && com3.ok());
        com1.mapPort(1);
        mapPath(2, path);
        com3.mapPort(3);
        MessageCatcher catcher;
        frmMain w(std::make_unique<TableLister>(&none));
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgConnected);
        w.Combo1->setCurrentIndex(2); // a port that opens: the lamp stays
        emit w.Combo1->activated(2);
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgConnected);
        w.Combo1->setCurrentIndex(1); // one that does not
        emit w.Combo1->activated(1);
        QVERIFY(!w.MSComm1->PortOpen());
        QVERIFY(w.state.CommReady);
        QCOMPARE(w.state.CommNum, 2);
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        QVERIFY(w.imgNotConnected->toolTip().startsWith(kLampTip + QLatin1Char('\n')));
        QVERIFY(catcher.messages.isEmpty());
    }

    // Texts from outside the tool show as the characters they are: another
    // program's name in the busy box and the lamp's tooltip, an adapter's
    // description and manufacturer in the list of ports found and in its
    // entry's tooltip.
    void outsideTextsShowAsTheyAre()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A program whose name looks like HTML (the name is the file run) holds the port.
        const QString name = QStringLiteral("<h1>RUN rm -rf");
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
        if (sleep.isEmpty() || flock.isEmpty())
            QSKIP("flock(1) or sleep(1) is not installed");
        const QString program = dir.filePath(name);
        QVERIFY(QFile::link(sleep, program));
        PtyPair held, adapter;
        QVERIFY(held.ok() && adapter.ok());
        QProcess holder;
        holder.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        holder.start(flock, {QStringLiteral("--no-fork"), QStringLiteral("-x"), held.path(), program, QStringLiteral("600")});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(lockedElsewhere(held.path()) && [&] {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(holder.processId()));
            return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toUtf8();
        }(), kHangMs);
        mapPath(1, held.path());
        mapPath(2, dir.filePath(QStringLiteral("ttyUSB9")));
        PortRecord r = adapterAt(adapter, "ttyUSB0", 0x1a86, 0x7523, "<b>USB</b> <i>Serial</i>");
        r.manufacturer = QStringLiteral("<font color=red>QinHeng</font>");
        QList<PortRecord> found{r};
        frmMain w(std::make_unique<TableLister>(&found));
        QVERIFY(!w.MSComm1->PortOpen());
        QVERIFY2(shownText(w.imgNotConnected->toolTip()).contains(name), qPrintable(w.imgNotConnected->toolTip()));

        // The boxes as they stand on the screen, for the busy port and the missing one.
        QStringList shown;
        QTimer reader;
        connect(&reader, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
            shown << (label ? shownText(label->text(), label->textFormat()) : QString());
            box->button(QMessageBox::Ok)->click();
        });
        reader.start(5);
        w.cmdCom->click();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, kHangMs);
        QVERIFY2(shown[0].contains(QStringLiteral("正被其他程序占用：") + name), qPrintable(shown[0]));

        w.Combo1->setCurrentIndex(1);
        emit w.Combo1->activated(1);
        w.cmdCom->click();
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, kHangMs);
        QVERIFY2(shown[1].contains(QStringLiteral("<b>USB</b> <i>Serial</i>")), qPrintable(shown[1]));
        QVERIFY2(shown[1].contains(QStringLiteral("<font color=red>QinHeng</font>")), qPrintable(shown[1]));
        QVERIFY2(shownText(w.imgNotConnected->toolTip()).contains(QStringLiteral("<b>USB</b>")),
                 qPrintable(w.imgNotConnected->toolTip()));

        // The adapter's entry (the third: COM1 and COM2 are mapped) says it too.
        const QString tip = w.Combo1->itemData(2, Qt::ToolTipRole).toString();
        QVERIFY2(shownText(tip).contains(QStringLiteral("<b>USB</b> <i>Serial</i>")), qPrintable(tip));
    }
};

QTEST_MAIN(PortListTest)
#include "test_port_list.moc"
