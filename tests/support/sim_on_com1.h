#pragma once
// "A simulator on COM1": the simulated controller started with its options,
// its pseudo-terminal mapped as COM1 once it is up, and at the end the
// simulator stopped and every ZPV4120_COMn set through the fixture put back
// as it was before.
#include "support/sim_process.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class SimOnCom1 {
public:
    explicit SimOnCom1(const QStringList &args = {QStringLiteral("--steady")}) { restart(args); }
    ~SimOnCom1()
    {
        m_sim.reset();
        // Latest first, so a port set twice ends as it was before the first.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name.constData(), it->value);
            else
                qunsetenv(it->name.constData());
        }
    }
    SimOnCom1(const SimOnCom1 &) = delete;
    SimOnCom1 &operator=(const SimOnCom1 &) = delete;

    // Whether the simulator runs and its pseudo-terminal is COM1.
    bool ok() const { return m_sim->ok(); }
    QString path() const { return m_sim->path(); }
    // Port n opens `device` until the fixture ends.
    void mapPort(int n, const QByteArray &device)
    {
        const QByteArray name = QStringLiteral("ZPV4120_COM%1").arg(n).toLatin1();
        m_saved.append({name, qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())});
        qputenv(name.constData(), device);
    }
    // Ends the simulator: its end of the line closes, as when an adapter is pulled.
    void stop() { m_sim->stop(); }
    // Ends the simulator and starts a new one, on a new line, as COM1.
    void restart(const QStringList &args = {QStringLiteral("--steady")})
    {
        m_sim.reset();
        m_sim = std::make_unique<SimProcess>(args);
        if (m_sim->ok())
            mapPort(1, m_sim->path().toLocal8Bit());
    }

private:
    std::unique_ptr<SimProcess> m_sim;
    struct Saved {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};
