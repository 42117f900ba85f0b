#include "frm_main.h"

#include "codec/address_change.h"
#include "codec/function_codes.h"
#include "serial/comm_control.h"
#include "messages.h"
#include "text_display.h"

#include <QLineEdit>
#include <QPlainTextEdit>

void frmMain::cmdChangeID_Click()
{
    using zpv::AddressRefusal;
    const zpv::AddressChange change =
        zpv::checkAddressChange(txtSetID[0]->text().toStdString(), txtSetID[1]->text().toStdString());
    if (change.refusal == AddressRefusal::OldNotNumeric)
        return showMessage(msg::kOldAddressFormat);
    if (change.refusal == AddressRefusal::NewNotNumeric)
        return showMessage(msg::kNewAddressFormat);
    state.CmdText.clear();
    switch (change.refusal) {
    case AddressRefusal::ZeroAddress:
        return showMessage(msg::kAddressZero);
    case AddressRefusal::NewAbove250:
    case AddressRefusal::NewNegative:
        return showMessage(msg::kAddressAbove250);
    case AddressRefusal::OldOutOfRange:
        return showMessage(msg::kOldAddressRange);
    default:
        break;
    }

    state.ReplyKind = zpv::kReplyAddressChange;
    showText(txtState, QString());
    receiveReset();
    zpv::Frame frame = zpv::addressChangeFrame(change.oldAddress, change.newAddress);
    completeFrame(frame);
    state.ReplyLen = 6;
    buildCmdText(frame);
    MSComm1->setRThreshold(state.ReplyLen);
    showText(txtCommand, state.CmdText);
    sendOrShowClosed(frame);
}

void frmMain::cmdReadAdd_Click()
{
    state.ReplyKind = zpv::kReplyAddressRead;
    showText(txtState, QString());
    state.CmdText.clear();
    receiveReset();
    zpv::Frame frame = zpv::addressReadFrame();
    completeFrame(frame);
    buildCmdText(frame);
    MSComm1->setRThreshold(6);
    showText(txtCommand, state.CmdText);
    sendOrShowClosed(frame);
}
