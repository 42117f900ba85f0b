#pragma once
class QWidget;

// Makes a small control that changes often opaque: it fills itself with what
// the window and the frames around it draw beneath it, so that a change
// repaints the control alone and not the frame and window behind it (a
// group-box frame is costly to repaint). The picture is taken again whenever
// what lies beneath could look different: an ancestor shown, moved within
// its parent, resized, or changed in style, palette, font, enabled state or
// direction, and when the control itself moves, resizes or changes parent.
void fillWithBackdrop(QWidget *control);

