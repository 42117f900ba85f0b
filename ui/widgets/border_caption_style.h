#pragma once
#include <QFont>
#include <QList>
#include <QProxyStyle>
#include <QString>

class QStyleOptionGroupBox;

// Draws a frame's caption in its top border line, as the tool's frames are
// designed, whatever the platform style does (Fusion puts it above the line).
// Only the frame line and the caption move; the frame's controls keep their
// places, since they are placed by hand.
class BorderCaptionStyle : public QProxyStyle {
public:
    // The one instance the window's frames share; it lives with the application.
    static BorderCaptionStyle *shared();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;

private:
    QRect labelRect(const QStyleOptionComplex *option, const QWidget *widget) const;
    QRect frameRect(const QStyleOptionComplex *option, const QRect &label, const QWidget *widget) const;
    int captionAdvance(const QStyleOptionGroupBox *box, const QWidget *widget) const;

    // Caption widths already measured: a frame repaints under every blink of
    // a caret in it, and shaping the caption's text each time is most of that.
    struct Measured {
        QString text;
        QFont font;
        int advance = 0;
    };
    mutable QList<Measured> m_measured;
};
