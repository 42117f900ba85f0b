// The statistics' selectable text beside a selectable QLabel: the same size
// hints and the same pixels for the texts the records window shows, in the
// fonts the tool may meet, after a new text as after the first, with a
// selection made by the mouse; the same focus, cursor, menu, copy and
// wheel; and the layout asked again exactly when its size changes.
#include "app_setup.h"
#include "selectable_text.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

const QString kRunning = QStringLiteral(
    "循环进行中\n请求 12345　应答 12340　缺失应答 5　CRC 错误 0　异常应答 0　站号不符 0　噪声 0　迟到或不确定 0\n"
    "实际周期 平均 50.0 ms　最小 49.8 ms　最大 50.3 ms　　应答时间 中位数 3.1 ms　最大 7 ms");
const QString kIdle = QStringLiteral("尚未开始循环：以下为此前的单次命令；循环开始时重新统计，停止后不再计入\n"
                                     "请求 0　应答 0　缺失应答 0　CRC 错误 0　异常应答 0　站号不符 0　噪声 0　迟到或不确定 0\n"
                                     "实际周期 平均 — ms　最小 — ms　最大 — ms　　应答时间 中位数 — ms　最大 — ms");

QFont fontOf(const QString &family, int points)
{
    QFont f = QApplication::font();
    if (!family.isEmpty())
        f.setFamily(family);
    if (points)
        f.setPointSize(points);
    return f;
}

// A label as the records window makes it: selectable, opaque.
std::unique_ptr<QLabel> labelOf(const QString &text, const QFont &font)
{
    auto l = std::make_unique<QLabel>();
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setAutoFillBackground(true);
    l->setFont(font);
    l->setText(text);
    return l;
}

QImage look(QWidget *w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Both shown at the label's size hint, on a window of their own each.
struct Pair {
    std::unique_ptr<QLabel> label;
    SelectableText text;
    Pair(const QString &t, const QFont &font, const QString &before = QString())
        : label(labelOf(t, font))
    {
        text.setFont(font);
        if (!before.isNull())
            text.setText(before);
        text.setText(t);
        const QSize size = label->sizeHint().expandedTo(QSize(900, 0));
        label->resize(size);
        text.resize(size);
        label->show();
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(label.get()));
        QVERIFY(QTest::qWaitForWindowExposed(&text));
    }
};

void dragAcross(QWidget *w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

class SelectableTextTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(); }

    void asALabel_data()
    {
        QTest::addColumn<QString>("family"); // empty: the tool's font
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("before"); // the text shown first; null: none
        QTest::addColumn<QString>("text");
        const QList<QPair<const char *, QString>> texts = {
            {"running", kRunning},
            {"idle", kIdle},
            {"stopped", QStringLiteral("循环已于 12:34:56 停止，以下为该次循环的统计\n请求 1　应答 1\n实际周期 平均 - ms")},
            {"one line", QStringLiteral("循环进行中")},
            {"empty line inside", QStringLiteral("a\n\nc")},
            {"latin", QStringLiteral("AV To Wa 1.00 ms")},
            {"empty", QString()},
        };
        for (const char *family : {"", "DejaVu Sans", "Noto Sans CJK SC", "WenQuanYi Micro Hei"})
            for (const auto &[name, text] : texts)
                QTest::addRow("%s, %s", *family ? family : "the tool's font", name)
                    << QString::fromLatin1(family) << 0 << QString() << text;
        QTest::addRow("large") << QString() << 14 << QString() << kRunning;
        // After another text: the lines that differ changed in place.
        QTest::addRow("counts changed") << QString() << 0 << kRunning << QString(kRunning).replace("12345", "12365");
        QTest::addRow("longer count") << QString() << 0 << kRunning << QString(kRunning).replace("12345", "123456789");
        QTest::addRow("a line more") << QString() << 0 << QStringLiteral("循环进行中\n请求 1") << kRunning;
        QTest::addRow("a line less") << QString() << 0 << kRunning << QStringLiteral("循环进行中\n请求 1");
        QTest::addRow("idle to running") << QString() << 0 << kIdle << kRunning;
        QTest::addRow("emptied") << QString() << 0 << kRunning << QString();
        QTest::addRow("a line emptied") << QString() << 0 << kRunning << QStringLiteral("循环进行中\n\n实际周期");
    }
    void asALabel()
    {
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(QString, before);
        QFETCH(QString, text);
        Pair p(text, fontOf(family, points), before);
        QCOMPARE(p.text.text(), text);
        QCOMPARE(p.text.sizeHint(), p.label->sizeHint());
        QCOMPARE(p.text.minimumSizeHint(), p.label->minimumSizeHint());
        QCOMPARE(look(&p.text), look(p.label.get()));
        if (text.isEmpty())
            return;
        // A stretch dragged across the lines, then a word taken by a double
        // click: the same selection, drawn alike.
        dragAcross(p.label.get(), QPoint(3, 3), QPoint(200, p.label->height() - 3));
        dragAcross(p.text.viewport(), QPoint(3, 3), QPoint(200, p.label->height() - 3));
        QVERIFY(!p.label->selectedText().isEmpty());
        QCOMPARE(p.text.textCursor().selection().toPlainText(),
                 p.label->selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
        QCOMPARE(look(&p.text), look(p.label.get()));
        const QPoint word(40, p.label->height() / 2);
        QTest::mouseDClick(p.label.get(), Qt::LeftButton, Qt::NoModifier, word);
        QTest::mouseDClick(p.text.viewport(), Qt::LeftButton, Qt::NoModifier, word);
        QCOMPARE(p.text.textCursor().selectedText(), p.label->selectedText());
        QCOMPARE(look(&p.text), look(p.label.get()));
    }

    // A palette whose text colour is not the window's text colour, set for
    // the application before both are made and on both afterwards: the text
    // takes the label's colours.
    void coloursAsALabel()
    {
        const QPalette before = QApplication::palette();
        QPalette odd = before;
        odd.setColor(QPalette::Text, Qt::red);
        odd.setColor(QPalette::WindowText, Qt::blue);
        odd.setColor(QPalette::Window, QColor(0xFF, 0xF0, 0xC0));
        QApplication::setPalette(odd);
        {
            Pair p(kRunning, QApplication::font());
            QCOMPARE(look(&p.text), look(p.label.get()));
            QPalette other = odd;
            other.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x00));
            p.label->setPalette(other);
            p.text.setPalette(other);
            QCOMPARE(look(&p.text), look(p.label.get()));
        }
        QApplication::setPalette(before);
    }

    // Focus, cursor, the menu, the copy key and the wheel.
    void handledAsALabel()
    {
        Pair p(kRunning, QApplication::font());
        QCOMPARE(p.text.focusPolicy(), p.label->focusPolicy());
        QCOMPARE(p.text.viewport()->cursor().shape(), p.label->cursor().shape());
        QCOMPARE(p.text.sizePolicy(), p.label->sizePolicy());

        // The context menu: a selectable label offers none, with or without
        // a selection, and lets the event go on; so does the text.
        const auto menuOf = [](QWidget *w) {
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 5), w->mapToGlobal(QPoint(20, 5)));
            QApplication::sendEvent(w, &e);
            QStringList entries{e.isAccepted() ? QStringLiteral("taken") : QStringLiteral("passed on")};
            if (QWidget *popup = QApplication::activePopupWidget()) {
                for (QAction *a : popup->actions())
                    entries << a->text() + (a->isEnabled() ? "" : " (off)");
                popup->close();
            }
            return entries;
        };
        QCOMPARE(menuOf(&p.text), menuOf(p.label.get()));
        QTest::mouseDClick(p.label.get(), Qt::LeftButton, Qt::NoModifier, QPoint(40, p.label->height() / 2));
        QTest::mouseDClick(p.text.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, p.label->height() / 2));
        QCOMPARE(menuOf(&p.text), menuOf(p.label.get()));

        // The copy key, which a click's focus brings to it.
        QApplication::clipboard()->clear();
        QTest::mouseDClick(p.text.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, p.label->height() / 2));
        QTest::keyClick(&p.text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), p.text.textCursor().selectedText());
        QVERIFY(!QApplication::clipboard()->text().isEmpty());

        // The wheel goes on to what holds it, as past a label.
        QWheelEvent wheel(QPointF(20, 5), p.text.mapToGlobal(QPointF(20, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.text.viewport(), &wheel);
        QVERIFY(!wheel.isAccepted());
    }

    // In a frame of the records window's shape the layout is asked again
    // when the text's size changes, and only then; it places the text as it
    // places a label.
    void laidOutOnlyWhenItsSizeChanges()
    {
        struct LayoutRequests : QObject {
            int n = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                n += e->type() == QEvent::LayoutRequest;
                return false;
            }
        };
        const auto frame = [](QWidget *stats) {
            auto box = std::make_unique<QGroupBox>(QStringLiteral("线路统计（本次循环）"));
            auto *v = new QVBoxLayout(box.get());
            v->addWidget(stats);
            v->addWidget(new QLabel(QStringLiteral("应答超时(毫秒)")));
            return box;
        };
        auto *text = new SelectableText;
        auto label = labelOf(kRunning, QApplication::font());
        QLabel *labelPtr = label.get();
        auto withText = frame(text);
        auto withLabel = frame(label.release());
        text->setText(kRunning);
        withText->show();
        withLabel->show();
        QVERIFY(QTest::qWaitForWindowExposed(withText.get()));
        QVERIFY(QTest::qWaitForWindowExposed(withLabel.get()));
        QCOMPARE(text->geometry(), labelPtr->geometry());
        QCOMPARE(withText->minimumSizeHint(), withLabel->minimumSizeHint());
        LayoutRequests requests;
        withText->installEventFilter(&requests);
        text->setText(QString(kRunning).replace("12345", "12365")); // digits of one width
        QCoreApplication::processEvents();
        QCOMPARE(requests.n, 0);
        const QString longer = QString(kRunning).replace("12345", "1234567890123");
        text->setText(longer);
        labelPtr->setText(longer);
        QCoreApplication::processEvents();
        QVERIFY(requests.n > 0);
        QCOMPARE(text->geometry(), labelPtr->geometry());
        QCOMPARE(withText->minimumSizeHint(), withLabel->minimumSizeHint());
    }
};

QTEST_MAIN(SelectableTextTest)
#include "test_selectable_text.moc"
