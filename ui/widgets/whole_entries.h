#pragma once
class QComboBox;

// Keeps every entry of an editable list box whole in its closed box and in
// its drop-down list: the box keeps its designed size, so when the widest
// entry does not fit the box's text field in the window's font (a wide face,
// another platform's fonts, a scaling), the field's font is made just small
// enough, and the list is made wide enough for its entries.
void keepEntriesWhole(QComboBox *box);
