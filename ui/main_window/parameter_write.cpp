#include "frm_main.h"

#include "codec/parameter_encoding.h"
#include "codec/function_codes.h"
#include "serial/comm_control.h"
#include "messages.h"
#include "text_display.h"

#include <QLineEdit>
#include <QPlainTextEdit>

void frmMain::cmdSet_Click(int Index)
{
    if (Index < 0 || Index > 9)
        return;
    const zpv::ParameterEncoding enc = zpv::encodeParameter(Index, txtValue[Index + 3]->text().toStdString());
    switch (enc.refusal) {
    case zpv::WriteRefusal::None:
        break;
    case zpv::WriteRefusal::NotNumeric:
        return showMessage(msg::kValueNotNumber);
    case zpv::WriteRefusal::HysteresisRange:
        return showMessage(msg::kHysteresisRange);
    case zpv::WriteRefusal::BaudRate:
        return showMessage(msg::kBaudValue);
    case zpv::WriteRefusal::NotEncodable:
        return showMessage(msg::kValueNotEncodable);
    }
    // Checked before anything changes, so a refusal leaves the window as it was.
    const auto station = zpv::writeStation(txtStationID->text().toStdString());
    if (!station)
        return showMessage(msg::kWriteStation);

    state.ReplyKind = zpv::kReplyAddressRead;
    state.CmdText.clear();
    showText(txtState, QString());
    receiveReset();
    zpv::Frame frame = zpv::writeRegisterFrame(*station, static_cast<std::uint8_t>(Index + 3), enc.value);
    completeFrame(frame);
    state.ReplyLen = 6;
    buildCmdText(frame);
    MSComm1->setRThreshold(6);
    showText(txtCommand, state.CmdText);
    sendOrShowClosed(frame);
}
