/*
 * Turns the operator's port, baud and open or close choices into calls on the serial control, and
 * shows the outcome on the lamps. The rate stays in the shared PortState, so a port chosen later
 * opens with it. Opens run through tryOpen, which tells the view the result before a handler
 * reacts to a failure.
 */
#include "serial/port_control.h"

#include "codec/line_format.h"

#include "serial/comm_control.h"

PortControl::PortControl(CommControl &comm, PortState &state, PortView &view)
    : m_comm(comm), m_state(state), m_view(view)
{
}

QString PortControl::settingsText(std::int32_t rate)
{
    return QString::fromStdString(zpv::lineFormatText(zpv::controllerFormat(rate)));
}

void PortControl::selectPort(int listIndex)
{
    // Every step may fail quietly; the next one still runs.
    if (m_comm.PortOpen())
        m_comm.setPortOpen(false);
    if (listIndex == -1) {
        m_view.showSelectPortMessage();
        return;
    }
    m_comm.setCommPort(static_cast<std::int16_t>(listIndex + 1));
    // Read back from the control, not computed, so CommNum holds the number the control reports;
    // list index 0 asks for port 1.
    m_state.CommNum = m_comm.CommPort();
    m_comm.setSettings(settingsText(m_state.CommRate));
    // Still open here means the close above did not take: no open is tried and CommReady stays as
    // it was.
    if (m_comm.PortOpen())
        return;
    // Still silent when it fails, but the lamp must not go on claiming a
    // connection that is not there.
    if (!tryOpen())
        m_view.bringToFront(Lamp::NotConnected);
    OpenOnComm();
    m_state.CommReady = true;
}

void PortControl::selectBaud(const QString &entryText)
{
    m_state.CommRate = entryText.trimmed().toInt();
    const QString settings = settingsText(m_state.CommRate);
    if (m_comm.PortOpen()) {
        m_comm.setPortOpen(false);
        m_comm.setSettings(settings);
        // A reopen that fails leaves the port closed; the red lamp says so.
        if (!tryOpen())
            m_view.bringToFront(Lamp::NotConnected);
    } else {
        m_comm.setSettings(settings);
    }
}

void PortControl::open()
{
    bool ok = true;
    if (!m_comm.PortOpen()) {
        ok = m_comm.setSettings(settingsText(m_state.CommRate));
        if (ok) {
            // The lamp changes before the open is tried; a failure brings NotConnected back in
            // front below.
            m_view.bringToFront(Lamp::Connected);
            ok = tryOpen();
        }
    } else {
        m_view.bringToFront(Lamp::Connected);
        // A failed close skips tryOpen, so openTried is not called, yet the warning below still
        // shows.
        ok = m_comm.setPortOpen(false) && tryOpen();
    }
    if (!ok) {
        m_view.bringToFront(Lamp::NotConnected);
        m_view.showPortBusyWarning();
    }
}

bool PortControl::tryOpen()
{
    const bool opened = m_comm.setPortOpen(true);
    m_view.openTried(opened);
    return opened;
}

void PortControl::close()
{
    const bool wasOpen = m_comm.PortOpen();
    m_view.bringToFront(Lamp::NotConnected);
    if (wasOpen)
        m_comm.setPortOpen(false);
}

void PortControl::OpenOnComm()
{
    m_comm.setRThreshold(1);
    m_comm.setInputMode(1);
}
