#pragma once
#include <QSize>
#include <QString>
#include <QTextEdit>

// Lines of plain text the operator can select with the mouse and copy,
// drawn as a selectable QLabel draws them, pixel for pixel, with the same
// size hints, focus, cursor and menu (none, as a plain text label's). A new text changes only the lines that
// differ, so an unchanged line keeps its layout, and it asks the window for
// a new layout only when its size changes: a label lays the whole text out
// again at every change, several times over for its size hints, and makes
// the window lay out anew. For counts retold every second.
//
// It draws its text at its top, as a label does at its size hint's height;
// a label given more height centres its text, so this is for a layout that
// gives it its size hint's height.
class SelectableText : public QTextEdit {
public:
    explicit SelectableText(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return toPlainText(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void followPalette();
    QSize textSize() const;

    mutable QSize m_hinted; // the text's size the layout was last told
};
