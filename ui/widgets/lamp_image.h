#pragma once
#include <QLabel>
#include <QPixmap>

// One of the status lamps that lie one over the other in their container.
// It is opaque (the frame beneath comes from fillWithBackdrop), so that
// bringing a lamp forward repaints that lamp alone; and it paints what a
// see-through lamp would let show: the lamps stacked under it, through the
// soft edge of its dot.
class LampImage : public QLabel {
public:
    explicit LampImage(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The picture as a plain label draws it, at `at` in the painter's space.
    void paintPicture(QPainter &p, QPoint at);

    QPixmap m_scaled; // the picture stretched to the lamp, as QLabel stretches it
    qint64 m_scaledFrom = 0;
};
