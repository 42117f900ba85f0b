#pragma once
#include <QObject>

#include <functional>

class PortMap;
class QComboBox;

// Keeps the port list's tooltips in step with the port lookup, and looks the
// ports up again whenever the list drops down. Runs no handler and leaves the
// chosen entry, and the text in the box, as they are.
class PortListWatcher : public QObject {
public:
    // `heldPort` tells which port is open now (0: none).
    PortListWatcher(QComboBox *combo, PortMap &map, std::function<int()> heldPort, QObject *parent);

    void lookup();
    void fillToolTips();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *m_combo;
    PortMap &m_map;
    std::function<int()> m_heldPort;
};
