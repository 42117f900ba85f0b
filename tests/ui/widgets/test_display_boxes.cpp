// The two traffic boxes, txtCommand and txtState: the operator reads,
// selects and copies them, but typing, pasting, cutting and deleting change
// nothing.
#include "support/com1_fixture.h"
#include "support/pty_pair.h"
#include "support/waits.h"
#include "frm_main.h"
#include "support/test_ports.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Gives null when no text box has that name, so callers check the result before using it.
QPlainTextEdit *boxNamed(frmMain &w, const QString &name)
{
    return w.findChild<QPlainTextEdit *>(name);
}

// A long line without blanks: laying one out takes seconds.
const QString kLongLine(256 * 1024, QLatin1Char('7'));

} // namespace

class DisplayBoxesTest : public Com1Fixture {
    Q_OBJECT
private:
    // Leaves the window active and the box focused, with text in place. A failed check in here
    // returns from this helper alone, so each caller has to ask currentTestFailed before going on.
    void showWithText(frmMain &w, QPlainTextEdit *box)
    {
        // What the program writes there: a request, then a reply.
        w.comDoOnce_Click();
        // Takes the request off the line before answering, which also shows that the click sent
        // all 8 bytes.
        QCOMPARE(com1->readBytes(8).size(), 8);
        QVERIFY(com1->write(hexBytes("01031A09E6177000000BB807D0006400001B58138800C8000000012580279A")));
        // The reply is handled through the event loop, so wait until its text appears before the
        // window is shown.
        QTRY_VERIFY_WITH_TIMEOUT(!w.txtState->toPlainText().isEmpty(), kHangMs);
        w.show();
        // A bare X server has no window manager to hand the focus over.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        box->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), kHangMs);
    }

private slots:
    void operatorCannotChangeText_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("action");
        // Two boxes by four actions give eight rows, each named after its pair, such as "txtState
        // cut".
        for (const char *box : {"txtCommand", "txtState"})
            for (const char *action : {"type", "paste", "cut", "delete"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(box, action))) << box << action;
    }
    void operatorCannotChangeText()
    {
        QFETCH(QString, box);
        QFETCH(QString, action);
        frmMain w(testPortLookup());
        QPlainTextEdit *target = boxNamed(w, box);
        QVERIFY(target);
        showWithText(w, target);
        if (QTest::currentTestFailed())
            return;
        // The text must not be empty, or cutting and deleting would have nothing to remove and the
        // comparison at the end would hold regardless.
        const QString before = target->toPlainText();
        QVERIFY(!before.isEmpty());

        // If a paste did get through, this text would differ plainly from what the box held.
        QGuiApplication::clipboard()->setText(kLongLine);
        if (action == QLatin1String("type")) {
            QTest::keyClicks(target, QStringLiteral("AB 12"));
            QTest::keyClick(target, Qt::Key_Return);
        } else if (action == QLatin1String("paste")) {
            QTest::keySequence(target, QKeySequence::Paste);
            // Shift+Insert is tried as a second way to paste, beside the platform's standard
            // shortcut.
            QTest::keyClick(target, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (action == QLatin1String("cut")) {
            QTest::keySequence(target, QKeySequence::SelectAll);
            QTest::keySequence(target, QKeySequence::Cut);
        } else {
            // With everything selected, a single key that got through would empty the box.
            QTest::keySequence(target, QKeySequence::SelectAll);
            QTest::keyClick(target, Qt::Key_Delete);
            QTest::keyClick(target, Qt::Key_Backspace);
        }
        QCOMPARE(target->toPlainText(), before);
        QVERIFY(target->isReadOnly());
        // Nothing to undo either: the program's writes are not history.
        QVERIFY(!target->document()->isUndoAvailable());
    }

    void operatorSelectsAndCopies_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("txtCommand") << "txtCommand";
        QTest::newRow("txtState") << "txtState";
    }
    void operatorSelectsAndCopies()
    {
        QFETCH(QString, box);
        frmMain w(testPortLookup());
        QPlainTextEdit *target = boxNamed(w, box);
        QVERIFY(target);
        showWithText(w, target);
        if (QTest::currentTestFailed())
            return;

        // Emptied first, so that text left by an earlier row cannot pass for the copy made here.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(target, QKeySequence::SelectAll);
        QTest::keySequence(target, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), target->toPlainText());

        // With the mouse: a drag over the first line selects its start.
        target->moveCursor(QTextCursor::Start);
        // A new cursor on the document stands at position 0, so this is the caret's rectangle at
        // the first character. It is in viewport coordinates, which is why the mouse events below
        // go to the viewport and not to the box.
        const QRect first = target->cursorRect(QTextCursor(target->document()));
        QTest::mousePress(target->viewport(), Qt::LeftButton, {}, first.center());
        // The drag goes 40 pixels to the right at the same height and so stays on one line. That
        // matters for the last check: selectedText marks a paragraph break with a different
        // character than toPlainText, and a selection across one would not be found.
        QTest::mouseMove(target->viewport(), first.center() + QPoint(40, 0));
        QTest::mouseRelease(target->viewport(), Qt::LeftButton, {}, first.center() + QPoint(40, 0));
        const QString selected = target->textCursor().selectedText();
        QVERIFY2(!selected.isEmpty(), "a mouse drag selects nothing");
        QVERIFY(target->toPlainText().contains(selected));
    }
};

QTEST_MAIN(DisplayBoxesTest)
#include "test_display_boxes.moc"
