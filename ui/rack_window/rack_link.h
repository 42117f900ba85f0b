#pragma once
#include <QString>

class CommControl;
class LineFeed;

// What the rack window needs from the main window: its line, a hold on it
// that stops polling and the main window's reply handling, and the feed its
// readings go into the records through.
class RackLink {
public:
    virtual ~RackLink() = default;
    // The serial control the main window drives (port number and settings
    // as the operator chose them).
    virtual CommControl &line() = 0;
    // Stops polling and the reply handling, and keeps the operator's hands
    // off the port and the requests, until releaseLine; the records mark
    // the traffic as the rack run's.
    virtual void holdLine() = 0;
    // Everything as before holdLine, polling running again if it ran.
    virtual void releaseLine() = 0;
    // Held by this window or the search's.
    virtual bool lineHeld() const = 0;
    // Why the last open of line() failed, as the main window explains it.
    virtual QString openFailureReason() = 0;
    // The records' feed: each station's reading goes in as rows shown.
    virtual LineFeed &lineFeed() = 0;
};
