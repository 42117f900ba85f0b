#pragma once
#include <QObject>

class QAbstractItemView;

// Keeps a table at its newest row while rows come in, unless the operator has
// scrolled away from the end; scrolling back to the end follows again. It
// watches the scroll range, so a view that shrinks or grows (a warning shown
// above it, the window resized) stays at the end too. A view that does not
// follow stays on the rows it shows while older rows are dropped at the top,
// until those rows themselves go. The view has its model when this is made.
class TableFollower : public QObject {
    Q_OBJECT
public:
    explicit TableFollower(QAbstractItemView *view);
    bool following() const { return m_following; }
    // Brings the view to its end now if it follows.
    void catchUp();

private:
    void onRangeChanged();
    void onValueChanged(int value);
    void onRowsAboutToBeRemoved(int first, int last);
    void onRowsRemoved(int first, int last);

    QAbstractItemView *m_view;
    bool m_following = true;
    bool m_moving = false; // our own scroll, not the operator's
    int m_topRow = -1;     // the row at the top while rows are being removed
};
