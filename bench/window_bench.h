#pragma once
// What the window benches share: the request and the simulator's steady
// reply, the stamps taken where the bytes leave and enter the process, a
// paint counter, and the waits that keep a hung run from hanging the bench.
#include "bench/bench_support.h"
#include "app_setup.h"
#include "tests/support/pty_pair.h"
#include "codec/reply_decoder.h"
#include "serial/comm_control.h"
#include "frm_main.h"
#include "records_recorder.h"
#include "text_display.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <array>
#include <map>
#include <atomic>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace winbench {

// The window's read request with its defaults: station 1, function 3, start 0, 13 registers.
inline constexpr std::uint8_t kRequest[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0D, 0x84, 0x0F};

// Request departures, taken where the bytes leave the process: this program
// wraps write(2), which QSerialPort calls, and stamps every request it sees.
extern std::atomic<bool> g_watchWrites;
extern std::vector<std::int64_t> g_requestTimes;
// When the process last read the start of a register reply: splits the reply
// bench's figure into the pty's delivery and the window's own work.
extern std::atomic<bool> g_watchReads;
extern std::int64_t g_replyReadAt;

inline constexpr int kPeriodMs = 50;

// Counts paint events per widget while polling: which controls repaint in a
// cycle explains the CPU figure.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (on && event->type() == QEvent::Paint)
            ++counts[watched->objectName().isEmpty() ? QString::fromLatin1(watched->metaObject()->className())
                                                      : watched->objectName()];
        return false;
    }
    bool on = false;
    std::map<QString, long> counts;
};

inline const std::array<std::string, 13> kSteadyRows = {"25.34", "60.00", "0",    "30.00", "20.00", "1.00", "0.00",
                                                 "70.00", "50.00", "2.00", "0.00",  "1",     "9600"};

// The simulator's steady reply to kRequest.
inline constexpr std::uint8_t kSteadyReply[31] = {0x01, 0x03, 0x1A, 0x09, 0xE6, 0x17, 0x70, 0x00, 0x00, 0x0B, 0xB8,
                                       0x07, 0xD0, 0x00, 0x64, 0x00, 0x00, 0x1B, 0x58, 0x13, 0x88, 0x00,
                                       0xC8, 0x00, 0x00, 0x00, 0x01, 0x25, 0x80, 0x27, 0x9A};

bool rowsAre(const frmMain &w, const std::array<std::string, 13> &rows);
void clearRows(frmMain &w);
// A run that hangs (a modal box, a lost line) ends the program rather than
// the whole bench; timers still fire inside a modal box's loop.
void armDeadline(int seconds, const char *what);
bool waitExposed(frmMain &w);

// The benches, one to a file.
int replyBench();
// seconds > 0: poll for that long; cycles > 0: poll for that many requests.
int pollBench(int seconds, int cycles, bool countPaints);
int blockBench();
int timerBench(int periodMs, int ticks);

} // namespace winbench
