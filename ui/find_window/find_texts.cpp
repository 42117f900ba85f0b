/*
 * Turns a Search's counters and an elapsed time into the sentences the search window shows. The
 * functions only format: they read the Search and change nothing, so they can be called at any
 * point of a run. Times arrive in milliseconds and are shown in seconds.
 */
#include "find_texts.h"

#include <QStringList>

#include <cmath>

namespace findtext {

namespace {

// One decimal is kept: 12340 ms gives "12.3".
QString seconds(double ms) { return QString::number(ms / 1000.0, 'f', 1); }

} // namespace

QString ratesList(const std::vector<int> &rates)
{
    QStringList out;
    for (int r : rates)
        out << QString::number(r);
    return out.join(QStringLiteral("、"));
}

QString progressText(const zpv::find::Search &s)
{
    if (s.cancelled())
        return QStringLiteral("已试 %1 / %2 次，找到 %3 台，已停止").arg(s.triesDone()).arg(s.triesPlanned()).arg(s.found().size());
    // Rounded up, so 13200 ms left reads 14 seconds and 0 appears only when no time is left.
    return QStringLiteral("已试 %1 / %2 次，找到 %3 台，剩余约 %4 秒")
        .arg(s.triesDone())
        .arg(s.triesPlanned())
        .arg(s.found().size())
        .arg(int(std::ceil(s.msLeft() / 1000.0)));
}

QString nothingFoundDetail(const zpv::find::Search &s, const std::vector<int> &rates, int from, int to,
                           qint64 elapsedMs)
{
    // from and to appear only in the full scan's sentence; a quick find ignores them.
    QString text = s.isQuickFind()
        ? QStringLiteral("已在 %1 波特率下发送地址查询（站号 250），共 %2 次，用时 %3 秒。")
              .arg(ratesList(rates)).arg(s.triesDone()).arg(seconds(double(elapsedMs)))
        : QStringLiteral("已在 %1 波特率下试过站号 %2–%3，共 %4 次，用时 %5 秒。")
              .arg(ratesList(rates)).arg(from).arg(to).arg(s.triesDone()).arg(seconds(double(elapsedMs)));
    std::vector<int> garbled;
    // Rates with a count of zero are skipped, so the hint about a wrong rate or noise names just
    // those where garbled data came in.
    for (const auto &[rate, count] : s.garbledByRate())
        if (count > 0)
            garbled.push_back(rate);
    if (!garbled.empty())
        text += QStringLiteral("\n在 %1 波特率下收到无法识别的数据：可能是波特率不符或线路干扰。").arg(ratesList(garbled));
    if (s.isQuickFind())
        text += QStringLiteral("\n不回答地址查询（站号 250）的设备找不到：请用“%1”逐个站号查找。").arg(kScanOffer);
    text += QStringLiteral("\n请检查：RS-485 的 A、B 线是否接反或松脱，线路两端的终端电阻（120 Ω），设备电源与接地，"
                           "以及所选串口是否就是接设备的那一个。");
    return text;
}

QString collisionText(const std::vector<int> &rates)
{
    return QStringLiteral("在 %1 波特率下有多台设备同时回答了地址查询（回复互相重叠，校验错误）。"
                          "是否在该波特率下逐个站号全部扫描？")
        .arg(ratesList(rates));
}

QString finishedText(const zpv::find::Search &s, qint64 elapsedMs, bool stopped)
{
    return QStringLiteral("%1：已试 %2 次，找到 %3 台，用时 %4 秒")
        .arg(stopped ? QStringLiteral("已停止") : QStringLiteral("查找结束"))
        .arg(s.triesDone())
        .arg(s.found().size())
        .arg(seconds(double(elapsedMs)));
}

QString foundNote(const zpv::find::Found &f)
{
    // An exception code wins over the unconfirmed note; code 0 counts as no exception.
    if (f.exceptionCode)
        return QStringLiteral("异常应答 %1").arg(f.exceptionCode);
    if (f.unconfirmed)
        return QStringLiteral("回答了地址查询，读取寄存器未成功");
    return QString();
}

} // namespace findtext
