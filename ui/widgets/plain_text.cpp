#include "plain_text.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // As HTML that says exactly the text: escaped, line breaks kept, no wrapping.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

void showAsPlainText(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    // The informative text's label does not follow the box's format.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}
