#pragma once
class QLineEdit;

// Bounds the undo history of a single-line box. Qt keeps one undo step per
// character inserted or removed, for as long as the box lives, so repeated
// large pastes would hold megabytes until the window closes. When an edit
// leaves a box holding far more than any entry of this window needs, its
// history is started afresh at the text as it then stands: ordinary typing
// keeps its undo, a huge paste cannot be undone.
void boundUndo(QLineEdit *box);
