#pragma once
#include <QString>

#include <cstdint>

class CommControl;

// The part of the window state that the port handlers own.
struct PortState {
    std::int16_t CommNum = 0;
    std::int32_t CommRate = 0;
    bool CommReady = false;
};

// The three stacked status lamps.
enum class Lamp { Connected, Yellow, NotConnected };

// What the port handlers need from the window.
class PortView {
public:
    virtual ~PortView() = default;
    virtual void bringToFront(Lamp lamp) = 0;
    virtual void showSelectPortMessage() = 0; // no entry of the port list chosen
    virtual void showPortBusyWarning() = 0;   // the open failed
    // Every open the handlers try ends here, opened or not, before anything
    // else is shown about it.
    virtual void openTried(bool /*opened*/) {}
};

// The operator's hold on the port: port and baud choice, open and close.
class PortControl {
public:
    PortControl(CommControl &comm, PortState &state, PortView &view);

    // Combo1: listIndex i chooses port i + 1; -1 means nothing chosen.
    void selectPort(int listIndex);
    // Combo2: the chosen entry's text is the baud rate.
    void selectBaud(const QString &entryText);
    // cmdCom: opens, or closes and reopens when already open.
    void open();
    // Command1.
    void close();
    // Arms the receive notification for any byte.
    void OpenOnComm();

    // "9600,N,8,1" for 9600.
    static QString settingsText(std::int32_t rate);

private:
    bool tryOpen();

    CommControl &m_comm;
    PortState &m_state;
    PortView &m_view;
};
