// A measured label's size hints are a selectable QLabel's, for the texts the
// records window shows and the edges around them, in the fonts the tool may
// meet; they follow a new text, font, alignment and margins; and laid out in
// a frame it takes the same place as the plain label.
#include "app_setup.h"
#include "measured_label.h"

#include <QApplication>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Three lines of unequal length, set apart by full-width spaces; the later tests lengthen it by
// appending, which stretches only the last line.
const QString kStats = QStringLiteral(
    "循环进行中\n请求 12345　应答 12340　缺失应答 5　CRC 错误 0　异常应答 0　站号不符 0　噪声 0　迟到或不确定 0\n"
    "实际周期 平均 50.0 ms　最小 49.8 ms　最大 50.3 ms　　应答时间 中位数 3.1 ms　最大 7 ms");

// The data rows fill this by position, so the field order matters: in the indent row the seventh
// value, 12, lands in indent after a margin of 0. A new field belongs at the end.
struct Setup {
    QString family; // empty: the tool's font
    int pointSize = 0;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    int margin = 0;
    // Negative leaves the indent to QLabel, which takes one from the font once the label has a
    // frame; the frame row relies on that.
    int indent = -1;
    QFrame::Shape frame = QFrame::NoFrame;
};

// Takes a QLabel reference so that both labels go through the same setters in the same order, and
// any difference in the hints comes from the measuring.
void apply(QLabel &label, const Setup &s, const QString &text)
{
    label.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = QApplication::font();
    if (!s.family.isEmpty())
        f.setFamily(s.family);
    // Zero keeps the application's size; QFont accepts only sizes above zero.
    if (s.pointSize)
        f.setPointSize(s.pointSize);
    f.setBold(s.bold);
    label.setFont(f);
    label.setAlignment(s.alignment);
    label.setWordWrap(s.wrap);
    label.setMargin(s.margin);
    label.setIndent(s.indent);
    label.setFrameShape(s.frame);
    label.setText(text);
}

} // namespace

// Lets a test table column hold a Setup. The macro specialises a Qt template, so it stands at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Setup)

class MeasuredLabelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(); }

    void hintsAreQLabels_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("text");
        const QList<QPair<const char *, QString>> texts = {
            {"statistics", kStats},
            {"statistics, stopped",
             QStringLiteral("循环已于 12:34:56 停止，以下为该次循环的统计\n请求 1　应答 1\n实际周期 平均 - ms")},
            {"empty", QString()},
            {"one line", QStringLiteral("循环进行中")},
            {"trailing line break", QStringLiteral("a\nb\n")},
            {"blank lines", QStringLiteral("\n\n")},
            {"tab and spaces", QStringLiteral("  lead\ttab  ")},
            {"latin", QStringLiteral("AV To Wa 1.00 ms")},
            {"long line", QString(300, QLatin1Char('W'))},
        };
        const QList<QPair<const char *, Setup>> setups = {
            {"the tool's font", Setup{}},
            {"WenQuanYi Micro Hei 12 bold", Setup{QStringLiteral("WenQuanYi Micro Hei"), 12, true}},
            {"DejaVu Serif 7", Setup{QStringLiteral("DejaVu Serif"), 7}},
            {"centred", Setup{{}, 0, false, Qt::AlignCenter}},
            {"right, top", Setup{{}, 0, false, Qt::AlignRight | Qt::AlignTop}},
            // QLabel's own hints: what the measuring leaves to it.
            {"word wrap", Setup{{}, 0, false, Qt::AlignLeft | Qt::AlignVCenter, true}},
            {"margin", Setup{{}, 0, false, Qt::AlignLeft | Qt::AlignVCenter, false, 3}},
            {"indent", Setup{{}, 0, false, Qt::AlignLeft | Qt::AlignVCenter, false, 0, 12}},
            {"frame", Setup{{}, 0, false, Qt::AlignLeft | Qt::AlignVCenter, false, 0, -1, QFrame::Box}},
        };
        // Every setup meets every text: 9 by 9 gives 81 rows, and the rich text below makes 82.
        for (const auto &[setupName, setup] : setups)
            for (const auto &[textName, text] : texts)
                QTest::addRow("%s, %s", setupName, textName) << setup << text;
        // No text format is set, so QLabel recognises the tags by itself and takes this as rich
        // text.
        QTest::addRow("rich text") << Setup{} << QStringLiteral("<b>请求</b> 12");
    }
    void hintsAreQLabels()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, text);
        // The plain label supplies the expected values, so no pixel sizes are written down and a
        // substituted font affects both labels alike.
        QLabel plain;
        MeasuredLabel measured;
        apply(plain, setup, text);
        apply(measured, setup, text);
        QCOMPARE(measured.sizeHint(), plain.sizeHint());
        QCOMPARE(measured.minimumSizeHint(), plain.minimumSizeHint());
    }

    // Each change the label can see is measured again, as QLabel's own hints are.
    void hintsFollowChanges()
    {
        QLabel plain;
        MeasuredLabel measured;
        apply(plain, Setup{}, kStats);
        apply(measured, Setup{}, kStats);
        // Reads both labels afresh at each call. Since it runs between the changes, each change
        // meets hints that were already asked for, and a stale one would show as a mismatch.
        const auto same = [&] {
            return measured.sizeHint() == plain.sizeHint() && measured.minimumSizeHint() == plain.minimumSizeHint();
        };
        QVERIFY(same());
        const QSize before = measured.sizeHint();
        for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&measured)})
            l->setText(kStats + QStringLiteral("　更长的一段"));
        // Guards against both labels staying unchanged together: the added text must make the last
        // line the widest.
        QVERIFY(measured.sizeHint().width() > before.width());
        QVERIFY(same());
        for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&measured)}) {
            QFont f = l->font();
            f.setPointSize(f.pointSize() + 4);
            l->setFont(f);
        }
        QVERIFY(same());
        // Four different margins, 7 across and 10 down in total, so a side left out or swapped
        // between the axes changes the hint.
        for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&measured)})
            l->setContentsMargins(2, 3, 5, 7);
        QVERIFY(same());
        for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&measured)})
            l->setText(QStringLiteral("短"));
        QVERIFY(same());
        // Without interaction QLabel measures plain text through font metrics instead of a text
        // document, so the hints have to follow that switch too.
        for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&measured)})
            l->setTextInteractionFlags(Qt::NoTextInteraction);
        QVERIFY(same());
    }

    // In a frame of the records window's shape, beside a row that is
    // narrower, both frames ask for the same size and place the label alike
    // as its text grows and shrinks.
    void laidOutAlike()
    {
        // The layout makes the box the parent of both labels, so the returned pointer owns the
        // whole tree and the labels need no delete.
        const auto frame = [](QLabel *label) {
            auto box = std::make_unique<QGroupBox>(QStringLiteral("线路统计（本次循环）"));
            auto *v = new QVBoxLayout(box.get());
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            label->setAutoFillBackground(true);
            v->addWidget(label);
            v->addWidget(new QLabel(QStringLiteral("应答超时(毫秒)")));
            return box;
        };
        auto *plainLabel = new QLabel;
        auto *measuredLabel = new MeasuredLabel;
        auto plain = frame(plainLabel);
        auto measured = frame(measuredLabel);
        plain->show();
        measured->show();
        // The ideographic spaces end in a visible character so that they count as width inside the
        // line, not as trailing space.
        for (const QString &text : {kStats, kStats + QString(40, QChar(0x3000)) + QStringLiteral("尾"),
                                    QStringLiteral("循环进行中"), QString()}) {
            plainLabel->setText(text);
            measuredLabel->setText(text);
            // A new text only posts a layout request; until it is delivered here, the frames still
            // have their previous geometry.
            QCoreApplication::processEvents();
            QCOMPARE(measured->minimumSize(), plain->minimumSize());
            QCOMPARE(measured->minimumSizeHint(), plain->minimumSizeHint());
            // A shown window grows with its minimum size but does not shrink back by itself, so
            // the short and empty texts are also compared in leftover room.
            QCOMPARE(measured->size(), plain->size());
            QCOMPARE(measuredLabel->geometry(), plainLabel->geometry());
        }
    }
};

QTEST_MAIN(MeasuredLabelTest)
#include "test_measured_label.moc"
