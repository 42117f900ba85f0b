// Builds the window's controls where the design puts them. Places and sizes
// are in twips, 15 to a pixel at 96 dpi, relative to the enclosing frame.
#include "frm_main.h"

#include "codec/register_map.h"

#include "border_caption_style.h"
#include "bounded_undo.h"
#include "backdrop.h"
#include "lamp_image.h"
#include "lamps.h"
#include "line_widget.h"
#include "text_display.h"
#include "whole_entries.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int kTwipsPerPixel = 15;
int px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

template <typename W>
W *place(W *w, const QString &name, int left, int top, int width, int height)
{
    w->setObjectName(name);
    w->setGeometry(px(left), px(top), px(width), px(height));
    return w;
}

QString indexed(const char *name, int index) { return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index); }

QLabel *label(QWidget *parent, const QString &name, const QString &text, int left, int top, int width,
              int height = 255)
{
    auto *l = place(new QLabel(text, parent), name, left, top, width, height);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

void makeRed(QLabel *l) { l->setStyleSheet(QStringLiteral("color: #FF0000;")); }

void setArial(QLabel *l, double points)
{
    QFont f = l->font();
    // Arial where it exists; the CJK glyphs fall back to the system's CJK font.
    // DejaVu comes before WenQuanYi, whose "℃" renders blank.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                   QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSizeF(points);
    l->setFont(f);
}

QLineEdit *box(QWidget *parent, const QString &name, const QString &text, int left, int top, int width,
               int height = 270)
{
    auto *e = place(new QLineEdit(text, parent), name, left, top, width, height);
    e->setAlignment(Qt::AlignCenter);
    e->setTextMargins(0, 0, 0, 0);
    return e;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
                    int height = 375)
{
    return place(new QPushButton(caption, parent), name, left, top, width, height);
}

QGroupBox *frame(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
                 int height)
{
    auto *box = place(new QGroupBox(caption, parent), name, left, top, width, height);
    box->setStyle(BorderCaptionStyle::shared());
    return box;
}

// Keeps Enter in a combo's text from choosing or adding an entry: only a
// choice from the list counts as the operator's selection.
class ComboEnterFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

QComboBox *combo(QWidget *parent, const QString &name, int left, int top, QObject *filterOwner)
{
    auto *c = place(new QComboBox(parent), name, left, top, 855, 300);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    // Qt turns the end of an edit (focus loss, Tab) on a text that matches an
    // entry into activated(), the operator's choice: typing must choose nothing.
    QObject::disconnect(c->lineEdit(), &QLineEdit::editingFinished, c, nullptr);
    // A narrow arrow leaves the short entries ("无校验", "38400") room to show.
    c->setStyleSheet(QStringLiteral("QComboBox { padding-left: 1px; } QComboBox::drop-down { width: 10px; }"));
    keepEntriesWhole(c);
    auto *filter = new ComboEnterFilter(filterOwner);
    c->installEventFilter(filter);
    c->lineEdit()->installEventFilter(filter);
    return c;
}

} // namespace

void frmMain::buildControls()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("ZPV-4120温湿度控制器测试软件"));
    // The free function: inside the class, windowIcon() is the widget's own getter.
    setWindowIcon(::windowIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(px(9780), px(8505));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    setAutoFillBackground(true);

    buildSerialFrame();
    buildModbusFrame();
    buildAddressFrame();
    buildParameterFrame();

    // Every single-line box, those of the list boxes too.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        boundUndo(e);
}

void frmMain::buildSerialFrame()
{
    // Frame5: serial settings
    Frame5 = frame(this, QStringLiteral("Frame5"), QStringLiteral("串口设置"), 120, 120, 2415, 7935);
    Label3 = label(Frame5, QStringLiteral("Label3"), QStringLiteral("串口号"), 360, 240, 1092, 252);
    Combo1 = combo(Frame5, QStringLiteral("Combo1"), 1080, 240, this);
    // Their tooltips come from the port map, once it has looked the ports up.
    for (int n = 1; n <= 25; ++n)
        Combo1->addItem(QStringLiteral("COM%1").arg(n));
    Label5[2] = label(Frame5, indexed("Label5", 2), QStringLiteral("波特率"), 360, 600, 612, 252);
    Combo2 = combo(Frame5, QStringLiteral("Combo2"), 1080, 600, this);
    Label5[0] = label(Frame5, indexed("Label5", 0), QStringLiteral("校验位"), 360, 960, 612, 252);
    Combo3 = combo(Frame5, QStringLiteral("Combo3"), 1080, 960, this);
    Combo3->addItem(QStringLiteral("无校验"));
    Label5[1] = label(Frame5, indexed("Label5", 1), QStringLiteral("数据位"), 360, 1320, 612, 252);
    Combo4 = combo(Frame5, QStringLiteral("Combo4"), 1080, 1320, this);
    Combo4->addItem(QStringLiteral("8"));
    Label5[3] = label(Frame5, indexed("Label5", 3), QStringLiteral("停止位"), 360, 1680, 612, 252);
    Combo5 = combo(Frame5, QStringLiteral("Combo5"), 1080, 1680, this);
    Combo5->addItem(QStringLiteral("1"));

    Picture2 = place(new QWidget(Frame5), QStringLiteral("Picture2"), 600, 2160, 900, 255);
    const QString lampTip = QStringLiteral("数据采集通讯状态指示");
    // Created bottom first, so that the design stacking has imgConnected in front.
    imgNotConnected = place(new LampImage(Picture2), QStringLiteral("imgNotConnected"), 360, 0, 225, 240);
    imgNotConnected->setPixmap(lampPixmap(QColor(0xE0, 0x10, 0x10), true));
    ImgYellow = place(new LampImage(Picture2), QStringLiteral("ImgYellow"), 360, 0, 240, 240);
    ImgYellow->setPixmap(lampPixmap(QColor(0xF0, 0xD0, 0x00), false));
    imgConnected = place(new LampImage(Picture2), QStringLiteral("imgConnected"), 360, 0, 240, 240);
    imgConnected->setPixmap(lampPixmap(QColor(0x10, 0xC0, 0x10), false));
    for (QLabel *lamp : {imgNotConnected, ImgYellow, imgConnected}) {
        lamp->setScaledContents(true);
        lamp->setToolTip(lampTip);
        fillWithBackdrop(lamp);
    }

    cmdCom = button(Frame5, QStringLiteral("cmdCom"), QStringLiteral("打开串口"), 120, 2520, 975);
    Command1 = button(Frame5, QStringLiteral("Command1"), QStringLiteral("关闭串口"), 1320, 2520, 975);
    Label7 = label(Frame5, QStringLiteral("Label7"), QStringLiteral("串口发送数据"), 120, 3000, 1335);
    txtCommand = place(new QPlainTextEdit(Frame5), QStringLiteral("txtCommand"), 120, 3360, 2175, 435);
    Label1[0] = label(Frame5, indexed("Label1", 0), QStringLiteral("串口接收数据"), 120, 3840, 1335);
    txtState = place(new QPlainTextEdit(Frame5), QStringLiteral("txtState"), 120, 4080, 2175, 1095);
    for (QPlainTextEdit *t : {txtCommand, txtState}) {
        t->document()->setDocumentMargin(2);
        makeDisplayOnly(t);
    }
    Label1[1] = label(Frame5, indexed("Label1", 1), QStringLiteral("成功接收/循环 计数"), 120, 5160, 1935);
    lblErrCounter = label(Frame5, QStringLiteral("lblErrCounter"), QStringLiteral("0"), 120, 5520, 975);
    lblErrCounter->setAlignment(Qt::AlignCenter);
    Line1_0 = new LineWidget(QPoint(px(1200), px(5520)), QPoint(px(1080), px(5760)), Frame5);
    Line1_0->setObjectName(QStringLiteral("Line1_0"));
    lblCounter = label(Frame5, QStringLiteral("lblCounter"), QStringLiteral("0"), 1320, 5520, 975);
    lblCounter->setAlignment(Qt::AlignCenter);
    // The counts change on every poll: opaque, they repaint without the
    // frame; of a fixed size, a new count asks for no layout.
    for (QLabel *count : {lblErrCounter, lblCounter}) {
        fillWithBackdrop(count);
        count->setFixedSize(count->size());
    }
    Label1[2] = label(Frame5, indexed("Label1", 2), QStringLiteral("适用产品型号"), 120, 5880, 1935);
    makeRed(Label1[2]);
    Label1[3] = label(Frame5, indexed("Label1", 3), QStringLiteral("ZPV-4120"), 120, 6120, 2055);
    cmdRecords = button(Frame5, QStringLiteral("cmdRecords"), QStringLiteral("记录与曲线"), 120, 6600, 2175);
    cmdFind = button(Frame5, QStringLiteral("cmdFind"), QStringLiteral("查找设备"), 120, 7095, 1050);
    cmdRack = button(Frame5, QStringLiteral("cmdRack"), QStringLiteral("多站巡检"), 1245, 7095, 1050);
}

void frmMain::buildModbusFrame()
{
    // Frame10: Modbus settings. Each caption first, so its box lies over it.
    Frame10 = frame(this, QStringLiteral("Frame10"), QStringLiteral("MODBUS设置"), 2640, 120, 7095, 735);
    Label8[0] = label(Frame10, indexed("Label8", 0), QStringLiteral("设备地址"), 120, 360, 855);
    txtStationID = box(Frame10, QStringLiteral("txtStationID"), QString(), 840, 360, 495);
    Label8[3] = label(Frame10, indexed("Label8", 3), QStringLiteral("功 能 码"), 1560, 360, 855);
    txtFunID = box(Frame10, QStringLiteral("txtFunID"), QStringLiteral("3"), 2280, 360, 495);
    Label8[1] = label(Frame10, indexed("Label8", 1), QStringLiteral("超始地址"), 2880, 360, 855);
    txtStartID = box(Frame10, QStringLiteral("txtStartID"), QStringLiteral("0"), 3600, 360, 495);
    Label8[2] = label(Frame10, indexed("Label8", 2), QStringLiteral("数据长度"), 4320, 360, 735);
    txtDataLength = box(Frame10, QStringLiteral("txtDataLength"), QString(), 5040, 360, 495);
}

void frmMain::buildAddressFrame()
{
    // Frame12: device address change. The two boxes sit in the caption's gaps.
    Frame12 = frame(this, QStringLiteral("Frame12"), QStringLiteral("设备地址修改操作"), 2640, 960, 7095, 1095);
    Label2[7] = label(Frame12, indexed("Label2", 7), QStringLiteral("将地址      修改为  "), 240, 390, 1815);
    {
        // Blanks as wide as half a character, as the gaps were measured for.
        QFont f = Label2[7]->font();
        f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei Mono")});
        Label2[7]->setFont(f);
    }
    txtSetID[0] = box(Frame12, indexed("txtSetID", 0), QStringLiteral("1"), 840, 360, 435);
    txtSetID[1] = box(Frame12, indexed("txtSetID", 1), QStringLiteral("1"), 1920, 360, 555);
    cmdChangeID = button(Frame12, QStringLiteral("cmdChangeID"), QStringLiteral("执行"), 2760, 240, 1215);
    cmdReadAdd = button(Frame12, QStringLiteral("cmdReadAdd"), QStringLiteral("读地址"), 4560, 240, 1215);
    lblDanWei[0] = label(Frame12, indexed("lblDanWei", 0), QStringLiteral("地址范围:1到249"), 240, 720, 1935);
    makeRed(lblDanWei[0]);
    setArial(lblDanWei[0], 9);
}

void frmMain::buildParameterFrame()
{
    // Frame3: the thirteen parameter rows and the polling row.
    Frame3 = frame(this, QStringLiteral("Frame3"), QStringLiteral("数据及参数查询"), 2640, 2280, 7095, 6135);
    // Where each register's row puts its caption and hint; the texts are the register map's.
    struct Row {
        int captionIndex;
        int hintIndex; // Label2 index of the range hint, -1 for rows 0..2
        int hintWidth;
    };
    static const Row rows[zpv::kRegisterCount] = {
        {2, -1, 0},    {1, -1, 0},    {8, -1, 0},    {6, 4, 2175},  {5, 9, 2175},
        {12, 1, 2175}, {9, 8, 2175},  {11, 11, 2175}, {4, 13, 2175}, {13, 10, 2175},
        {7, 12, 2175}, {10, 5, 5175}, {14, 3, 3495},
    };
    for (int k = 0; k < zpv::kRegisterCount; ++k) {
        const Row &r = rows[k];
        const zpv::RegisterInfo &reg = zpv::kRegisterMap[std::size_t(k)];
        const int top = 360 + 360 * k;
        lblDanWei[r.captionIndex] =
            label(Frame3, indexed("lblDanWei", r.captionIndex), QString::fromUtf8(reg.name), 240, top, 1395);
        txtValue[k] = box(Frame3, indexed("txtValue", k), QStringLiteral("0"), 1200, top, 1000);
        if (reg.writeIndex >= 0) {
            cmdSet[reg.writeIndex] =
                button(Frame3, indexed("cmdSet", reg.writeIndex), QStringLiteral("设置"), 2280, top, 855, 275);
            QLabel *hint = label(Frame3, indexed("Label2", r.hintIndex), QString::fromUtf8(reg.rangeHint), 3240, top,
                                 r.hintWidth);
            makeRed(hint);
            Label2[r.hintIndex] = hint;
        }
    }
    // The measured rows' units and the relays' meanings, in the unit column.
    const auto &map = zpv::kRegisterMap;
    lblDanWei[16] = label(Frame3, indexed("lblDanWei", 16), QString::fromUtf8(map[zpv::kRowTemperature].unit), 2280,
                          360, 615);
    lblDanWei[3] = label(Frame3, indexed("lblDanWei", 3), QString::fromUtf8(map[zpv::kRowHumidity].unit), 2280, 720,
                         615);
    lblDanWei[15] = label(Frame3, indexed("lblDanWei", 15), QString::fromUtf8(map[zpv::kRowRelays].rangeHint), 2280,
                          1080, 4695);
    for (int i : {16, 3})
        setArial(lblDanWei[i], 10.5);
    setArial(lblDanWei[15], 9);
    for (int i : {16, 3, 15})
        makeRed(lblDanWei[i]);

    // Hints of no row, kept hidden.
    static const std::pair<int, const char *> hidden[] = {
        {0, "值范围为：750-9000"}, {2, "值范围为：1，2，4，8"}, {6, "值范围为：4000-4095"}};
    for (const auto &[index, text] : hidden) {
        Label2[index] = label(Frame3, indexed("Label2", index), QString::fromUtf8(text), 3240, 360, 2175);
        makeRed(Label2[index]);
        Label2[index]->hide();
    }

    Line2 = new LineWidget(QPoint(px(120), px(5400)), QPoint(px(6120), px(5400)), Frame3);
    Line2->setObjectName(QStringLiteral("Line2"));
    Label8[4] = label(Frame3, indexed("Label8", 4), QStringLiteral("定时时长(ms)"), 120, 5640, 1215);
    txtTimerSet = box(Frame3, QStringLiteral("txtTimerSet"), QStringLiteral("1000"), 1440, 5640, 615);
    txtTimerSet->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    comDoOnce = button(Frame3, QStringLiteral("comDoOnce"), QStringLiteral("单次"), 2760, 5520, 975);
    cmdOneM = button(Frame3, QStringLiteral("cmdOneM"), QStringLiteral("循环"), 3900, 5520, 975);
    cmdStopOnce = button(Frame3, QStringLiteral("cmdStopOnce"), QStringLiteral("停止"), 5040, 5520, 855);
}
