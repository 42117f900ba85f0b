#include "search_runner.h"

#include "serial/comm_control.h"
#include "serial/port_control.h"

#include <algorithm>

using namespace zpv::find;

SearchRunner::SearchRunner(CommControl &line, QObject *parent) : QObject(parent), m_line(line), m_exchange(line)
{
    connect(&m_exchange, &TryExchange::replied, this, &SearchRunner::judge);
    connect(&m_exchange, &TryExchange::lineLost, this, &SearchRunner::onLost);
}

void SearchRunner::start(Search search)
{
    m_search = std::move(search);
    m_running = true;
    m_stopped = m_lost = false;
    m_elapsedMs = -1;
    m_clock.start();
    m_exchange.open();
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
    m_exchange.close();
    QTimer::singleShot(0, this, &SearchRunner::finish);
}

void SearchRunner::nextTry(int settleMs)
{
    if (m_search.done())
        return finish();
    const Try t = m_search.current();
    const QString settings = PortControl::settingsText(t.rate);
    if (m_line.Settings() != settings)
        m_line.setSettings(settings);
    m_exchange.sendAfter(t.frame, std::max(t.sendAfterMs, settleMs), t.waitMs);
}

void SearchRunner::judge(const QByteArray &got, double replyMs)
{
    if (!m_running || m_stopped)
        return;
    m_search.answer(reinterpret_cast<const std::uint8_t *>(got.constData()), std::size_t(got.size()), replyMs);
    emit progressed();
    nextTry();
}

void SearchRunner::onLost()
{
    if (!m_running || m_stopped)
        return;
    m_lost = true;
    finish();
}

void SearchRunner::finish()
{
    if (!m_running)
        return;
    m_running = false;
    m_exchange.close();
    m_elapsedMs = m_clock.elapsed();
    emit finished();
}
