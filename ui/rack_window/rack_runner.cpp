/*
 * Drives a RackRun from signals on the event loop. A round starts, its request goes out through
 * the exchange, and the reply comes back to judge, which sends the next request or sets the timer
 * for the next round. m_running and m_stopped guard every step, as a slot may stop the run in the
 * middle of one.
 */
#include "rack_runner.h"

#include <QDateTime>

using namespace zpv::rack;

namespace {
TimeMs wallClock() { return QDateTime::currentMSecsSinceEpoch(); }
} // namespace

RackRunner::RackRunner(CommControl &line, QObject *parent) : QObject(parent), m_exchange(line), m_clock(&wallClock)
{
    // The round's period is the operator's: no firing early.
    m_roundTimer.setSingleShot(true);
    m_roundTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_roundTimer, &QTimer::timeout, this, &RackRunner::nextRound);
    connect(&m_exchange, &TryExchange::replied, this, &RackRunner::judge);
    connect(&m_exchange, &TryExchange::lineLost, this, &RackRunner::onLost);
}

void RackRunner::setClock(Clock clock) { m_clock = clock ? clock : &wallClock; }

void RackRunner::start(RackRun run)
{
    m_run.emplace(std::move(run));
    m_running = true;
    m_stopped = m_lost = false;
    m_exchange.open();
    // A reply to what the main window sent last may still be on its way: the
    // first request waits as long as a try would for it.
    m_run->startRound(m_clock());
    // The new round has no request to send, so the run ends here and finished is emitted before
    // start returns.
    if (!m_run->inRound())
        return finish();
    const Request first = m_run->current();
    m_exchange.sendAfter(first.frame, first.waitMs, first.waitMs);
}

void RackRunner::stop()
{
    if (!m_running || m_stopped)
        return;
    // Set before anything else, so that steps still to come return at once. running() stays true
    // until finish, which comes from the event loop after the caller has returned.
    m_stopped = true;
    m_roundTimer.stop();
    m_exchange.close();
    QTimer::singleShot(0, this, &RackRunner::finish);
}

void RackRunner::nextRound()
{
    if (!m_running || m_stopped)
        return;
    m_run->startRound(m_clock());
    nextRequest();
}

void RackRunner::nextRequest()
{
    const Request r = m_run->current();
    m_exchange.sendAfter(r.frame, r.sendAfterMs, r.waitMs);
}

void RackRunner::judge(const QByteArray &got, double replyMs)
{
    if (!m_running || m_stopped)
        return;
    const auto done = m_run->answer(reinterpret_cast<const std::uint8_t *>(got.constData()), std::size_t(got.size()),
                                    replyMs, m_clock());
    if (done)
        emit readDone(*done, got);
    if (m_stopped)
        return; // stopped from a slot
    if (m_run->inRound())
        return nextRequest();
    emit roundDone();
    if (m_stopped)
        return;
    // Counted from now, so the time the round took comes off the wait.
    m_roundTimer.start(m_run->roundDueInMs(m_clock()));
}

void RackRunner::onLost()
{
    if (!m_running || m_stopped)
        return;
    // Set before finish, so a slot on finished can already ask deviceLost().
    m_lost = true;
    m_roundTimer.stop();
    finish();
}

void RackRunner::finish()
{
    if (!m_running)
        return;
    m_running = false;
    m_roundTimer.stop();
    m_exchange.close();
    emit finished();
}
