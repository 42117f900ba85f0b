#include "whole_entries.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// Smaller than this a port name is no longer readable.
constexpr double kSmallestPointSize = 6.0;
constexpr double kPointStep = 0.25;
// QLineEdit keeps two pixels clear on each side of its text and one for the
// cursor; one more is left for rounding at fractional scalings.
constexpr int kLineEditMargins = 2 * 2 + 1 + 1;

double widestEntry(const QComboBox *box, const QFont &font)
{
    const QFontMetricsF fm(font);
    double widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(box->itemText(i)));
    return std::ceil(widest);
}

class EntryFitter : public QObject {
public:
    explicit EntryFitter(QComboBox *box) : QObject(box), m_box(box), m_edit(box->lineEdit())
    {
        box->installEventFilter(this);
        m_edit->installEventFilter(this);
        QAbstractItemModel *model = box->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, &EntryFitter::entriesChanged);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &EntryFitter::entriesChanged);
        connect(model, &QAbstractItemModel::modelReset, this, &EntryFitter::entriesChanged);
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                    // A tooltip or a colour leaves every entry's width as it is.
                    static const int sized[] = {Qt::DisplayRole, Qt::EditRole, Qt::FontRole, Qt::DecorationRole,
                                                Qt::SizeHintRole};
                    if (roles.isEmpty() || std::any_of(std::begin(sized), std::end(sized),
                                                       [&](int role) { return roles.contains(role); }))
                        entriesChanged();
                });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The field's size is known once the box is laid out (a resize of the
        // field, sent when it is first shown); the box's own font may change
        // after that, and entries may change while it is hidden. Only pointers
        // are compared here: events still come while the box is being destroyed.
        if ((watched == m_edit && event->type() == QEvent::Resize)
            || (watched == m_box && event->type() == QEvent::FontChange)
            || (watched == m_edit && event->type() == QEvent::Show && m_stale))
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    // Entries filled in before the box shows (the whole list at start-up, one
    // by one) are fitted once, when it shows; while it shows, at once.
    void entriesChanged()
    {
        if (m_edit->isVisible())
            fit();
        else
            m_stale = true;
    }

    void fit()
    {
        m_stale = false;
        QLineEdit *edit = m_edit;
        const QMargins margins = edit->textMargins();
        const int room = edit->width() - margins.left() - margins.right() - kLineEditMargins;
        QFont font = m_box->font();
        while (room > 0 && widestEntry(m_box, font) > room && font.pointSizeF() - kPointStep >= kSmallestPointSize)
            font.setPointSizeF(font.pointSizeF() - kPointStep);
        if (edit->font() != font)
            edit->setFont(font);

        // The list: as wide as its widest entry with the item's margins, and
        // the scroll bar when not every entry shows at once.
        QAbstractItemView *view = m_box->view();
        int width = view->sizeHintForColumn(0) + 2 * view->frameWidth();
        if (m_box->count() > m_box->maxVisibleItems())
            width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
        view->setMinimumWidth(width);
    }

    QComboBox *m_box;
    QLineEdit *m_edit; // the box's own field, which lives as long as the box
    bool m_stale = false; // entries changed since the last fit
};

} // namespace

void keepEntriesWhole(QComboBox *box)
{
    if (box->lineEdit())
        new EntryFitter(box);
}
