/*
 * Runs a request and its reply as a small state machine driven by two single-shot timers and the
 * line's signals. sendAfter() starts the quiet timer or sends at once, and send() starts the wait
 * timer, whose being active marks that a reply is due. The whole reply or the end of the wait
 * leads to take(), a lost line to lose().
 */
#include "try_exchange.h"

#include "find/reply_verdict.h"
#include "serial/comm_control.h"

TryExchange::TryExchange(CommControl &line, QObject *parent) : QObject(parent), m_line(line)
{
    // The quiet and the wait are the operator's: no firing early.
    for (QTimer *t : {&m_gap, &m_wait}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_gap, &QTimer::timeout, this, &TryExchange::send);
    connect(&m_wait, &QTimer::timeout, this, &TryExchange::take);
    connect(&m_line, &CommControl::bytesArrived, this, &TryExchange::onArrived);
    connect(&m_line, &CommControl::OnComm, this, &TryExchange::onComm);
}

void TryExchange::open()
{
    m_open = true;
    m_line.setRThreshold(1);
    m_line.setInputLen(0);
    m_line.setInputMode(1);
}

void TryExchange::close()
{
    m_open = false;
    m_gap.stop();
    m_wait.stop();
}

void TryExchange::sendAfter(const zpv::Frame &frame, int quietMs, int waitMs)
{
    m_frame = frame;
    m_waitMs = waitMs;
    if (quietMs > 0)
        m_gap.start(quietMs);
    else
        send();
}

void TryExchange::send()
{
    if (!m_open)
        return;
    // The line's input and the copy in m_got both start empty, or late bytes of an earlier try
    // would count as part of this reply.
    m_line.setInBufferCount(0);
    m_got.clear();
    m_lastByteMs = 0;
    if (!m_line.Output(QByteArray(reinterpret_cast<const char *>(m_frame.data()), int(m_frame.size()))))
        return lose();
    m_sinceSend.start();
    m_wait.start(m_waitMs);
}

void TryExchange::onArrived(const QByteArray &chunk)
{
    if (!m_open || !m_wait.isActive())
        return;
    m_got += chunk;
    // Overwritten with each chunk, so the last byte's time is what remains.
    m_lastByteMs = double(m_sinceSend.nsecsElapsed()) / 1e6;
}

void TryExchange::onComm()
{
    if (!m_open)
        return;
    if (m_line.CommEvent() == CommControl::EvDeviceLost)
        return lose();
    if (m_line.CommEvent() != CommControl::EvReceive || !m_wait.isActive())
        return;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(m_got.constData());
    const std::size_t expected = zpv::find::wholeReplyLength(bytes, std::size_t(m_got.size()));
    if (expected > 0 && std::size_t(m_got.size()) >= expected)
        take();
}

void TryExchange::take()
{
    // Stopped before the signal goes out: a receiver may start the next try from replied(), which
    // starts this timer anew.
    m_wait.stop();
    if (!m_open)
        return;
    const QByteArray got = m_line.Input();
    emit replied(got, got.isEmpty() ? m_waitMs : m_lastByteMs);
}

void TryExchange::lose()
{
    // Closed first, so that isOpen() is already false for whoever handles the signal.
    close();
    emit lineLost();
}
