#pragma once
#include <QPoint>
#include <QWidget>

// A drawn line between two points of its parent, like a form's line control.
class LineWidget : public QWidget {
    Q_OBJECT
public:
    LineWidget(QPoint from, QPoint to, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint m_from, m_to; // in the widget's own coordinates
};
