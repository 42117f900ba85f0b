#include "backdrop.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

// What the ancestors paint at the control's place, each without its
// children, from the window down: the control's siblings and its own content
// are not part of it.
QPixmap backdropOf(QWidget *control)
{
    const qreal dpr = control->devicePixelRatioF();
    QPixmap pm(control->size() * dpr);
    pm.setDevicePixelRatio(dpr);
    // An opaque start keeps the picture free of alpha, so that Qt counts the
    // brush made of it as opaque.
    pm.fill(Qt::black);
    std::vector<QWidget *> chain;
    for (QWidget *a = control->parentWidget(); a; a = a->isWindow() ? nullptr : a->parentWidget())
        chain.insert(chain.begin(), a);
    QPainter p(&pm);
    for (QWidget *a : chain) {
        const QRect place(control->mapTo(a, QPoint(0, 0)), control->size());
        a->render(&p, QPoint(0, 0), QRegion(place),
                  a->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
    }
    return pm;
}

class BackdropKeeper : public QObject {
public:
    explicit BackdropKeeper(QWidget *control) : QObject(control), m_control(control)
    {
        control->installEventFilter(this);
        watchWindow();
        // A hidden window takes it when shown; one that never shows (a
        // single read from the command line) never needs it.
        if (control->window()->isVisible())
            refresh();
    }

    void refresh()
    {
        // Rendering delivers the pending move and resize events, ours too.
        if (m_refreshing)
            return;
        m_refreshing = true;
        QPalette pal = m_control->palette();
        pal.setBrush(m_control->backgroundRole(), QBrush(backdropOf(m_control)));
        m_control->setPalette(pal);
        m_refreshing = false;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (watched == m_control)
                refresh();
            break;
        case QEvent::ParentChange:
            if (watched == m_control) {
                watchWindow();
                refresh();
            }
            break;
        case QEvent::Show:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
            if (watched != m_control)
                refresh();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchWindow()
    {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = m_control->window();
        if (m_window != m_control)
            m_window->installEventFilter(this);
    }

    QWidget *m_control;
    QPointer<QWidget> m_window;
    bool m_refreshing = false;
};

} // namespace

void fillWithBackdrop(QWidget *control)
{
    control->setAttribute(Qt::WA_TranslucentBackground, false);
    control->setAttribute(Qt::WA_NoSystemBackground, false);
    control->setAutoFillBackground(true);
    if (!control->findChild<BackdropKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        new BackdropKeeper(control);
}
