/*
 * Turns a failed open into a cause and then into a message for the user. probeOpenFailure takes
 * the attempt's error codes and, on Linux, asks the system about the node, its permissions and the
 * processes around it; describeOpenFailure words the facts it returns. The probe looks at the
 * system as it is when called, so it has to run soon after the failure, before a holder exits or a
 * device comes back. describeDeviceLoss stands apart and words the loss of a port that had been
 * open.
 */
#include "serial/open_failure.h"

#include "serial/port_map.h"

#include <QFile>
#include <QSerialPort>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#endif

namespace {

#ifdef Q_OS_LINUX
QString processName(const QByteArray &pid)
{
    // The process may exit between the scan and this read; the name is then empty and holderList
    // shows "?". The content ends in a newline, which has to go because callers compare names
    // exactly.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// Every process under /proc for which `pick` says yes; those of other users
// stay out of sight for anyone but root.
template <typename Pick>
QList<DeviceHolder> scanProcesses(Pick pick)
{
    QList<DeviceHolder> out;
    // An unreadable /proc gives an empty list, the same result as no match.
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return out;
    while (const dirent *e = ::readdir(proc)) {
        const QByteArray pid(e->d_name);
        // Entries such as "self" and "meminfo" are not numbers and are skipped, so a process is
        // not also listed through its "self" alias.
        bool numeric = false;
        const qint64 id = pid.toLongLong(&numeric);
        if (numeric && pick(pid))
            out.append({id, processName(pid)});
    }
    ::closedir(proc);
    return out;
}

QString modeText(mode_t m)
{
    // Gives the form ls -l shows: a character device with mode 0660 reads "crw-rw----". The mask
    // 0400 moves right one bit per letter, from the owner's read down to others' execute.
    QString s = S_ISCHR(m) ? QStringLiteral("c") : S_ISDIR(m) ? QStringLiteral("d") : S_ISFIFO(m) ? QStringLiteral("p") : QStringLiteral("-");
    const char *rwx = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        s += (m & (0400 >> i)) ? QLatin1Char(rwx[i]) : QLatin1Char('-');
    return s;
}

bool inList(gid_t g, const std::vector<gid_t> &groups)
{
    for (gid_t x : groups)
        if (x == g)
            return true;
    return false;
}
#endif

// A port as its user knows it: its device's path, on Windows its name
// (COM3, not \\.\COM3).
QString knownName(const PortRecord &r)
{
#ifdef Q_OS_WIN
    if (!r.portName.isEmpty())
        return r.portName;
#endif
    return r.systemLocation;
}

// The system's words without their closing stop: the sentence gets its own.
QString withoutStop(QString text)
{
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x3002)))
        text.chop(1);
    return text;
}

QString holderList(const QList<DeviceHolder> &holders)
{
    QStringList parts;
    for (const DeviceHolder &h : holders)
        parts << QStringLiteral("%1（进程号 %2）").arg(h.name.isEmpty() ? QStringLiteral("?") : h.name, QString::number(h.pid));
    return parts.join(QStringLiteral("、"));
}

} // namespace

QList<DeviceHolder> deviceHolders(const QString &device)
{
#ifdef Q_OS_LINUX
    // stat follows symbolic links, so an alias of the device leads to the same node. Only device
    // nodes have a meaningful st_rdev, hence the character device test before any comparison.
    struct stat target {};
    if (::stat(QFile::encodeName(device).constData(), &target) != 0 || !S_ISCHR(target.st_mode))
        return {};
    return scanProcesses([&](const QByteArray &pid) {
        const QByteArray fdDir = "/proc/" + pid + "/fd";
        // Fails for processes this user may not inspect and for those that have just ended; both
        // count as not holding. An empty result therefore means no holder was seen, not that there
        // is none.
        DIR *fds = ::opendir(fdDir.constData());
        if (!fds)
            return false;
        bool holds = false;
        while (const dirent *e = ::readdir(fds)) {
            if (e->d_name[0] == '.')
                continue;
            // Device numbers are compared, not paths, so a process that opened the port under
            // another name is found too.
            struct stat st {};
            // stat follows the descriptor's link to the node it has open.
            if (::stat((fdDir + '/' + e->d_name).constData(), &st) == 0 && S_ISCHR(st.st_mode)
                && st.st_rdev == target.st_rdev) {
                holds = true;
                break;
            }
        }
        ::closedir(fds);
        return holds;
    });
#else
    Q_UNUSED(device);
    return {};
#endif
}

// The causes are tried in a fixed order: missing, no permission, in use, other. Each test relies
// on the earlier ones having failed.
OpenFailureFacts probeOpenFailure(const OpenAttempt &attempt, const QList<PortRecord> &found)
{
    using Cause = OpenFailureFacts::Cause;
    OpenFailureFacts f;
    f.device = attempt.device;
    f.systemText = attempt.systemText;
    f.found = found;
#ifdef Q_OS_LINUX
    const QByteArray path = QFile::encodeName(attempt.device);
    struct stat st {};
    f.exists = ::stat(path.constData(), &st) == 0;
    // When lockDevice cannot open the node, the port itself is never tried, so its errno comes
    // first; zero means that step recorded no error.
    const int err = attempt.nodeErrno ? attempt.nodeErrno : attempt.portErrno;
    // ENODEV and ENXIO can come from a node that is still there with nothing behind it. exists
    // then stays true, and the message says so instead of calling the path not found.
    if (!f.exists || err == ENOENT || err == ENODEV || err == ENXIO) {
        f.cause = Cause::Missing;
        // brltty claims CH340 and CP210x adapters on some systems, and their
        // node vanishes as it does.
        f.grabbers = scanProcesses([](const QByteArray &pid) { return processName(pid) == QLatin1String("brltty"); });
        return f;
    }
    // A character device need not be a terminal, /dev/null for one; ENOTTY rules those out.
    f.serialLike = S_ISCHR(st.st_mode) && err != ENOTTY;
    f.mode = modeText(st.st_mode);
    if (const passwd *pw = ::getpwuid(st.st_uid))
        f.owner = QString::fromLocal8Bit(pw->pw_name);
    else
        f.owner = QString::number(st.st_uid);
    if (const group *gr = ::getgrgid(st.st_gid))
        f.group = QString::fromLocal8Bit(gr->gr_name);
    else
        f.group = QString::number(st.st_gid);
    // Both bits are needed: 0640 leaves 0040 under the mask, which is read only and does not
    // count.
    f.groupMayReadWrite = (st.st_mode & 0060) == 0060;

    // AT_EACCESS checks with the effective ids, the ones open itself goes by, instead of the real
    // ones.
    const bool mayOpen = ::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0;
    const bool portPermission = attempt.portError == QSerialPort::PermissionError;
    // QSerialPort reports PermissionError for a port held elsewhere as well. It counts as missing
    // rights only if the node refuses this user; otherwise it falls through to InUse below.
    if (err == EACCES || err == EPERM || (portPermission && !mayOpen)) {
        f.cause = Cause::Permission;
        const uid_t uid = ::geteuid();
        const passwd *me = ::getpwuid(uid);
        f.user = me ? QString::fromLocal8Bit(me->pw_name) : QString::number(uid);
        if (me) {
            int n = 64;
            std::vector<gid_t> groups(static_cast<size_t>(n));
            // With too little room the call returns -1 and puts the needed count in n: a user in
            // 70 groups gets a second call with 70 entries. The resize afterwards drops unused
            // entries, which would otherwise read as group 0.
            if (::getgrouplist(me->pw_name, me->pw_gid, groups.data(), &n) < 0) {
                groups.resize(size_t(n));
                ::getgrouplist(me->pw_name, me->pw_gid, groups.data(), &n);
            }
            groups.resize(size_t(std::max(n, 0)));
            f.userInGroup = inList(st.st_gid, groups);
        }
        // The groups above come from the user database, these from the running process. They
        // differ after usermod until the next login, which needs different advice. getgroups may
        // leave out the effective group, so that one is compared separately.
        std::vector<gid_t> mine(size_t(std::max(::getgroups(0, nullptr), 0)));
        mine.resize(size_t(std::max(::getgroups(int(mine.size()), mine.data()), 0)));
        f.groupInThisLogin = ::getegid() == st.st_gid || inList(st.st_gid, mine);
        return f;
    }
    // lockHeld is tested by itself because lockDevice records no errno when another program has
    // the flock.
    if (attempt.lockHeld || err == EBUSY || portPermission) {
        f.cause = Cause::InUse;
        f.holders = deviceHolders(attempt.device);
        return f;
    }
#else
    // Only QSerialPort's error is used here. Windows answers access denied for a port already open
    // elsewhere, so PermissionError is taken as in use, and no holders are listed.
    if (attempt.portError == QSerialPort::DeviceNotFoundError)
        f.cause = Cause::Missing;
    else if (attempt.portError == QSerialPort::PermissionError)
        f.cause = Cause::InUse;
    if (f.cause != Cause::Other)
        return f;
#endif
    f.cause = Cause::Other;
    return f;
}

QString describeOpenFailure(const OpenFailureFacts &f)
{
    using Cause = OpenFailureFacts::Cause;
    QString text;
    switch (f.cause) {
    case Cause::Missing: {
        if (f.device.isEmpty())
            text = QStringLiteral("此串口后面没有设备。");
        else if (f.exists)
            text = QStringLiteral("设备文件 %1 存在，但后面没有设备。").arg(f.device);
        else
            text = QStringLiteral("找不到设备 %1。").arg(f.device);
        if (f.found.isEmpty()) {
            text += QStringLiteral("系统中没有找到任何串口：请检查转换器是否插好，USB 线和驱动是否正常。");
        } else {
            QStringList ports;
            for (const PortRecord &r : f.found) {
                const QString d = PortMap::details(r);
                ports << (d.isEmpty() ? knownName(r) : QStringLiteral("%1（%2）").arg(knownName(r), d));
            }
            text += QStringLiteral("系统中找到的串口：") + ports.join(QStringLiteral("、")) + QStringLiteral("。");
        }
        if (!f.grabbers.isEmpty())
            text += QStringLiteral("\n读屏程序 %1 正在运行，它会抢占 CH340、CP210x 等转换器，使 /dev/ttyUSB* 消失："
                                   "可执行 sudo apt remove brltty，再重新插上转换器。")
                        .arg(holderList(f.grabbers));
        break;
    }
    case Cause::Permission:
        // Passing all values in one arg call fills the places in a single pass, so a "%2" inside a
        // device path is not replaced in turn.
        text = QStringLiteral("没有权限打开 %1（%2，属主 %3，用户组 %4）。").arg(f.device, f.mode, f.owner, f.group);
        // The order matters: joining the group helps only if the group may read and write, and
        // logging in again only if the user is already a member. The system's words are left for
        // when none of these explains the refusal.
        if (!f.groupMayReadWrite)
            text += QStringLiteral("该设备只允许属主 %1 读写。").arg(f.owner);
        else if (!f.userInGroup)
            text += QStringLiteral("当前用户 %1 不在 %2 组中：请执行\nsudo usermod -aG %2 %1\n"
                                   "然后注销并重新登录（加入的组在新的登录中才生效）。")
                        .arg(f.user, f.group);
        else if (!f.groupInThisLogin)
            text += QStringLiteral("用户 %1 已在 %2 组中，但本次登录还没有生效：请注销并重新登录（或重启电脑）。")
                        .arg(f.user, f.group);
        else if (!f.systemText.isEmpty())
            text += QStringLiteral("系统提示：%1").arg(f.systemText);
        break;
    case Cause::InUse:
        if (f.holders.isEmpty()) {
            text = QStringLiteral("%1 正被其他程序占用（看不出是哪个程序：可用 sudo fuser -v %1 查看）。").arg(f.device);
        } else {
            text = QStringLiteral("%1 正被其他程序占用：%2。请先退出该程序，再打开串口。")
                       .arg(f.device, holderList(f.holders));
            for (const DeviceHolder &h : f.holders) {
                // The hint is added once, however many holders carry this name.
                if (h.name == QLatin1String("ModemManager")) {
                    text += QStringLiteral("\nModemManager 会抢先打开新插入的串口：可执行 sudo systemctl stop ModemManager，"
                                           "或用 udev 规则 ENV{ID_MM_DEVICE_IGNORE}=\"1\" 让它跳过该转换器。");
                    break;
                }
            }
        }
        break;
    case Cause::Other: {
        // Tested for emptiness after the stops are gone, so a text of nothing but stops also
        // becomes the unknown error wording.
        const QString said = withoutStop(f.systemText);
        text = QStringLiteral("无法打开 %1：%2。").arg(f.device, said.isEmpty() ? QStringLiteral("未知错误") : said);
        if (f.exists && !f.serialLike)
            text += QStringLiteral("该路径不是串口设备。");
        break;
    }
    }
    return text;
}

QString describeDeviceLoss(const DeviceLoss &loss)
{
    // An empty device means no loss since the last open, and gives no text. nodeGone was recorded
    // when the device was lost, so plugging it in again does not change the message.
    if (loss.device.isEmpty())
        return QString();
    // The system's own words would be stale here: a hung-up line reads as an
    // empty read, and errno is whatever an earlier call left.
    return loss.nodeGone
        ? QStringLiteral("设备 %1 已断开，设备文件已不在（转换器被拔出，或线路另一端已关闭）。").arg(loss.device)
        : QStringLiteral("设备 %1 已挂断（线路另一端已关闭或断开），设备文件还在。").arg(loss.device);
}
