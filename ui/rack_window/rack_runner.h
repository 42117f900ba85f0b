#pragma once
#include "exchange/try_exchange.h"
#include "rack/rack_run.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <optional>

class CommControl;

// Carries a rack run out on the line: each round when due, each station's
// request once the line has kept its gap, its reply collected until whole or
// its wait is over, then judged. All from the event loop: the window stays
// responsive.
class RackRunner : public QObject {
    Q_OBJECT
public:
    explicit RackRunner(CommControl &line, QObject *parent = nullptr);

    // On an open port at the rack's rate; the caller restores the line
    // settings afterwards.
    void start(zpv::rack::RackRun run);
    // Ends the run at once; finished follows from the event loop.
    void stop();
    bool running() const { return m_running; }
    bool stopped() const { return m_stopped; }
    bool deviceLost() const { return m_lost; }
    const zpv::rack::RackRun &run() const { return *m_run; }
    bool hasRun() const { return m_run.has_value(); }

    // The clock stamping reads (the wall clock unless a test sets another).
    using Clock = zpv::rack::TimeMs (*)();
    void setClock(Clock clock);

signals:
    // A station's read finished, good or failed after its retries.
    void readDone(const zpv::rack::ReadDone &done, const QByteArray &reply);
    // A round finished and its limits were judged.
    void roundDone();
    void finished();

private:
    void nextRound();
    void nextRequest();
    void judge(const QByteArray &got, double replyMs);
    void onLost();
    void finish();

    TryExchange m_exchange;
    std::optional<zpv::rack::RackRun> m_run;
    Clock m_clock;
    QTimer m_roundTimer;
    bool m_running = false;
    bool m_stopped = false;
    bool m_lost = false;
};
