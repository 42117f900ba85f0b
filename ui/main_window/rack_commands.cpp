/*
 * Makes the rack window on first use, shows the same one afterwards and hands it stations.
 */
#include "frm_main.h"

#include "frm_rack.h"

void frmMain::cmdRack_Click()
{
    if (!rack)
        rack = new frmRack(*this, this);
    rack->showNormal();
    rack->raise();
    rack->activateWindow();
}

void frmMain::pollStations(const std::vector<int> &stations)
{
    cmdRack_Click();
    rack->useStations(stations);
}
