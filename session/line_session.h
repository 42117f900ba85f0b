#pragma once
#include "codec/register_map.h"
#include "codec/request_frame.h"
#include "session/line_feed.h"
#include "session/session_view.h"
#include "session/window_state.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

class CommControl;
class QTimer;

// The single read's four entries, each as the numeric test reads its box:
// empty when the box's text is not a number.
struct ReadEntries {
    std::optional<double> station, function, count, start;
};

// One read cycle on one line: the window state, the request and receive
// counts and the gate between them, each request built and sent, the polling
// timer and its tick, each notification counted and its block decoded, and
// the lamp each step calls for. What it shows goes to its view as it happens,
// so the order of the effects is the cycle's own; what the records learn goes
// out through the feed.
class LineSession : public LineFeed {
    Q_OBJECT
public:
    LineSession(CommControl &comm, SessionView &view, QObject *parent = nullptr);

    WindowState state;
    CommControl &line() const { return m_comm; }
    // Timer2: ticks while polling, at the period the operator set.
    QTimer *pollTimer() const { return m_poll; }

    // Start-up, before the baud and port lists are chosen: port 1 at 9600.
    void loadDefaults();
    // Start-up, on the closed port: receive settings, buffers, line settings.
    void prepareLine();
    // Start-up, last: both counts 1 and timer-driven reads allowed.
    void finishStartUp();

    std::int64_t requestCount() const { return m_requests; }
    // Sets both counts and shows them.
    void setCounts(std::int64_t requests, std::int32_t receives);

    // 单次, also each polling tick that the gate lets through.
    void read(const ReadEntries &entries);
    // 循环 with the period entry read by the numeric test.
    void startPolling(std::optional<double> period);
    // Timer2's tick. countEntryNumeric: whether the register count box holds
    // a number. True when the single read is to run now.
    bool tick(bool countEntryNumeric);
    // 停止.
    void stopPolling();
    // 设置 of row index + 3: the row's text and the station box's text.
    void writeParameter(int index, std::string_view valueText, std::string_view stationText);
    // 执行: the old and the new address as typed.
    void changeAddress(std::string_view oldText, std::string_view newText);
    // 读地址.
    void readAddress();
    // One notification of the line; startText is the start-address box's text now.
    void takeNotification(std::string_view startText);

    // The station the request box names, for the line's description.
    void setStationText(const QString &text) { m_stationText = text; }
    // The parameter rows as the replies left them ("0" before the first).
    const std::array<QString, zpv::kRegisterCount> &rowTexts() const { return m_rowTexts; }

    // The line's traffic and its loss go out through the feed from now on.
    void connectFeed();
    int pollingPeriodMs() const override;
    QString lineSettings() const override;
    QString lineContext() const override;

private:
    void completeFrame(zpv::Frame &frame);
    void buildCmdText(const zpv::Frame &frame);
    void receiveReset();
    void sendOrShowClosed(const zpv::Frame &frame);
    // Closes the frame, shows it and sends it, the reply to wait for an echo.
    void sendAwaitingEcho(zpv::Frame &frame);
    void send(const zpv::Frame &frame);
    void resetCounts();
    // The rows a read wrote, with their registers and the station that answered.
    void reportRows(unsigned rowMask, const std::array<std::uint16_t, zpv::kRegisterCount> &registers, int station);

    CommControl &m_comm;
    SessionView &m_view;
    QTimer *m_poll = nullptr;
    std::int64_t m_requests = 0;
    QString m_stationText;
    std::array<QString, zpv::kRegisterCount> m_rowTexts;
};
