#include "search_runner.h"

#include "serial/comm_control.h"
#include "serial/port_control.h"

#include <algorithm>

using namespace zpv::find;

SearchRunner::SearchRunner(CommControl &line, QObject *parent) : QObject(parent), m_line(line)
{
    // A try's wait is the operator's time-out: no firing early.
    for (QTimer *t : {&m_gap, &m_wait}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_gap, &QTimer::timeout, this, &SearchRunner::send);
    connect(&m_wait, &QTimer::timeout, this, &SearchRunner::judge);
    connect(&m_line, &CommControl::bytesArrived, this, &SearchRunner::onArrived);
    connect(&m_line, &CommControl::OnComm, this, &SearchRunner::onComm);
}

void SearchRunner::start(Search search)
{
    m_search = std::move(search);
    m_running = true;
    m_stopped = m_lost = false;
    m_elapsedMs = -1;
    m_clock.start();
    m_line.setRThreshold(1);
    m_line.setInputLen(0);
    m_line.setInputMode(1);
    // A reply to what the main window sent last may still be on its way: the
    // first try waits as long as a try would for it, so it is not taken for
    // the first answer.
    nextTry(m_search.done() ? 0 : m_search.current().waitMs);
}

void SearchRunner::stop()
{
    if (!m_running)
        return;
    m_stopped = true;
    m_search.cancel();
    m_gap.stop();
    m_wait.stop();
    QTimer::singleShot(0, this, &SearchRunner::finish);
}

void SearchRunner::nextTry(int settleMs)
{
    if (m_search.done())
        return finish();
    m_try = m_search.current();
    const QString settings = PortControl::settingsText(m_try.rate);
    if (m_line.Settings() != settings)
        m_line.setSettings(settings);
    const int quiet = std::max(m_try.sendAfterMs, settleMs);
    if (quiet > 0)
        m_gap.start(quiet);
    else
        send();
}

void SearchRunner::send()
{
    if (!m_running || m_stopped)
        return;
    m_line.setInBufferCount(0);
    m_got.clear();
    m_lastByteMs = 0;
    if (!m_line.Output(QByteArray(reinterpret_cast<const char *>(m_try.frame.data()), int(m_try.frame.size())))) {
        m_lost = true;
        return finish();
    }
    m_sinceSend.start();
    m_wait.start(m_try.waitMs);
}

void SearchRunner::onArrived(const QByteArray &chunk)
{
    // Watched as it comes, taken only once whole or timed out: a reply in
    // pieces stays one block for the records, as the main window takes it.
    if (!m_running || m_stopped || !m_wait.isActive())
        return;
    m_got += chunk;
    m_lastByteMs = double(m_sinceSend.nsecsElapsed()) / 1e6;
}

void SearchRunner::onComm()
{
    if (!m_running || m_stopped)
        return;
    if (m_line.CommEvent() == CommControl::EvDeviceLost) {
        m_lost = true;
        m_gap.stop();
        m_wait.stop();
        return finish();
    }
    if (m_line.CommEvent() != CommControl::EvReceive || !m_wait.isActive())
        return;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(m_got.constData());
    const std::size_t expected = wholeReplyLength(bytes, std::size_t(m_got.size()));
    if (expected > 0 && std::size_t(m_got.size()) >= expected)
        judge();
}

void SearchRunner::judge()
{
    m_wait.stop();
    if (!m_running || m_stopped)
        return;
    const QByteArray got = m_line.Input();
    m_search.answer(reinterpret_cast<const std::uint8_t *>(got.constData()), std::size_t(got.size()),
                    got.isEmpty() ? m_try.waitMs : m_lastByteMs);
    emit progressed();
    nextTry();
}

void SearchRunner::finish()
{
    if (!m_running)
        return;
    m_running = false;
    m_elapsedMs = m_clock.elapsed();
    emit finished();
}
