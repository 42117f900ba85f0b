#pragma once
#include <QFont>
#include <QLabel>
#include <QSize>
#include <QString>

// A label of selectable plain text whose size hints come from one layout of
// its text. A selectable QLabel lays its text out six times for them, at
// every change (three widths tried, each laid out and put back), although
// without word wrap every width gives the same size. These hints are the
// ones QLabel gives; for rich text, word wrap, a margin, an indent or a
// frame it asks QLabel.
class MeasuredLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool measurable() const;
    QSize measured() const;

    // The text's own size, for the text, font and alignment it was measured with.
    mutable QSize m_hint;
    mutable QString m_hintText;
    mutable QFont m_hintFont;
    mutable Qt::Alignment m_hintAlignment;
    mutable bool m_hintValid = false;
};
