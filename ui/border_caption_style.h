#pragma once
#include <QProxyStyle>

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
};
