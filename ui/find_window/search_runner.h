#pragma once
#include "exchange/try_exchange.h"
#include "find/search.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class CommControl;

// Carries a search out on the line: sets each try's rate, sends it, collects
// the reply until it is whole or the try's wait is over, and hands it to the
// search. All from the event loop: the window stays responsive.
class SearchRunner : public QObject {
    Q_OBJECT
public:
    explicit SearchRunner(CommControl &line, QObject *parent = nullptr);

    // On an open port; the caller restores the line settings afterwards.
    void start(zpv::find::Search search);
    // Ends the search at once; finished follows from the event loop.
    void stop();
    bool running() const { return m_running; }
    bool stopped() const { return m_stopped; }
    bool deviceLost() const { return m_lost; }

    const zpv::find::Search &search() const { return m_search; }
    // Since start, until the end.
    qint64 elapsedMs() const { return m_elapsedMs >= 0 ? m_elapsedMs : m_clock.elapsed(); }

signals:
    // One try was judged.
    void progressed();
    void finished();

private:
    // The next try, sent once the line has been quiet its frame gap or settleMs.
    void nextTry(int settleMs = 0);
    void judge(const QByteArray &got, double replyMs);
    void onLost();
    void finish();

    CommControl &m_line;
    TryExchange m_exchange;
    zpv::find::Search m_search = zpv::find::Search::quickFind(9600, {});
    QElapsedTimer m_clock;
    qint64 m_elapsedMs = -1;
    bool m_running = false;
    bool m_stopped = false;
    bool m_lost = false;
};
