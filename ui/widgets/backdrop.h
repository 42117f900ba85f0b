#pragma once
class QWidget;

// Makes a small control that changes often opaque: it fills itself with what
// the window and the frames around it draw beneath it, so that a change
// repaints the control alone and not the frame and window behind it (a
// group-box frame is costly to repaint). The picture is taken again when the
// window is shown or its look changes, and when the control moves or resizes.
void fillWithBackdrop(QWidget *control);

