// The list boxes' entries kept whole: filled in while hidden, a box is
// fitted once when it shows, and that fit is the one a box fitted afresh
// with all its entries gets: the same field font and the same list width.
#include "frm_main.h"
#include "support/com1_fixture.h"
#include "support/test_ports.h"
#include "app_setup.h"
#include "whole_entries.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QtTest>

namespace {

struct Fit {
    double fieldPointSize;
    int listWidth;
};

Fit fitOf(QComboBox *box) { return {box->lineEdit()->font().pointSizeF(), box->view()->minimumWidth()}; }

// What a fit from scratch gives, with every entry, the field's size and the
// box's font as they are now.
Fit refitted(QComboBox *box)
{
    QEvent fontChange(QEvent::FontChange);
    QApplication::sendEvent(box, &fontChange);
    return fitOf(box);
}

// A box as the main window makes them: editable, of the designed size.
QComboBox *designedBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setGeometry(10, 10, 57, 20);
    keepEntriesWhole(box);
    return box;
}

const QString kWide = QStringLiteral("无校验无校验无校验");

} // namespace

// Each test function gets a pty of its own as COM1, which the window opens.
class WholeEntriesTest : public Com1Fixture {
    Q_OBJECT
private slots:
    void windowBoxesFittedOnceAsAfresh_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("family"); // empty: the tool's own font
        for (const char *c : {"Combo1", "Combo2", "Combo3", "Combo4", "Combo5"}) {
            QTest::addRow("%s, the tool's font", c) << c << QString();
            for (const char *f : {"Liberation Sans", "DejaVu Sans"})
                QTest::addRow("%s, %s", c, f) << c << f;
        }
    }
    void windowBoxesFittedOnceAsAfresh()
    {
        QFETCH(QString, combo);
        QFETCH(QString, family);
        setUpApplication();
        if (!family.isEmpty()) {
            if (!QFontDatabase::hasFamily(family))
                QSKIP("font not installed");
            QFont font = QApplication::font();
            font.setFamilies({family});
            QApplication::setFont(font);
        }
        frmMain w(testPortLookup());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *box = w.findChild<QComboBox *>(combo);
        QVERIFY(box);
        const Fit shown = fitOf(box);
        const Fit afresh = refitted(box);
        QCOMPARE(shown.fieldPointSize, afresh.fieldPointSize);
        QCOMPARE(shown.listWidth, afresh.listWidth);
        QVERIFY(shown.listWidth > 0);
    }

    // Entries changed while the box shows are fitted at once; changed while
    // it is hidden, when it shows again.
    void changesFitted_data()
    {
        QTest::addColumn<bool>("hiddenMeanwhile");
        QTest::addColumn<bool>("renamed"); // the wide entry: a new one, or the text of the one there
        for (bool renamed : {false, true}) {
            QTest::addRow("%s, while shown", renamed ? "renamed" : "added") << false << renamed;
            QTest::addRow("%s, while hidden", renamed ? "renamed" : "added") << true << renamed;
        }
    }
    void changesFitted()
    {
        QFETCH(bool, hiddenMeanwhile);
        QFETCH(bool, renamed);
        QWidget window;
        QComboBox *box = designedBox(&window);
        box->addItem(QStringLiteral("COM1"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const Fit narrow = fitOf(box);
        if (hiddenMeanwhile)
            window.hide();

        if (renamed) {
            box->addItem(QStringLiteral("COM2"));
            QCOMPARE(fitOf(box).fieldPointSize, narrow.fieldPointSize);
            box->setItemText(1, kWide);
        } else {
            box->addItem(kWide);
        }
        if (hiddenMeanwhile) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        const Fit wide = fitOf(box);
        QVERIFY2(wide.fieldPointSize < narrow.fieldPointSize, "the wide entry made the field's font smaller");
        QVERIFY(wide.listWidth > narrow.listWidth);
        const Fit afresh = refitted(box);
        QCOMPARE(wide.fieldPointSize, afresh.fieldPointSize);
        QCOMPARE(wide.listWidth, afresh.listWidth);

        // Taken away again, the field has its font back.
        box->removeItem(1);
        QCOMPARE(fitOf(box).fieldPointSize, narrow.fieldPointSize);
        QCOMPARE(fitOf(box).listWidth, narrow.listWidth);
    }

    // A box made wider while it shows gives its field the room it gains.
    void resizedFitted()
    {
        QWidget window;
        QComboBox *box = designedBox(&window);
        box->addItem(kWide);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const Fit narrow = fitOf(box);
        box->resize(box->width() + 80, box->height());
        QTRY_VERIFY(fitOf(box).fieldPointSize > narrow.fieldPointSize);
        const Fit wide = fitOf(box);
        const Fit afresh = refitted(box);
        QCOMPARE(wide.fieldPointSize, afresh.fieldPointSize);
    }

    // Filled while hidden, before it ever showed: the first show fits it.
    void filledBeforeFirstShow()
    {
        QWidget window;
        QComboBox *box = designedBox(&window);
        for (int n = 1; n <= 25; ++n)
            box->addItem(QStringLiteral("COM%1").arg(n));
        box->addItem(kWide);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const Fit shown = fitOf(box);
        QVERIFY(shown.fieldPointSize < QApplication::font().pointSizeF());
        const Fit afresh = refitted(box);
        QCOMPARE(shown.fieldPointSize, afresh.fieldPointSize);
        QCOMPARE(shown.listWidth, afresh.listWidth);
    }
};

QTEST_MAIN(WholeEntriesTest)
#include "test_whole_entries.moc"
