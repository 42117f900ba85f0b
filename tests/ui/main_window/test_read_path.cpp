// The single read and the reply handling, with the test playing the
// controller on the other end of a pseudo-terminal.
#include "serial/comm_control.h"
#include "support/message_catcher.h"
#include "support/com1_fixture.h"
#include "support/pty_pair.h"
#include "support/waits.h"
#include "support/window_helpers.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <limits>

// Clicks the window's read button, checks the frame that reaches the other end of the pty, then
// writes replies back and checks rows, texts, lamp and counters. A read checks the boxes, raises
// the request count, and when it sends, sets ReplyKind and the receive threshold. Once that many
// bytes wait, MSComm1 notifies and MSComm1_OnComm raises the receive count and handles the block
// by its ReplyKind. Both counts start at 1, so a label reads "2" after one event. Some tests set
// ReplyKind or the threshold by hand, or call the handler directly, to reach a case without a full
// exchange.
class ReadPathTest : public Com1Fixture {
    Q_OBJECT
private slots:
    // The boxes do not share one conversion. Station and count drop their fraction (2.9 gives 2,
    // 13.9 gives 13), while the function rounds halves to the even number (3.5 gives 4, 2.5 gives
    // 2). A station of 300 or a count of -3 does not fit its byte, which then stays 0 while the
    // frame still goes out.
    void requestFrames_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("count");
        // The reply length that the window waits for: 5 bytes around the data plus 2 for each
        // register. A count of 13 gives 31, 10 gives 25, 2 gives 9 and 0 gives 5.
        QTest::addColumn<int>("threshold");
        // CRC-16/MODBUS of bytes 0..5, low byte first, worked out apart from the codec.
        QTest::addColumn<QString>("crc");
        // Row tags are the frame on the wire.
        QTest::newRow("01 03 00 00 00 0D 84 0F") << "1" << "3" << "0" << "13" << 31 << "84 0F";
        QTest::newRow("01 03 00 00 00 0A C5 CD") << "1" << "3" << "0" << "10" << 25 << "C5 CD";
        QTest::newRow("count 13.9 sends 13") << "1" << "3" << "0" << "13.9" << 31 << "84 0F";
        QTest::newRow("count 0 sends 0") << "1" << "3" << "0" << "0" << 5 << "45 CA";
        // The negative count is treated as 0 for the threshold too: it is 5, not 5 - 6 = -1.
        QTest::newRow("count -3 leaves byte 5 at 0") << "1" << "3" << "0" << "-3" << 5 << "45 CA";
        QTest::newRow("function 3.5 rounds to 4") << "1" << "3.5" << "0" << "13" << 31 << "31 CF";
        QTest::newRow("function 2.5 rounds to 2") << "1" << "2.5" << "0" << "13" << 31 << "B9 CF";
        QTest::newRow("address 300 leaves byte 0 at 0") << "300" << "3" << "0" << "13" << 31 << "85 DE";
        QTest::newRow("blanks and signs") << " +2.9 " << "3" << "\t1" << "2" << 9 << "95 F8";
    }
    void requestFrames()
    {
        QFETCH(QString, station);
        QFETCH(QString, function);
        QFETCH(QString, start);
        QFETCH(QString, count);
        QFETCH(int, threshold);
        QFETCH(QString, crc);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtStationID->setText(station);
        w.txtFunID->setText(function);
        w.txtStartID->setText(start);
        w.txtDataLength->setText(count);
        w.comDoOnce->click();

        const QByteArray sent = com1->readBytes(8);
        // The size is checked first because the checks below index bytes 6 and 7.
        QCOMPARE(sent.size(), 8);
        // Bytes 0..5 by each byte's own conversion.
        static const QHash<QByteArray, QByteArray> heads = {
            {"01 03 00 00 00 0D 84 0F", hexBytes("01030000000D")},
            {"01 03 00 00 00 0A C5 CD", hexBytes("01030000000A")},
            {"count 13.9 sends 13", hexBytes("01030000000D")},
            {"count 0 sends 0", hexBytes("010300000000")},
            {"count -3 leaves byte 5 at 0", hexBytes("010300000000")},
            {"function 3.5 rounds to 4", hexBytes("01040000000D")},
            {"function 2.5 rounds to 2", hexBytes("01020000000D")},
            {"address 300 leaves byte 0 at 0", hexBytes("00030000000D")},
            {"blanks and signs", hexBytes("020300010002")},
        };
        const QByteArray tag = QTest::currentDataTag();
        // The heads are looked up by row tag. A new row without an entry gets an empty value here
        // and fails, so table and rows must be extended together.
        QCOMPARE(sent.left(6), heads.value(tag));
        QCOMPARE(sent.mid(6), QByteArray::fromHex(crc.toLatin1()));
        // Eight bytes as two digits each with seven blanks between make 23 characters, which is
        // how a tag that spells out the frame is told from a descriptive one. "function 3.5 rounds
        // to 4" is 24 long, so a new descriptive tag must not come to 23 or it would be parsed as
        // hex.
        if (tag.contains(' ') && tag.size() == 23)
            QCOMPARE(sent, QByteArray::fromHex(tag));
        // The CRC closes the frame, low byte first, and the window keeps it.
        QCOMPARE(w.state.HiByte.toInt(), int(quint8(sent[6])));
        // HiByte holds the CRC byte sent first and LoByte the one sent last: for 84 0F they are
        // 132 and 15.
        QCOMPARE(int(w.state.LoByte), int(quint8(sent[7])));
        const QString text = requestText(sent);
        QCOMPARE(w.txtCommand->toPlainText(), text);
        QCOMPARE(w.state.CmdText, text);
        QCOMPARE(w.state.ReplyKind, 1);
        QCOMPARE(int(w.state.ReplyLen), threshold);
        QCOMPARE(w.MSComm1->RThreshold(), threshold);
        QCOMPARE(w.lblCounter->text(), QStringLiteral("2"));
        // Yellow stands in front while the reply is awaited; replyFillsRows shows it giving way to
        // imgConnected.
        QCOMPARE(w.frontLamp(), w.ImgYellow);
        QVERIFY(catcher.messages.isEmpty());
    }

    // Rows with several bad boxes fix the order of the checks: station, function, length, start.
    // Only the first failure is reported, so "length before start" has both wrong and names the
    // length. The count has an upper limit here, 14 being refused, while requestFrames shows 0 and
    // -3 going out.
    void refusedBoxes_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("station") << "abc" << "x" << "x" << "x" << "你输入的设备地址格式有误!";
        QTest::newRow("station empty") << "" << "3" << "0" << "13" << "你输入的设备地址格式有误!";
        QTest::newRow("function") << "1" << "" << "x" << "x" << "你输入的功能码格式有误!";
        QTest::newRow("length before start") << "1" << "3" << "x" << "1,3" << "你输入的数据长度格式有误!";
        QTest::newRow("start") << "1" << "3" << "0x1" << "13" << "你输入的起始地址格式有误!";
        QTest::newRow("count 14") << "1" << "3" << "0" << "14" << "你输入的数据长度格式有误,正确的值应该为1-13!";
        QTest::newRow("full-width digits") << "１" << "3" << "0" << "13" << "你输入的设备地址格式有误!";
        QTest::newRow("inf") << "1" << "inf" << "0" << "13" << "你输入的功能码格式有误!";
    }
    // A refused box stops the read before anything changes: the count stays at 1, both texts stay
    // and ReplyKind stays 0. The two texts are filled beforehand so that clearing or rewriting
    // them would show.
    void refusedBoxes()
    {
        QFETCH(QString, station);
        QFETCH(QString, function);
        QFETCH(QString, start);
        QFETCH(QString, count);
        QFETCH(QString, message);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtState->setPlainText(QStringLiteral(" 01"));
        w.txtCommand->setPlainText(QStringLiteral("earlier"));
        w.txtStationID->setText(station);
        w.txtFunID->setText(function);
        w.txtStartID->setText(start);
        w.txtDataLength->setText(count);
        w.comDoOnce->click();
        QCOMPARE(catcher.texts(), QStringList{message});
        QCOMPARE(w.lblCounter->text(), QStringLiteral("1"));
        QCOMPARE(w.txtState->toPlainText(), QStringLiteral(" 01"));
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("earlier"));
        QCOMPARE(w.state.ReplyKind, 0);
        QVERIFY(com1->readFor(50).isEmpty());
        verifyNothingCameLate(w, *com1);
    }

    // A read goes out only when the request count, after its own increase, is not below the
    // receive count. A read held back still raises the count and empties the received text, unlike
    // a refused box, but leaves the command text alone.
    void countGateHoldsBackReads()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtCommand->setPlainText(QStringLiteral("earlier"));
        w.txtState->setPlainText(QStringLiteral(" 01"));
        // The request count stays at 1 and the receive count becomes 3, so the first click reaches
        // 2 and is held, and the second reaches 3 and passes on equality.
        w.session->setCounts(w.session->requestCount(), 3);
        w.comDoOnce->click(); // request count 2 < receive count 3: not sent
        QCOMPARE(w.lblCounter->text(), QStringLiteral("2"));
        QVERIFY(w.txtState->toPlainText().isEmpty());
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("earlier"));
        QVERIFY(com1->readFor(50).isEmpty());
        w.comDoOnce->click(); // 3, not greater: sent
        QCOMPARE(w.lblCounter->text(), QStringLiteral("3"));
        QCOMPARE(com1->readBytes(8), hexBytes("01030000000D840F"));
        QVERIFY(catcher.messages.isEmpty());
        verifyNothingCameLate(w, *com1);
    }

    // With the port closed, a read still counts and empties the received text before it reports
    // the failure. The command text and ReplyKind stay as they were, since no request went out. A
    // second click reports again and counts on to 3.
    void closedPort()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.Command1->click();
        w.txtCommand->setPlainText(QStringLiteral("earlier"));
        w.txtState->setPlainText(QStringLiteral(" 01"));
        w.comDoOnce->click();
        QCOMPARE(catcher.texts(), QStringList{QStringLiteral("打开串口出错，请确定串口是否已被占用")});
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        QVERIFY(!w.state.CommReady);
        QCOMPARE(w.lblCounter->text(), QStringLiteral("2"));
        QVERIFY(w.txtState->toPlainText().isEmpty());
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("earlier"));
        QCOMPARE(w.state.ReplyKind, 0);
        w.comDoOnce->click();
        QCOMPARE(catcher.messages.size(), 2);
        QCOMPARE(w.lblCounter->text(), QStringLiteral("3"));
    }

    // The registers are signed 16-bit values. Most rows show hundredths: 09E6 is 2534 and shows as
    // 25.34, FF9C is -100 and shows as -1.00. Rows 2, 11 and 12 show the plain number, so 2580
    // appears as 9600.
    void replyFillsRows()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.comDoOnce->click();
        QCOMPARE(com1->readBytes(8).size(), 8);
        // 13 registers: 25.34 C, 60.00 %RH, relay 1, then the ten settings.
        const QByteArray reply = hexBytes("01031A" "09E6" "1770" "0001" "0BB8" "07D0" "0064" "FF9C"
                                          "1B58" "1388" "00C8" "0000" "0001" "2580");
        // Three leading bytes, 26 data bytes (the 1A) and these two make the 31 that the request
        // for 13 registers set as threshold.
        QByteArray framed = reply;
        framed += hexBytes("0000");
        // The reply comes in two pieces; one notification once it is whole.
        QVERIFY(com1->write(framed.left(10)));
        // Ten bytes are below the threshold of 31, so the count must still be 1 after this wait.
        QTest::qWait(50);
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("1"));
        QVERIFY(com1->write(framed.mid(10)));
        QTRY_COMPARE_WITH_TIMEOUT(w.lblErrCounter->text(), QStringLiteral("2"), kHangMs);
        // Gives a second, unwanted notification time to arrive before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("2"));
        const QStringList expected = {"25.34", "60.00", "1",     "30.00", "20.00", "1.00", "-1.00",
                                      "70.00", "50.00", "2.00", "0.00",  "1",     "9600"};
        for (int k = 0; k < 13; ++k)
            QCOMPARE(w.txtValue[k]->text(), expected[k]);
        // Each received byte is shown as a blank and two hex digits, three characters in all.
        QCOMPARE(w.txtState->toPlainText().size(), 31 * 3);
        QVERIFY(w.txtState->toPlainText().startsWith(QStringLiteral(" 01 03 1A 09 E6")));
        QCOMPARE(w.frontLamp(), w.imgConnected);
        QCOMPARE(w.MSComm1->InBufferCount(), 0);
        QCOMPARE(w.state.RecvCount, 2);
    }

    // The rows are chosen by the start box as it stands when the reply arrives, not by the address
    // that was requested. The number format follows the row as well: with start 2, 09E6 lands in
    // row 2 and shows as plain 2534, and 1770 lands in row 3 as 60.00. Row 0 keeps its "0".
    void replyUsesStartBoxAtArrival()
    {
        frmMain w(testPortLookup());
        w.comDoOnce->click();
        QCOMPARE(com1->readBytes(8).size(), 8);
        w.txtStartID->setText(QStringLiteral("2")); // changed after the request went out
        // The request for 13 registers left the threshold at 31. This reply carries two, 5 + 2 * 2
        // = 9 bytes, and would not be notified without lowering it.
        w.MSComm1->setRThreshold(9);
        QVERIFY(com1->write(hexBytes("0103 04 09E6 1770 164C")));
        QTRY_COMPARE_WITH_TIMEOUT(w.txtValue[2]->text(), QStringLiteral("2534"), kHangMs);
        QCOMPARE(w.txtValue[3]->text(), QStringLiteral("60.00"));
        QCOMPARE(w.txtValue[0]->text(), QStringLiteral("0"));
    }

    // Both address kinds write the station to txtSetID[0] and txtStationID, but from different
    // places: kind 6 takes byte 0, kind 5 takes byte 3. The kinds are set by hand, as no request
    // is sent here.
    void addressKindsFillBothBoxes()
    {
        frmMain w(testPortLookup());
        w.state.ReplyKind = 6;
        QVERIFY(com1->write(hexBytes("05")));
        QTRY_COMPARE_WITH_TIMEOUT(w.txtSetID[0]->text(), QStringLiteral("5"), kHangMs);
        QCOMPARE(w.txtStationID->text(), QStringLiteral("5"));
        w.state.ReplyKind = 5;
        // Three bytes are enough to notify but too few to hold byte 3, which brings about the
        // short reply. It is counted, from 2 to 3, and the boxes keep the 5.
        w.MSComm1->setRThreshold(3);
        QVERIFY(com1->write(hexBytes("010603")));
        QTRY_COMPARE_WITH_TIMEOUT(w.lblErrCounter->text(), QStringLiteral("3"), kHangMs);
        QCOMPARE(w.txtSetID[0]->text(), QStringLiteral("5")); // three bytes: no byte 3
        QVERIFY(com1->write(hexBytes("01060B07")));
        QTRY_COMPARE_WITH_TIMEOUT(w.txtSetID[0]->text(), QStringLiteral("7"), kHangMs);
        QCOMPARE(w.txtStationID->text(), QStringLiteral("7"));
    }

    // The handler acts on the control's last event, and no receive has happened in this window.
    // emptyBlockEmptiesReceivedText is the counterpart, where the last event is a receive.
    void notificationOtherThanReceive()
    {
        frmMain w(testPortLookup());
        w.txtState->setPlainText(QStringLiteral(" 01"));
        w.Command1->click(); // red in front
        // A notification of another kind: counted, nothing else changes.
        w.MSComm1_OnComm();
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("2"));
        QCOMPARE(w.txtState->toPlainText(), QStringLiteral(" 01"));
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
    }

    // Closing the pty's other end arrives as an event of its own: it raises the receive count and
    // closes the port, but leaves the received text alone because it is not a receive.
    void deviceLossIsCountedAndClosesPort()
    {
        frmMain w(testPortLookup());
        QVERIFY(w.MSComm1->PortOpen());
        w.txtState->setPlainText(QStringLiteral(" 01"));
        com1->closeMaster();
        QTRY_VERIFY_WITH_TIMEOUT(!w.MSComm1->PortOpen(), kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.lblErrCounter->text(), QStringLiteral("2"), kHangMs);
        QCOMPARE(w.MSComm1->CommEvent(), int(CommControl::EvDeviceLost));
        QCOMPARE(w.txtState->toPlainText(), QStringLiteral(" 01"));
        MessageCatcher catcher;
        w.comDoOnce->click(); // the next read finds the port closed
        QCOMPARE(catcher.texts(), QStringList{QStringLiteral("打开串口出错，请确定串口是否已被占用")});
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
    }

    // The line goes away under an open port: the red lamp comes to the front
    // at once, whatever was in front, and the next read's message says what
    // really happened below its text.
    void vanishedDeviceShowsRedAtOnce_data()
    {
        QTest::addColumn<bool>("halfReply");
        QTest::newRow("while idle, green in front") << false;
        QTest::newRow("with half a reply in, yellow in front") << true;
    }
    void vanishedDeviceShowsRedAtOnce()
    {
        QFETCH(bool, halfReply);
        // An adapter's name that stays while its node goes: a link to the pty.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString node = dir.filePath(QStringLiteral("ttyUSB0"));
        QVERIFY(QFile::link(com1->path(), node));
        // Must be set before the window is built, since start-up opens the port that the
        // environment names.
        qputenv("ZPV4120_COM1", QFile::encodeName(node));
        frmMain w(testPortLookup());
        QVERIFY(w.MSComm1->PortOpen());
        QCOMPARE(w.frontLamp(), w.imgConnected);
        if (halfReply) {
            w.comDoOnce->click();
            QCOMPARE(com1->readBytes(8).size(), 8);
            // Five of the 31 bytes awaited: they stay in the input buffer without a notification,
            // so yellow is still in front when the line goes.
            QVERIFY(com1->write(hexBytes("01031A0B1D")));
            QTRY_COMPARE_WITH_TIMEOUT(w.MSComm1->InBufferCount(), 5, kHangMs);
            QCOMPARE(w.frontLamp(), w.ImgYellow);
        }
        com1->closeMaster(); // the pty's node goes with its other end
        QTRY_COMPARE_WITH_TIMEOUT(w.frontLamp(), w.imgNotConnected, kHangMs);
        QVERIFY(!w.MSComm1->PortOpen());

        MessageCatcher catcher;
        w.comDoOnce->click();
        QCOMPARE(catcher.messages.size(), 1);
        QCOMPARE(catcher.messages[0].text, QStringLiteral("打开串口出错，请确定串口是否已被占用"));
        // The main text is the same as for a port closed by hand; only the informative text tells
        // of the loss.
        const QString lost = catcher.messages[0].informativeText;
        QVERIFY2(lost.contains(QStringLiteral("设备 ") + node + QStringLiteral(" 已断开，设备文件已不在")),
                 qPrintable(lost));

        // A later open that fails speaks for itself; the loss is over. The
        // name goes too, as an adapter's does: a freed pty number may be
        // another test's by now.
        QVERIFY(QFile::remove(node));
        w.cmdCom->click(); // its own warning box, caught and closed
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 2, kHangMs);
        w.comDoOnce->click();
        QCOMPARE(catcher.messages.size(), 3);
        // The third message belongs to the second read: index 0 was the read after the loss, index
        // 1 the box of the failed open.
        const QString failed = catcher.messages[2].informativeText;
        QVERIFY2(!failed.contains(QStringLiteral("已断开")), qPrintable(failed));
        QVERIFY2(failed.contains(QStringLiteral("找不到设备 ") + node), qPrintable(failed));
    }

    // Closing the port leaves the receive as the last event, so the direct call takes the receive
    // path with an empty buffer. The text becomes empty instead of keeping " AB", and imgConnected
    // comes to the front. The count goes from 1 to 2 for the byte and to 3 for this call.
    void emptyBlockEmptiesReceivedText()
    {
        frmMain w(testPortLookup());
        w.state.ReplyKind = 1;
        QVERIFY(com1->write(hexBytes("AB")));
        QTRY_COMPARE_WITH_TIMEOUT(w.txtState->toPlainText(), QStringLiteral(" AB"), kHangMs);
        w.Command1->click();
        // The same receive event handled again with nothing waiting.
        w.MSComm1_OnComm();
        QVERIFY(w.txtState->toPlainText().isEmpty());
        QCOMPARE(w.frontLamp(), w.imgConnected);
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("3"));
    }

    // The receive count is a signed 32-bit number, for which one more than 2147483647 would
    // overflow. The handler holds it at the maximum, and the label shows the same value.
    void receiveCountSaturates()
    {
        frmMain w(testPortLookup());
        w.state.RecvCount = std::numeric_limits<std::int32_t>::max();
        w.MSComm1_OnComm();
        QCOMPARE(w.state.RecvCount, std::numeric_limits<std::int32_t>::max());
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("2147483647"));
    }
};

QTEST_MAIN(ReadPathTest)
#include "test_read_path.moc"
