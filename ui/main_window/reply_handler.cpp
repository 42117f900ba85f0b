#include "frm_main.h"

#include "codec/reply_decoder.h"
#include "serial/comm_control.h"
#include "line_feed.h"
#include "text_display.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <limits>

void frmMain::MSComm1_OnComm()
{
    // Every notification counts, whatever its cause; the count stops at its top.
    if (state.RecvCount < std::numeric_limits<std::int32_t>::max())
        ++state.RecvCount;
    lblErrCounter->setText(QString::number(state.RecvCount));
    if (MSComm1->CommEvent() != CommControl::EvReceive)
        return;

    const QByteArray block = MSComm1->Input();
    MSComm1->setInBufferCount(0);
    const zpv::ReplyUpdate update =
        zpv::decodeReply(reinterpret_cast<const std::uint8_t *>(block.constData()), std::size_t(block.size()),
                         state.ReplyKind, txtStartID->text().toStdString());

    showText(txtState, QString::fromStdString(update.receivedText));
    unsigned rowsWritten = 0;
    for (std::size_t row = 0; row < update.rows.size(); ++row)
        if (update.rows[row]) {
            showText(txtValue[row], QString::fromStdString(*update.rows[row]));
            rowsWritten |= 1u << row;
        }
    if (rowsWritten)
        reportRows(rowsWritten, update.registers, block.isEmpty() ? 0 : std::uint8_t(block[0]));
    if (update.addressText) {
        const QString address = QString::fromStdString(*update.addressText);
        txtSetID[0]->setText(address);
        txtStationID->setText(address);
    }
    bringToFront(Lamp::Connected);
}

void frmMain::reportRows(unsigned rowMask, const std::array<std::uint16_t, 13> &registers, int station)
{
    if (!feed->rowsWatched())
        return;
    RowsShown shown;
    shown.mask = rowMask;
    shown.registers = registers;
    shown.station = station;
    shown.port = MSComm1->CommPort();
    shown.baud = MSComm1->baudRate();
    // A box the operator typed into and no read has written since.
    for (std::size_t row = 0; row < txtValue.size(); ++row)
        if (!(rowMask >> row & 1u) && txtValue[row]->isModified())
            shown.typed[row] = txtValue[row]->text().toStdString();
    emit feed->rowsShown(shown);
}
