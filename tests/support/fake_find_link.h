#pragma once
// A find link of the test's own: a serial control on COM1 as the port map
// names it (ZPV4120_COM1), opened at 9600,N,8,1 and armed for any byte as the
// main window leaves it, and a note of every call the search window makes.
#include "find_link.h"
#include "serial/comm_control.h"
#include "serial/port_map.h"

#include <QList>
#include <QPair>

#include <vector>

class FakeFindLink : public FindLink {
public:
    FakeFindLink()
    {
        comm.setDeviceResolver(PortMap::fallbackDevice);
        comm.setCommPort(1);
        comm.setSettings(QStringLiteral("9600,N,8,1"));
        comm.setRThreshold(1);
        comm.setInputMode(1);
        comm.setPortOpen(true);
    }

    CommControl comm;
    int taken = 0;
    int givenBack = 0;
    QList<QPair<int, int>> found; // station, rate
    bool held = false;                // the line held by the rack window
    QList<std::vector<int>> polled;   // the stations handed to the rack window

    CommControl &line() override { return comm; }
    void takeLine() override { ++taken; }
    void giveLineBack() override { ++givenBack; }
    QString openFailureReason() override { return comm.lastError(); }
    bool lineHeld() const override { return held; }
    void useFound(int station, int rate) override { found.append({station, rate}); }
    void pollStations(const std::vector<int> &stations) override { polled.append(stations); }
};
