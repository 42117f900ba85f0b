// The single-line boxes' undo: ordinary typing can be undone as ever, while
// large pastes do not pile up history for as long as the window lives.
#include "frm_main.h"
#include "support/waits.h"
#include "support/test_ports.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

class BoxUndoTest : public QObject {
    Q_OBJECT
private:
    static QLineEdit *boxNamed(frmMain &w, const QString &name)
    {
        if (auto *combo = w.findChild<QComboBox *>(name))
            return combo->lineEdit();
        return w.findChild<QLineEdit *>(name);
    }

private slots:
    // The window opens COM1 as it starts: it must reach nothing.
    void initTestCase() { mapPortNowhere(1); }

    void boxes_data()
    {
        QTest::addColumn<QString>("box");
        for (const char *name : {"txtStationID", "txtValue_12", "txtSetID_1", "txtTimerSet", "Combo1"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void typingCanBeUndone_data() { boxes_data(); }
    void typingCanBeUndone()
    {
        QFETCH(QString, box);
        frmMain w(testPortLookup());
        QLineEdit *edit = boxNamed(w, box);
        QVERIFY(edit);
        const QString before = edit->text();
        edit->selectAll();
        const QString typed = QStringLiteral("1234.5").repeated(50);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        QCoreApplication::processEvents();
        QVERIFY(edit->isUndoAvailable());
        // Qt undoes a run of typing in one step, back to the text before it.
        QTest::keySequence(edit, QKeySequence::Undo);
        QCOMPARE(edit->text(), before);
        QTest::keySequence(edit, QKeySequence::Redo);
        QCOMPARE(edit->text(), typed);
    }

    void largePastesLeaveNoHistory_data() { boxes_data(); }
    void largePastesLeaveNoHistory()
    {
        QFETCH(QString, box);
        frmMain w(testPortLookup());
        QLineEdit *edit = boxNamed(w, box);
        QVERIFY(edit);
        QCOMPARE(edit->maxLength(), 32767);
        QGuiApplication::clipboard()->setText(QString(1 << 20, QLatin1Char('7')));
        // The second and third paste replace a text with the same text.
        for (int paste = 0; paste < 3; ++paste) {
            edit->selectAll();
            QTest::keySequence(edit, QKeySequence::Paste);
            QCOMPARE(edit->text().size(), 32767); // the box keeps its cap
            QTRY_VERIFY_WITH_TIMEOUT(!edit->isUndoAvailable(), kHangMs);
        }
        QCOMPARE(edit->cursorPosition(), 32767);
        // Typing afterwards has its undo again.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("12"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        QCoreApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("3"));
        QTest::keySequence(edit, QKeySequence::Undo);
        QCOMPARE(edit->text(), QStringLiteral("12"));
    }

    // The box's own menu stays open after it is asked for: its Paste comes
    // later, and over a selection of the same text changes nothing but the
    // history.
    void menuPasteLeavesNoHistory_data() { boxes_data(); }
    void menuPasteLeavesNoHistory()
    {
        QFETCH(QString, box);
        frmMain w(testPortLookup());
        w.show();
        QLineEdit *edit = boxNamed(w, box);
        QVERIFY(edit);
        const QString big(4000, QLatin1Char('7'));
        QGuiApplication::clipboard()->setText(big);
        edit->setText(big);
        for (int paste = 0; paste < 2; ++paste) {
            edit->selectAll();
            QContextMenuEvent ask(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(edit, &ask);
            QCoreApplication::processEvents();
            QMenu *menu = edit->findChild<QMenu *>();
            QVERIFY(menu);
            QAction *pasteAction = nullptr;
            for (QAction *a : menu->actions())
                if (a->text().contains(QLatin1String("Paste")))
                    pasteAction = a;
            QVERIFY(pasteAction);
            QVERIFY(pasteAction->isEnabled());
            pasteAction->trigger();
            menu->close();
            QCOMPARE(edit->text(), big);
            QTRY_VERIFY_WITH_TIMEOUT(!edit->isUndoAvailable(), kHangMs);
            QTRY_VERIFY_WITH_TIMEOUT(!edit->findChild<QMenu *>(), kHangMs);
        }
    }
};

QTEST_MAIN(BoxUndoTest)
#include "test_box_undo.moc"
