#pragma once
class frmMain;

// What the tool does around its window: the application's name and font, and
// showing the window centred. Shared by main() and the benches that start the
// window as the tool does.

// Before the application object exists: Qt's own event loop rather than
// GLib's, unless the environment chooses (QT_NO_GLIB); a reply reaches its
// handler sooner, and an idle poll costs less.
void chooseEventLoop();
void setUpApplication();
void showCentred(frmMain &w);
