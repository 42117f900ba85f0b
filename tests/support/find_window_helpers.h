#pragma once
// What the search window's suites ask of it: whether it has finished, the
// rows it found, and an operator who answers the offer of a full scan.
#include "frm_find.h"
#include "support/waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

inline bool waitIdle(frmFind *f, int ms = kHangMs)
{
    return QTest::qWaitFor([f] { return !f->searching(); }, ms);
}

// "station@rate" of every row of the results table.
inline QString rowsOf(const frmFind *f)
{
    QStringList out;
    for (int r = 0; r < f->tblFind->rowCount(); ++r)
        out << f->tblFind->item(r, frmFind::ColStation)->text() + QLatin1Char('@')
                   + f->tblFind->item(r, frmFind::ColRate)->text();
    return out.join(QLatin1Char(','));
}

// Answers the offer of a full scan: takes it or declines it.
class OfferAnswer : public QObject {
public:
    explicit OfferAnswer(bool take) : m_take(take)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(top);
                if (!box || !box->isVisible())
                    continue;
                auto *offer = box->findChild<QAbstractButton *>(QStringLiteral("cmdFindOffer"));
                if (!offer)
                    continue;
                texts << box->text();
                if (m_take)
                    offer->click();
                else
                    box->button(QMessageBox::Cancel)->click();
            }
        });
        m_timer.start(5);
    }
    QStringList texts;

private:
    bool m_take;
    QTimer m_timer;
};
