// The yardstick for polling's CPU: a plain Qt Widgets program that shows what
// the window shows while polling zpv4120-sim --steady at 50 ms, done the
// cheapest correct way known, and nothing more. The same window size, frames,
// widget kinds, geometry and fonts; per cycle the same two visible changes:
//   request: on a precise 50 ms timer, as the tool's: yellow lamp, received
//            text emptied, request count, request text
//            (set only when it differs), the 8 bytes written to the line;
//   reply:   the 31 bytes read and checked, received hex text, the rows (set
//            only when they differ), receive count, green lamp.
// The line is a raw file descriptor with a socket notifier; the lamp is one
// label whose picture changes; the lamp and the counts are opaque over a
// picture of the frame beneath them; the text boxes are edited in place.
//   bench_floor [SECONDS]   prints ROW lines and "CPUPCT <percent of a core>"
#include "bench/bench_support.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <array>
#include <cmath>
#include <string>

namespace {

constexpr int kPeriodMs = 50;
// Modbus read of 13 registers (0x0D) from register 0 of station 1, ending in its precomputed CRC,
// low byte first. Thirteen registers make 26 data bytes, so a good reply is 3 + 26 + 2 = 31 bytes.
const std::uint8_t kRequest[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0D, 0x84, 0x0F};
// Compared as text with the formatted rows, in register order, so the number of decimals counts as
// well as the value.
const std::array<const char *, 13> kSteadyRows = {"25.34", "60.00", "0",    "30.00", "20.00", "1.00", "0.00",
                                                  "70.00", "50.00", "2.00", "0.00",  "1",     "9600"};

// 15 twips make a pixel; adding 7 rounds to the nearest one for the non-negative values used here:
// 252 twips are 16.8 px and give 259 / 15 = 17.
int px(int twips) { return (twips + 7) / 15; }
QRect at(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

// Bitwise CRC-16 as Modbus uses it: start value 0xFFFF, reflected polynomial 0xA001. The reply
// handler runs it over the 29 bytes before the CRC field.
std::uint16_t crc16(const std::uint8_t *p, std::size_t n)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // The lowest bit is shifted out, and the polynomial is applied only if that bit was 1:
        // 0x0002 becomes 0x0001, and 0x0001 becomes 0xA001.
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

QPixmap lamp(const QColor &colour)
{
    QPixmap pm(16, 16);
    // A new pixmap's contents are undefined. The transparent corners let the label's own
    // background show around the disc.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(6, 6), 9);
    g.setColorAt(0, colour.lighter(150));
    g.setColorAt(1, colour.darker(130));
    p.setBrush(g);
    p.setPen(QPen(colour.darker(170), 1));
    // The 1 px outline is centred on this rectangle's edge, so it reaches from 1 to 15 and stays
    // inside the 16 px picture.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return pm;
}

class Line : public QWidget {
public:
    using QWidget::QWidget;
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawLine(width() - 1, 0, 0, height() - 1);
    }
};

// What the window and the frame draw beneath `w`, made its opaque background.
void backdrop(QWidget *w)
{
    QPixmap pm(w->size());
    // Filling with an opaque colour keeps the pixmap without an alpha channel, so the brush made
    // from it counts as opaque and Qt need not paint the parents under the label at each change.
    pm.fill(Qt::black);
    QPainter p(&pm);
    QWidget *frame = w->parentWidget();
    QWidget *win = frame->window();
    // First the window's background alone, then the frame's own drawing over it. Neither call
    // passes DrawChildren, so the label itself and its siblings stay out of the picture. Both
    // regions are the label's rectangle, mapped into the coordinates of the widget being rendered.
    win->render(&p, QPoint(), QRegion(QRect(w->mapTo(win, QPoint()), w->size())), QWidget::DrawWindowBackground);
    frame->render(&p, QPoint(), QRegion(QRect(w->mapTo(frame, QPoint()), w->size())), QWidget::RenderFlags());
    p.end();
    QPalette pal = w->palette();
    pal.setBrush(QPalette::Window, pm);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Replaces the whole text through a cursor on the document, which also works on a read-only box.
// The edit block joins removal and insertion into one change, so the layout is updated once.
void setText(QPlainTextEdit *box, const QString &text)
{
    QTextCursor c(box->document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    if (text.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(text);
    c.endEditBlock();
}

// The child widgets belong to w through Qt's parent links; the pointers here are only for reaching
// them and are valid as long as w lives.
struct Window {
    QWidget w;
    QLabel *lampLabel = nullptr, *requests = nullptr, *receives = nullptr;
    QPlainTextEdit *command = nullptr, *received = nullptr;
    // Index r is register r of the reply and entry r of kSteadyRows.
    std::array<QLineEdit *, 13> rows{};

    Window()
    {
        w.setFixedSize(px(9780), px(8505));
        QPalette pal = w.palette();
        pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
        w.setPalette(pal);
        w.setAutoFillBackground(true);
        auto *f5 = new QGroupBox(QStringLiteral("串口设置"), &w);
        f5->setGeometry(at(120, 120, 2415, 7935));
        const char *captions[5] = {"串口号", "波特率", "校验位", "数据位", "停止位"};
        for (int i = 0; i < 5; ++i) {
            (new QLabel(QString::fromUtf8(captions[i]), f5))->setGeometry(at(360, 240 + 360 * i, 612, 252));
            auto *c = new QComboBox(f5);
            c->setEditable(true);
            c->addItem(QStringLiteral("9600"));
            c->setGeometry(at(1080, 240 + 360 * i, 855, 300));
        }
        lampLabel = new QLabel(f5);
        // 240 twips are 16 px, the size of the pictures lamp() draws, so the picture fills the
        // label exactly.
        lampLabel->setGeometry(at(960, 2160, 240, 240));
        (new QPushButton(QStringLiteral("打开串口"), f5))->setGeometry(at(120, 2520, 975, 375));
        (new QPushButton(QStringLiteral("关闭串口"), f5))->setGeometry(at(1320, 2520, 975, 375));
        (new QLabel(QStringLiteral("串口发送数据"), f5))->setGeometry(at(120, 3000, 1335, 255));
        command = new QPlainTextEdit(f5);
        command->setGeometry(at(120, 3360, 2175, 435));
        (new QLabel(QStringLiteral("串口接收数据"), f5))->setGeometry(at(120, 3840, 1335, 255));
        received = new QPlainTextEdit(f5);
        received->setGeometry(at(120, 4080, 2175, 1095));
        for (QPlainTextEdit *t : {command, received}) {
            t->document()->setDocumentMargin(2);
            // Without this each cycle's edits would be kept in an undo history that grows with the
            // run.
            t->document()->setUndoRedoEnabled(false);
            t->setReadOnly(true);
        }
        (new QLabel(QStringLiteral("成功接收/循环 计数"), f5))->setGeometry(at(120, 5160, 1935, 255));
        receives = new QLabel(QStringLiteral("0"), f5);
        receives->setGeometry(at(120, 5520, 975, 255));
        auto *line = new Line(f5);
        // The + 1 makes both end pixels part of the widget: columns 72 to 80 are 9 px wide, rows
        // 368 to 384 are 17 px high.
        line->setGeometry(px(1080), px(5520), px(1200) - px(1080) + 1, px(5760) - px(5520) + 1);
        requests = new QLabel(QStringLiteral("0"), f5);
        requests->setGeometry(at(1320, 5520, 975, 255));
        for (QLabel *l : {receives, requests})
            l->setAlignment(Qt::AlignCenter);
        (new QLabel(QStringLiteral("适用产品型号"), f5))->setGeometry(at(120, 5880, 1935, 255));
        (new QLabel(QStringLiteral("ZPV-4120"), f5))->setGeometry(at(120, 6120, 2055, 255));

        auto *f10 = new QGroupBox(QStringLiteral("MODBUS设置"), &w);
        f10->setGeometry(at(2640, 120, 7095, 735));
        for (int i = 0; i < 4; ++i) {
            (new QLabel(QStringLiteral("设备地址"), f10))->setGeometry(at(120 + 1440 * i, 360, 855, 255));
            (new QLineEdit(QStringLiteral("1"), f10))->setGeometry(at(840 + 1440 * i, 360, 495, 270));
        }
        auto *f12 = new QGroupBox(QStringLiteral("设备地址修改操作"), &w);
        f12->setGeometry(at(2640, 960, 7095, 1095));
        (new QPushButton(QStringLiteral("执行"), f12))->setGeometry(at(2760, 240, 1215, 375));
        (new QPushButton(QStringLiteral("读地址"), f12))->setGeometry(at(4560, 240, 1215, 375));
        auto *f3 = new QGroupBox(QStringLiteral("数据及参数查询"), &w);
        f3->setGeometry(at(2640, 2280, 7095, 6135));
        for (int k = 0; k < 13; ++k) {
            const int top = 360 + 360 * k;
            (new QLabel(QStringLiteral("温度上限"), f3))->setGeometry(at(240, top, 1395, 255));
            rows[k] = new QLineEdit(QStringLiteral("0"), f3);
            rows[k]->setGeometry(at(1200, top, 1000, 270));
            rows[k]->setAlignment(Qt::AlignCenter);
            if (k >= 3) {
                (new QPushButton(QStringLiteral("设置"), f3))->setGeometry(at(2280, top, 855, 275));
                auto *hint = new QLabel(QStringLiteral("值范围为：0.10到100.00"), f3);
                hint->setStyleSheet(QStringLiteral("color: #FF0000;"));
                hint->setGeometry(at(3240, top, 2175, 255));
            }
        }
        (new QLineEdit(QStringLiteral("50"), f3))->setGeometry(at(1440, 5640, 615, 270));
        for (int i = 0; i < 3; ++i)
            (new QPushButton(QStringLiteral("单次"), f3))->setGeometry(at(2760 + 1140 * i, 5520, 975, 375));

        // Needs the final geometry and palettes, since backdrop() takes a still picture; a label
        // moved or resized later would carry the wrong piece of the frame.
        for (QWidget *opaque : {static_cast<QWidget *>(lampLabel), static_cast<QWidget *>(receives),
                                static_cast<QWidget *>(requests)})
            backdrop(opaque);
        // The receive count's label covers columns 8 to 72 and the line begins at column 72, so
        // the line must lie above that opaque label to keep its lower end visible.
        line->raise();
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication is constructed, which is when the platform plugin is chosen.
    // A platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    QApplication::setFont(font);
    // Text that is no number gives 0 from atoi and is raised to 1, so the measured time is at
    // least a second.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::string b = "floor";

    bench::Sim sim({"--steady"});
    if (!sim.ok())
        return 1;
    // Non-blocking, so that the read loop ends when the line is empty instead of holding up the
    // event loop.
    const int fd = ::open(sim.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 1;
    termios t{};
    tcgetattr(fd, &t);
    // The frames are binary. In a terminal's usual mode the function code 0x03 would be taken as
    // the interrupt character and 0x0D could be turned into a newline.
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(fd, TCSANOW, &t);

    Window win;
    const QPixmap yellow = lamp(QColor(0xF0, 0xD0, 0x00)), green = lamp(QColor(0x10, 0xC0, 0x10));
    win.lampLabel->setPixmap(green);
    win.w.move(100, 100);
    win.w.show();
    // The wait for the window to be exposed ends after 5 s at the latest, and the run then goes on
    // regardless.
    const std::int64_t exposeBy = bench::nowNs() + 5000000000LL;
    while (!(win.w.windowHandle() && win.w.windowHandle()->isExposed()) && bench::nowNs() < exposeBy)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // As long as bench_window lets the tool's start-up finish.
    {
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }

    QString commandText;
    for (std::uint8_t byte : kRequest)
        commandText += QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    // received counts frames that pass the checks, shown those whose 13 texts also match
    // kSteadyRows. wrong collects failed or short writes, bad frames and mismatched rows.
    long sent = 0, shown = 0, wrong = 0, received = 0;
    std::uint8_t reply[64];
    std::size_t got = 0;

    QTimer tick;
    tick.setInterval(kPeriodMs);
    // The tool's Timer2 is precise (a coarse one may tick 5 % early), so the
    // requests leave at the same moments; a coarse tick would merge wake-ups
    // the tool cannot.
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        win.lampLabel->setPixmap(yellow);
        setText(win.received, QString());
        win.requests->setText(QString::number(++sent));
        // The text is the same each cycle, so the box is filled on the first tick and only
        // compared afterwards.
        if (win.command->toPlainText() != commandText)
            win.command->setPlainText(commandText);
        // Drops what is left of an unfinished or rejected reply, so that the next one is collected
        // from reply[0].
        got = 0;
        if (::write(fd, kRequest, sizeof kRequest) != ssize_t(sizeof kRequest))
            ++wrong;
    });
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, [&] {
        ssize_t n;
        // A reply may arrive in pieces over several activations; got carries the position from one
        // to the next until 31 bytes are there.
        while ((n = ::read(fd, reply + got, sizeof reply - got)) > 0)
            got += std::size_t(n);
        if (got < 31)
            return;
        const std::uint16_t crc = crc16(reply, 29);
        // Station, function and byte count (26 = 13 x 2) must fit the request. The CRC is sent low
        // byte first, so reply[29] holds its low half.
        if (got != 31 || reply[0] != 1 || reply[1] != 3 || reply[2] != 26 || reply[29] != (crc & 0xFF)
            || reply[30] != (crc >> 8)) {
            ++wrong;
            return;
        }
        QString hex;
        // Three characters a byte, a space and two digits: 31 x 3 = 93.
        hex.reserve(93);
        static const char digits[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < got; ++i) {
            hex += QLatin1Char(' ');
            hex += QLatin1Char(digits[reply[i] >> 4]);
            hex += QLatin1Char(digits[reply[i] & 15]);
        }
        setText(win.received, hex);
        bool right = true;
        for (int r = 0; r < 13; ++r) {
            // Registers come high byte first and are signed: 0x09 0xE6 is 2534 and shows as 25.34,
            // 0xFF 0x38 is -200 and shows as -2.00. Rows 2, 11 and 12 are whole numbers, shown
            // unscaled.
            const int v = std::int16_t(reply[3 + 2 * r] << 8 | reply[4 + 2 * r]);
            const QString text = (r == 2 || r == 11 || r == 12) ? QString::number(v)
                                                                 : QString::number(v / 100.0, 'f', 2);
            if (win.rows[r]->text() != text)
                win.rows[r]->setText(text);
            // A mismatch is remembered without leaving the loop, so the remaining rows are still
            // updated.
            right = right && text == QLatin1String(kSteadyRows[r]);
        }
        win.receives->setText(QString::number(++received));
        win.lampLabel->setPixmap(green);
        if (right)
            ++shown;
        else
            ++wrong;
        got = 0;
    });

    QEventLoop loop;
    // Taken after the window is up and settled, so start-up costs stay out of the percentage.
    const std::int64_t wall0 = bench::nowNs(), cpu0 = bench::cpuNs();
    std::int64_t wall1 = 0, cpu1 = 0;
    tick.start();
    // Both clocks are read right after the timer stops. The 300 ms that follow let the last reply
    // arrive and be counted, but their CPU time is not part of the figure.
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &win.w, [&] {
        tick.stop();
        wall1 = bench::nowNs();
        cpu1 = bench::cpuNs();
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
    });
    loop.exec();
    ::close(fd);

    // The end values are set before the loop can quit. As an example, 1.5 s of CPU time over 30 s
    // gives 5 percent of a core.
    const double cpuPct = double(cpu1 - cpu0) / double(wall1 - wall0) * 100;
    bench::row(b, "replies shown", std::to_string(shown) + " of " + std::to_string(sent), "every reply",
               bench::verdict(sent > 0 && shown == sent && wrong == 0));
    std::printf("CPUPCT\t%.4f\t%ld\t%ld\n", cpuPct, shown, sent);
    return 0;
}
