#include "frm_main.h"

#include "line_feed.h"
#include "codec/frame_length.h"
#include "serial/comm_control.h"
#include "box_number.h"
#include "messages.h"
#include "text_display.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

void frmMain::comDoOnce_Click()
{
    state.CmdText.clear();

    const auto station = boxNumber(txtStationID->text());
    if (!station)
        return showReadMessage(msg::kBadStation);
    const auto function = boxNumber(txtFunID->text());
    if (!function)
        return showReadMessage(msg::kBadFunction);
    const auto count = boxNumber(txtDataLength->text());
    if (!count)
        return showReadMessage(msg::kBadLength);
    const auto start = boxNumber(txtStartID->text());
    if (!start)
        return showReadMessage(msg::kBadStart);
    if (zpv::wholePart(*count) > 13)
        return showReadMessage(msg::kLengthAbove13);

    showText(txtState, QString());
    const double requests = captionNumber(lblCounter->text()) + 1;
    lblCounter->setText(QString::number(static_cast<qint64>(requests)));
    // More answers than requests: hold back until the requests catch up.
    if (zpv::wholePart(captionNumber(lblErrCounter->text())) > zpv::wholePart(requests)) {
        emit feed->readHeldBack();
        return;
    }

    if (MSComm1->PortOpen()) {
        bringToFront(Lamp::Yellow);
        receiveReset();
        // A value that does not fit a byte leaves that byte 0.
        zpv::Frame frame = zpv::readRegistersFrame(zpv::toByte(zpv::wholePart(*station)).value_or(0),
                                                   zpv::toByte(zpv::roundHalfEven(*function)).value_or(0),
                                                   zpv::toByte(zpv::wholePart(*start)).value_or(0),
                                                   zpv::toByte(zpv::wholePart(*count)).value_or(0));
        completeFrame(frame);
        state.ReplyLen = static_cast<std::int16_t>(zpv::readReplyLength(frame[5]));
        MSComm1->setRThreshold(state.ReplyLen);
        state.ReplyKind = zpv::kReplyRegisterRead;
        MSComm1->Output(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())));
        buildCmdText(frame);
        showText(txtCommand, state.CmdText);
    } else {
        // The text blames a port in use; below it stands what really happened.
        showReadMessage(msg::kReadPortClosed, closedReason());
        bringToFront(Lamp::NotConnected);
        state.CommReady = false;
    }
}
