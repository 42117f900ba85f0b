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
        watchAncestors();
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
        if (watched == m_control) {
            switch (event->type()) {
            case QEvent::ParentChange:
                watchAncestors();
                refresh();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                refresh();
                break;
            default:
                break;
            }
            return false;
        }
        // Whatever changes how an ancestor draws, or where it lies under the
        // control, changes the picture. The window moving on the screen moves
        // everything in it alike: nothing changes beneath the control.
        if (event->type() == QEvent::Move && static_cast<QWidget *>(watched)->isWindow())
            return false;
        switch (event->type()) {
        case QEvent::Show:
            refresh();
            break;
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::EnabledChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::Move:
        case QEvent::Resize:
            if (m_control->window()->isVisible())
                refresh();
            break;
        case QEvent::ParentChange:
            watchAncestors();
            refresh();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchAncestors()
    {
        for (const QPointer<QWidget> &a : m_watched)
            if (a)
                a->removeEventFilter(this);
        m_watched.clear();
        for (QWidget *a = m_control->parentWidget(); a; a = a->isWindow() ? nullptr : a->parentWidget()) {
            a->installEventFilter(this);
            m_watched.emplace_back(a);
        }
    }

    QWidget *m_control;
    std::vector<QPointer<QWidget>> m_watched;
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
