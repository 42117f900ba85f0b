#pragma once
// The simulated controller as a child process: started with options, its
// pseudo-terminal mapped to a port of the window, stopped with the fixture.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include "support/waits.h"

class SimProcess {
public:
    explicit SimProcess(const QStringList &args = {QStringLiteral("--steady")})
    {
        m_proc.setProgram(QStringLiteral(ZPV_SIM_PATH));
        m_proc.setArguments(args);
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start();
        if (!m_proc.waitForStarted(kHangMs))
            return;
        QElapsedTimer clock;
        clock.start();
        while (!m_proc.canReadLine() && clock.elapsed() < kHangMs)
            m_proc.waitForReadyRead(50);
        m_path = QString::fromLocal8Bit(m_proc.readLine()).trimmed();
    }
    ~SimProcess() { stop(); }
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    bool ok() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    void mapPort(int n) const
    {
        qputenv(QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1().constData(), m_path.toLocal8Bit());
    }
    // Ends the simulator: its end of the line closes, as when an adapter is pulled.
    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.terminate();
        if (!m_proc.waitForFinished(3000)) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }

private:
    QProcess m_proc;
    QString m_path;
};
