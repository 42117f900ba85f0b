// The parameter write and the two address commands, as the window builds,
// shows and sends them.
#include "serial/comm_control.h"
#include "support/message_catcher.h"
#include "support/com1_fixture.h"
#include "support/pty_pair.h"
#include "support/waits.h"
#include "support/window_helpers.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// Each test builds a fresh frmMain on the ports from testPortLookup, fills its boxes, clicks one
// of the command buttons and then looks at both ends: the bytes that reach com1, and what the
// window shows and keeps in state. The refusal tests prime the same fields first, so that a
// command that changes nothing can be told from one that clears or overwrites them.
class WriteAndAddressTest : public Com1Fixture {
    Q_OBJECT
private slots:
    // The register byte of a frame is index + 3: index 0 gives 03, index 9 gives 0C. How the value
    // is scaled depends on the index too. On index 0, 25.5 goes out as 2550 (09 F6), while on
    // index 9, 38400 goes out unscaled (96 00).
    void writeFrames_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        // Row tags are the frame on the wire.
        QTest::newRow("01 06 0A 03 09 F6 FC 04") << "1" << 0 << "25.5";
        QTest::newRow("02 06 0A 0C 96 00 25 82") << "2" << 9 << "38400";
        // The expected word is FF 9B, one below the two's complement of -100 (FF 9C), so a plain
        // conversion of -1 times 100 does not pass this row. On index 8 below, -1 is expected as
        // FF FF.
        QTest::newRow("01 06 0A 05 FF 9B 9A 48") << "1" << 2 << "-1";
        QTest::newRow("01 06 0A 03 3A 98 69 18") << "1" << 0 << "150";
        // A half in the station is rounded to the even neighbour, so 2.5 gives 02 and 3.5 gives
        // 04. Rounding halves upwards would give 03 for the first of them. The blanks around 3.5
        // are accepted as well.
        QTest::newRow("02 06 0A 03 3A 98 69 2B station 2.5 to even") << "2.5" << 0 << "150";
        QTest::newRow("04 06 0A 0B FF FF FA 35 station 3.5 to even") << " 3.5 " << 8 << "-1";
    }
    void writeFrames()
    {
        QFETCH(QString, station);
        QFETCH(int, index);
        QFETCH(QString, value);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtStationID->setText(station);
        // The ten set buttons from index 0 to 9 belong to the value boxes from 3 to 12, hence the
        // offset.
        w.txtValue[index + 3]->setText(value);
        w.txtState->setPlainText(QStringLiteral(" 01"));
        w.cmdSet[index]->click();
        // Eight bytes written as hex pairs with seven blanks between them take 16 + 7 = 23
        // characters. Cutting the tag there drops the remark that keeps tags with equal frames
        // distinct, and fromHex skips the blanks.
        const QByteArray expected = QByteArray::fromHex(QByteArray(QTest::currentDataTag()).left(23));
        QCOMPARE(com1->readBytes(8), expected);
        QCOMPARE(w.txtCommand->toPlainText(), requestText(expected));
        // Eight bytes at three characters each, since the command text has a blank after the last
        // byte too.
        QCOMPARE(w.state.CmdText.size(), 24);
        QCOMPARE(w.state.ReplyKind, 6);
        QCOMPARE(w.state.ReplyLen, 6);
        QCOMPARE(w.MSComm1->RThreshold(), 6);
        QVERIFY(w.txtState->toPlainText().isEmpty());
        QCOMPARE(w.frontLamp(), w.imgConnected);
        QCOMPARE(w.lblCounter->text(), QStringLiteral("1")); // writes are not read requests
        QVERIFY(catcher.messages.isEmpty());
    }

    void writeRefusals_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString number = QStringLiteral("你输入的值有误，请输入0-9的数据，不能含字母！");
        QTest::newRow("empty") << "1" << 3 << "" << number;
        QTest::newRow("letters") << "1" << 3 << "abc" << number;
        QTest::newRow("10.01 on index 6") << "1" << 6 << "10.01" << "你输入的值有误，正确的值范围为-10到10!";
        QTest::newRow("-10.001 on index 6") << "1" << 6 << "-10.001" << "你输入的值有误，正确的值范围为-10到10!";
        QTest::newRow("2401 on index 9") << "1" << 9 << "2401"
                                         << "你输入的值有误，正确的值范围为2400,4800,9600,19200或38400!";
        // The limit applies to the encoded register, not to the number typed: 655.36 times 100 is
        // 65536, one more than 16 bits hold. On index 8 the value is not scaled, so there 65536
        // itself is the first one refused.
        QTest::newRow("655.36 does not encode") << "1" << 0 << "655.36"
                                                << "你输入的值超出范围，编码后的寄存器值应为0-65535!";
        QTest::newRow("65536 does not encode") << "1" << 8 << "65536"
                                               << "你输入的值超出范围，编码后的寄存器值应为0-65535!";
        // The largest finite float is about 3.4e38, so 1e39 parses as a number but has no float
        // value. It must get the range message and not the one for letters.
        QTest::newRow("beyond float") << "1" << 8 << "1e39"
                                      << "你输入的值超出范围，编码后的寄存器值应为0-65535!";
        QTest::newRow("station no number") << "abc" << 0 << "25.5" << "你输入的设备地址有误，正确的值范围为0-255!";
        QTest::newRow("station 255.5") << "255.5" << 0 << "25.5" << "你输入的设备地址有误，正确的值范围为0-255!";
        QTest::newRow("station -1") << "-1" << 0 << "25.5" << "你输入的设备地址有误，正确的值范围为0-255!";
        // Both boxes are wrong here, and just the value's message may appear. This pins the order
        // of the checks.
        QTest::newRow("value before station") << "abc" << 0 << "x" << number;
    }
    void writeRefusals()
    {
        QFETCH(QString, station);
        QFETCH(int, index);
        QFETCH(QString, value);
        QFETCH(QString, message);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        // A write that goes through sets ReplyKind to 6, so starting from 1 shows whether a
        // refused one touched it. The reply and command boxes are primed for the same reason: a
        // refusal must come before anything is cleared or built.
        w.state.ReplyKind = 1;
        w.txtStationID->setText(station);
        w.txtValue[index + 3]->setText(value);
        w.txtState->setPlainText(QStringLiteral(" 01"));
        w.txtCommand->setPlainText(QStringLiteral("earlier"));
        w.cmdSet[index]->click();
        QCOMPARE(catcher.texts(), QStringList{message});
        QCOMPARE(w.state.ReplyKind, 1);
        QCOMPARE(w.txtState->toPlainText(), QStringLiteral(" 01"));
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("earlier"));
        QCOMPARE(w.frontLamp(), w.imgConnected);
        QVERIFY(com1->readFor(50).isEmpty());
        verifyNothingCameLate(w, *com1);
    }

    void writeOnClosedPortShowsTheFrameOnly()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.Command1->click();
        w.cmdCom->click();
        w.Command1->click();
        w.txtValue[3]->setText(QStringLiteral("25.5"));
        w.cmdSet[0]->click();
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("01 06 0A 03 09 F6 FC 04 "));
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        // The command is built and shown and the expected reply kind is set although nothing is
        // sent. Only the lamp tells the user that the line is closed.
        QCOMPARE(w.state.ReplyKind, 6);
        QVERIFY(catcher.messages.isEmpty());
        QVERIFY(com1->readFor(50).isEmpty());
        verifyNothingCameLate(w, *com1);
    }

    void writeAnswerFillsAddressBoxes()
    {
        frmMain w(testPortLookup());
        w.txtValue[3]->setText(QStringLiteral("25.5"));
        // The box starts with a number other than the answering station's, so the 1 found later
        // can only have come from the reply.
        w.txtSetID[0]->setText(QStringLiteral("9"));
        w.cmdSet[0]->click();
        QCOMPARE(com1->readBytes(8).size(), 8);
        QVERIFY(com1->write(hexBytes("01060A03")));
        // Four bytes have arrived, fewer than the 6 that the write set as threshold, so the error
        // counter must stay at 1. The next four make eight, the handler runs once, and it finds
        // the whole reply.
        QTest::qWait(50);
        QCOMPARE(w.lblErrCounter->text(), QStringLiteral("1")); // below the threshold of 6
        QVERIFY(com1->write(hexBytes("09F6FC04")));
        QTRY_COMPARE_WITH_TIMEOUT(w.lblErrCounter->text(), QStringLiteral("2"), kHangMs);
        QCOMPARE(w.txtSetID[0]->text(), QStringLiteral("1"));
        QCOMPARE(w.txtStationID->text(), QStringLiteral("1"));
        QCOMPARE(w.txtState->toPlainText(), QStringLiteral(" 01 06 0A 03 09 F6 FC 04"));
    }

    void addressChangeFrames_data()
    {
        QTest::addColumn<QString>("oldAddress");
        QTest::addColumn<QString>("newAddress");
        QTest::newRow("01 06 0B 00 00 02 0A 2F") << "1" << "2";
        QTest::newRow("01 06 0B 00 00 FA 0B AD") << "1" << "250";
        // Addresses are cut down to the whole number, 1.9 to 1 and 250.7 to 250, unlike the
        // station of a write, which is rounded to even. Only the old address may lie above 250, as
        // the rows with 251 and 255 show.
        QTest::newRow("01 06 0B 00 00 FA 0B AD rounded down") << "1.9" << "250.7";
        QTest::newRow("01 06 0B 00 00 02 0A 2F from 2.9") << "1" << "2.9";
        QTest::newRow("FB 06 0B 00 00 02 1E 75") << "251" << "2";
        QTest::newRow("FF 06 0B 00 00 02 1F F1") << "255" << "2";
    }
    void addressChangeFrames()
    {
        QFETCH(QString, oldAddress);
        QFETCH(QString, newAddress);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtSetID[0]->setText(oldAddress);
        w.txtSetID[1]->setText(newAddress);
        w.txtStationID->setText(QStringLiteral("77")); // not the destination
        w.txtState->setPlainText(QStringLiteral(" 01"));
        w.cmdChangeID->click();
        const QByteArray expected = QByteArray::fromHex(QByteArray(QTest::currentDataTag()).left(23));
        QCOMPARE(com1->readBytes(8), expected);
        QCOMPARE(w.txtCommand->toPlainText(), requestText(expected));
        QCOMPARE(w.state.ReplyKind, 5);
        QCOMPARE(w.state.ReplyLen, 6);
        QCOMPARE(w.MSComm1->RThreshold(), 6);
        QVERIFY(w.txtState->toPlainText().isEmpty());
        QCOMPARE(w.frontLamp(), w.imgConnected);
        QVERIFY(catcher.messages.isEmpty());
    }

    void addressChangeRefusals_data()
    {
        QTest::addColumn<QString>("oldAddress");
        QTest::addColumn<QString>("newAddress");
        QTest::addColumn<QString>("message");
        const QString zero = QStringLiteral("请指定正确的设备地址，正确值范围为1-250");
        const QString above = QStringLiteral("请指定正确的设备地址，正确值范围为1-250!");
        QTest::newRow("old 0") << "0" << "2" << zero;
        // The cut to a whole number comes before the range check: 0.5 becomes 0 and gets the
        // message for zero, while -0.5 further down becomes -1 and gets the one for 1-255.
        QTest::newRow("old 0.5") << "0.5" << "2" << zero;
        QTest::newRow("new 0") << "1" << "0" << zero;
        QTest::newRow("new 251") << "1" << "251" << above;
        // The new address is no number either, so this row also pins that the old one is looked at
        // first.
        QTest::newRow("old abc") << "abc" << "x" << "你输入的原设备地址格式有误!";
        QTest::newRow("new empty") << "3" << "" << "你输入的目标设备地址格式有误!";
        QTest::newRow("old 256") << "256" << "2" << "你输入的原设备地址有误，正确的值范围为1-255!";
        QTest::newRow("old -0.5") << "-0.5" << "2" << "你输入的原设备地址有误，正确的值范围为1-255!";
        // A negative new address shares the message of one that is too high. It differs from the
        // message for zero by the exclamation mark at its end, so the two texts must not be
        // merged.
        QTest::newRow("new -1") << "1" << "-1" << above;
    }
    void addressChangeRefusals()
    {
        QFETCH(QString, oldAddress);
        QFETCH(QString, newAddress);
        QFETCH(QString, message);
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.state.ReplyKind = 1;
        w.txtSetID[0]->setText(oldAddress);
        w.txtSetID[1]->setText(newAddress);
        w.txtState->setPlainText(QStringLiteral(" 01"));
        w.txtCommand->setPlainText(QStringLiteral("earlier"));
        w.cmdChangeID->click();
        QCOMPARE(catcher.texts(), QStringList{message});
        QCOMPARE(w.state.ReplyKind, 1);
        QCOMPARE(w.txtState->toPlainText(), QStringLiteral(" 01"));
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("earlier"));
        QCOMPARE(w.frontLamp(), w.imgConnected);
        QVERIFY(com1->readFor(50).isEmpty());
        verifyNothingCameLate(w, *com1);
    }

    void addressReadAndItsAnswer()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.txtStationID->setText(QStringLiteral("abc")); // the read ignores it
        w.txtState->setPlainText(QStringLiteral(" 01"));
        w.cmdReadAdd->click();
        QCOMPARE(com1->readBytes(8), hexBytes("FA03000000019181"));
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("FA 03 00 00 00 01 91 81 "));
        // A write expects the same kind of reply. That is why the answer to a write fills the
        // address boxes in the way this answer does.
        QCOMPARE(w.state.ReplyKind, 6);
        QCOMPARE(w.MSComm1->RThreshold(), 6);
        QVERIFY(w.txtState->toPlainText().isEmpty());
        QCOMPARE(w.frontLamp(), w.imgConnected);
        // A controller answering from station 7.
        QVERIFY(com1->write(hexBytes("0703020007") + hexBytes("0000")));
        // The answer has seven bytes, one above the threshold. 7 is both its first byte and its
        // data word, so this check does not tell which of the two the window shows.
        QTRY_COMPARE_WITH_TIMEOUT(w.txtSetID[0]->text(), QStringLiteral("7"), kHangMs);
        QCOMPARE(w.txtStationID->text(), QStringLiteral("7"));
        QVERIFY(catcher.messages.isEmpty());
    }

    void addressCommandsOnClosedPort()
    {
        MessageCatcher catcher;
        frmMain w(testPortLookup());
        w.Command1->click();
        w.cmdCom->click();
        w.Command1->click();
        w.cmdReadAdd->click();
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("FA 03 00 00 00 01 91 81 "));
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        w.cmdCom->click();
        w.Command1->click();
        w.txtSetID[1]->setText(QStringLiteral("2"));
        w.cmdChangeID->click();
        // The old address box was not touched, so the leading 01 comes from its initial content.
        QCOMPARE(w.txtCommand->toPlainText(), QStringLiteral("01 06 0B 00 00 02 0A 2F "));
        QCOMPARE(w.frontLamp(), w.imgNotConnected);
        QVERIFY(catcher.messages.isEmpty());
        QVERIFY(com1->readFor(50).isEmpty());
        verifyNothingCameLate(w, *com1);
    }
};

QTEST_MAIN(WriteAndAddressTest)
#include "test_write_and_address.moc"
