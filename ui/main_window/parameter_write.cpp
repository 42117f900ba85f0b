/*
 * Hands a set button's value and the station to the session as unparsed text.
 */
#include "frm_main.h"

#include <QLineEdit>

void frmMain::cmdSet_Click(int Index)
{
    if (Index < 0 || Index >= int(cmdSet.size()))
        return;
    // Boxes 0 to 2 have no set button: Index 0 reads box 3, Index 9 box 12.
    session->writeParameter(Index, txtValue[std::size_t(Index) + 3]->text().toStdString(),
                            txtStationID->text().toStdString());
}
