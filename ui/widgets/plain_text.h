#pragma once
#include <QString>

class QMessageBox;

// Texts from outside the tool (a process's name, a device's description or
// serial number, a file path, the system's words) shown as the characters
// they are. Qt takes a text that looks like HTML as HTML in tooltips and
// boxes: a process named "<h1>RUN" would otherwise show as a heading.

// A tooltip showing `text` as it is, lines kept; a text that Qt would not
// take as HTML is handed back unchanged.
QString plainToolTip(const QString &text);

// The box's text and informative text shown as they are.
void showAsPlainText(QMessageBox &box);
