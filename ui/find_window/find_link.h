#pragma once
#include <QString>

#include <vector>

class CommControl;

// What the search window needs from the main window: its line, a hold on it
// that stops polling and the main window's reply handling, and a way to
// apply a result through the main window's own controls.
class FindLink {
public:
    virtual ~FindLink() = default;
    // The serial control the main window drives (port number and settings
    // as the operator chose them).
    virtual CommControl &line() = 0;
    // Stops polling and the reply handling, and keeps the operator's hands
    // off the port and the requests, until giveLineBack; its traffic is
    // marked as the search's in the records.
    virtual void takeLine() = 0;
    // Everything as before takeLine, polling running again if it ran.
    virtual void giveLineBack() = 0;
    // Between takeLine and giveLineBack of this window or the rack's.
    virtual bool lineHeld() const = 0;
    // Why the last open of line() failed, as the main window explains it.
    virtual QString openFailureReason() = 0;
    // Chooses the rate as the operator does in the baud list, and the
    // station in the request's and the address change's boxes.
    virtual void useFound(int station, int rate) = 0;
    // Opens the rack window with these stations to poll in turn.
    virtual void pollStations(const std::vector<int> &stations) = 0;
};
