#pragma once
#include <QObject>

#include <functional>

class PortMap;
class QComboBox;

// Keeps the port list's tooltips in step with the port lookup, and looks the
// ports up again whenever the list drops down. Runs no handler and leaves the
// chosen entry, and the text in the box, as they are. The tooltips are filled
// at once from what the map knows; when nothing has looked the ports up by
// the time the list is first painted, that is done in the next turn of the
// event loop, so that start-up does not wait on it (in a window not showing
// by the first turn, in that turn).
class PortListWatcher : public QObject {
public:
    // `heldPort` tells which port is open now (0: none).
    PortListWatcher(QComboBox *combo, PortMap &map, std::function<int()> heldPort, QObject *parent);

    void lookup();
    void fillToolTips();
    // Whether the ports have been looked up since the watcher was made.
    bool lookedUp() const { return m_lookedUp; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *m_combo;
    PortMap &m_map;
    std::function<int()> m_heldPort;
    bool m_lookedUp = false;
};
