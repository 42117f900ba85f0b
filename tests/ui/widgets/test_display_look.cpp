// The traffic boxes draw what a plain read-only box with the same text draws,
// pixel for pixel: in every font the tool may meet, for the hex texts of
// every byte, the request, words in Chinese, and a text that wraps, shown
// after another text as polling shows them; and where a new text leaves the
// caret of the box the operator is in.
#include "app_setup.h"
#include "text_display.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

QString hexOf(int from, int to)
{
    QString hex;
    for (int b = from; b < to; ++b)
        hex += QStringLiteral(" %1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return hex;
}

QImage look(QPlainTextEdit *box) { return box->grab().toImage().convertToFormat(QImage::Format_RGB32); }

int differing(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

class DisplayLookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(); }

    void drawsAsPlainBox_data()
    {
        QTest::addColumn<QString>("family"); // empty: the tool's own font
        QTest::addColumn<QString>("text");
        const QList<QPair<const char *, QString>> texts = {
            {"bytes 00-7F", hexOf(0, 0x80)},
            {"bytes 80-FF", hexOf(0x80, 0x100)},
            {"request", QStringLiteral("01 03 00 00 00 0D 84 0F ")},
            {"reply", QStringLiteral(" 01 03 1A 09 E6 17 70 00 00 0B B8 07 D0 00 64 00 00 1B 58 13 88 00 C8 00 00 00 "
                                     "01 25 80 27 9A")},
            {"words", QStringLiteral("串口已打开或被占用！ AV To Wa 1.00")},
        };
        for (const char *family : {"", "DejaVu Sans", "DejaVu Sans Mono", "Liberation Sans", "Liberation Serif",
                                   "Noto Sans CJK SC", "WenQuanYi Micro Hei"})
            for (const auto &[name, text] : texts)
                QTest::addRow("%s, %s", *family ? family : "the tool's font", name) << QString::fromLatin1(family)
                                                                                   << text;
    }
    void drawsAsPlainBox()
    {
        QFETCH(QString, family);
        QFETCH(QString, text);
        if (!family.isEmpty() && !QFontDatabase::hasFamily(family))
            QSKIP("font not installed");
        QWidget window;
        if (!family.isEmpty()) {
            QFont font = window.font();
            font.setFamilies({family});
            window.setFont(font);
        }
        auto *shown = new QPlainTextEdit(&window);
        auto *plain = new QPlainTextEdit(&window);
        for (QPlainTextEdit *box : {shown, plain}) {
            box->document()->setDocumentMargin(2);
            box->resize(145, 73); // the received box
        }
        plain->move(150, 0);
        makeDisplayOnly(shown);
        plain->setReadOnly(true);
        plain->setTextInteractionFlags(shown->textInteractionFlags());
        // Neither box has the focus, so neither draws a caret.
        auto *elsewhere = new QWidget(&window);
        elsewhere->setFocusPolicy(Qt::StrongFocus);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        elsewhere->setFocus();
        QVERIFY(!shown->hasFocus() && !plain->hasFocus());

        // Shown and drawn once with another text, as each poll does.
        showText(shown, hexOf(0x10, 0x30));
        look(shown);
        showText(shown, QString());
        look(shown);
        showText(shown, text);
        plain->setPlainText(text);
        QCOMPARE(shown->toPlainText(), text);
        const QImage a = look(shown), b = look(plain);
        QCOMPARE(differing(a, b), 0);
        // Drawn again from what the box kept.
        QCOMPARE(differing(look(shown), b), 0);
    }

    // In the box the operator is in, a new text shows from its start with the
    // caret there, as setPlainText leaves it, wherever the caret was.
    void focusedBoxCaretToStart()
    {
        QWidget window;
        auto *box = new QPlainTextEdit(&window);
        box->resize(145, 73);
        makeDisplayOnly(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QVERIFY(box->hasFocus());
        showText(box, hexOf(0, 0x40));
        box->moveCursor(QTextCursor::End);
        QVERIFY(box->textCursor().position() > 0);
        showText(box, hexOf(0x40, 0x80));
        QCOMPARE(box->toPlainText(), hexOf(0x40, 0x80));
        QCOMPARE(box->textCursor().position(), 0);
        QVERIFY(!box->textCursor().hasSelection());
    }
};

QTEST_MAIN(DisplayLookTest)
#include "test_display_look.moc"
