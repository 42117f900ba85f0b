#include "rack_runner.h"

#include "find/reply_verdict.h"
#include "serial/comm_control.h"

#include <QDateTime>

using namespace zpv::rack;

namespace {
TimeMs wallClock() { return QDateTime::currentMSecsSinceEpoch(); }
} // namespace

RackRunner::RackRunner(CommControl &line, QObject *parent) : QObject(parent), m_line(line), m_clock(&wallClock)
{
    // The round's period and a try's wait are the operator's: no firing early.
    for (QTimer *t : {&m_roundTimer, &m_gap, &m_wait}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_roundTimer, &QTimer::timeout, this, &RackRunner::nextRound);
    connect(&m_gap, &QTimer::timeout, this, &RackRunner::send);
    connect(&m_wait, &QTimer::timeout, this, &RackRunner::judge);
    connect(&m_line, &CommControl::bytesArrived, this, &RackRunner::onArrived);
    connect(&m_line, &CommControl::OnComm, this, &RackRunner::onComm);
}

void RackRunner::setClock(Clock clock) { m_clock = clock ? clock : &wallClock; }

void RackRunner::start(RackRun run)
{
    m_run.emplace(std::move(run));
    m_running = true;
    m_stopped = m_lost = false;
    m_line.setRThreshold(1);
    m_line.setInputLen(0);
    m_line.setInputMode(1);
    // A reply to what the main window sent last may still be on its way: the
    // first request waits as long as a try would for it.
    m_run->startRound(m_clock());
    if (!m_run->inRound())
        return finish();
    m_request = m_run->current();
    m_gap.start(m_request.waitMs);
}

void RackRunner::stop()
{
    if (!m_running || m_stopped)
        return;
    m_stopped = true;
    m_roundTimer.stop();
    m_gap.stop();
    m_wait.stop();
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
    m_request = m_run->current();
    if (m_request.sendAfterMs > 0)
        m_gap.start(m_request.sendAfterMs);
    else
        send();
}

void RackRunner::send()
{
    if (!m_running || m_stopped)
        return;
    m_line.setInBufferCount(0);
    m_got.clear();
    m_lastByteMs = 0;
    if (!m_line.Output(QByteArray(reinterpret_cast<const char *>(m_request.frame.data()), int(m_request.frame.size())))) {
        m_lost = true;
        return finish();
    }
    m_sinceSend.start();
    m_wait.start(m_request.waitMs);
}

void RackRunner::onArrived(const QByteArray &chunk)
{
    // Watched as it comes, taken only once whole or timed out: a reply in
    // pieces stays one block for the records.
    if (!m_running || m_stopped || !m_wait.isActive())
        return;
    m_got += chunk;
    m_lastByteMs = double(m_sinceSend.nsecsElapsed()) / 1e6;
}

void RackRunner::onComm()
{
    if (!m_running || m_stopped)
        return;
    if (m_line.CommEvent() == CommControl::EvDeviceLost) {
        m_lost = true;
        m_roundTimer.stop();
        m_gap.stop();
        m_wait.stop();
        return finish();
    }
    if (m_line.CommEvent() != CommControl::EvReceive || !m_wait.isActive())
        return;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(m_got.constData());
    const std::size_t expected = zpv::find::wholeReplyLength(bytes, std::size_t(m_got.size()));
    if (expected > 0 && std::size_t(m_got.size()) >= expected)
        judge();
}

void RackRunner::judge()
{
    m_wait.stop();
    if (!m_running || m_stopped)
        return;
    const QByteArray got = m_line.Input();
    const auto done = m_run->answer(reinterpret_cast<const std::uint8_t *>(got.constData()), std::size_t(got.size()),
                                    got.isEmpty() ? m_request.waitMs : m_lastByteMs, m_clock());
    if (done)
        emit readDone(*done, got);
    if (m_stopped)
        return; // stopped from a slot
    if (m_run->inRound())
        return nextRequest();
    emit roundDone();
    if (m_stopped)
        return;
    m_roundTimer.start(m_run->roundDueInMs(m_clock()));
}

void RackRunner::finish()
{
    if (!m_running)
        return;
    m_running = false;
    m_roundTimer.stop();
    m_gap.stop();
    m_wait.stop();
    emit finished();
}
