#pragma once
class QLineEdit;
class QPlainTextEdit;
class QString;

// The two boxes that show the line's traffic: the program writes them, the
// operator reads, selects and copies, but cannot type or paste (a pasted long
// line without blanks takes seconds to lay out). Undo is off: nothing is
// typed to undo, and the program's writes would only pile up history.
void makeDisplayOnly(QPlainTextEdit *box);

// Shows `text` in the box from its start, as setPlainText does, but skips a
// text the box already shows and edits the document in place in one step, so
// that polling neither rebuilds the document nor lays it out twice.
void showText(QPlainTextEdit *box, const QString &text);

// Sets a one-line box's text, as setText does, but leaves alone a box that
// already shows it where setText would change nothing the operator can see or
// use: not the window's focus, no selection, no undo history. A poll answers
// with the same rows again and again.
void showText(QLineEdit *box, const QString &text);
