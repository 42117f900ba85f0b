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
        reportRows(rowsWritten, update.values);
    if (update.addressText) {
        const QString address = QString::fromStdString(*update.addressText);
        txtSetID[0]->setText(address);
        txtStationID->setText(address);
    }
    bringToFront(Lamp::Connected);
}

void frmMain::reportRows(unsigned rowMask, const std::array<std::optional<double>, 13> &values)
{
    // The thirteen texts cost a copy per read: gathered only for a listener.
    if (!feed->rowsWatched())
        return;
    RowsShown shown;
    shown.mask = rowMask;
    for (std::size_t row = 0; row < txtValue.size(); ++row) {
        shown.texts[row] = txtValue[row]->text().toStdString();
        if (rowMask >> row & 1u)
            shown.values[row] = values[row];
    }
    emit feed->rowsShown(shown);
}
