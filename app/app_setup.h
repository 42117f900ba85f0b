#pragma once
class frmMain;

// What the tool does around its window: the application's name, font and
// Qt's Chinese texts, and showing the window centred. Shared by main() and the benches that start the
// window as the tool does.
void setUpApplication();
void showCentred(frmMain &w);
