#pragma once
// Shared by the benches that drive a window of the main window's against the
// simulator: the event loop's longest stall, and the main window on the
// simulator with every message box that comes up closed.
#include "bench_support.h"

#include "frm_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The longest the event loop went without turning, sampled every 5 ms.
class StallWatch {
public:
    StallWatch()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 ns = m_clock.nsecsElapsed();
            m_worstMs = std::max(m_worstMs, double(ns - m_last) / 1e6 - 5.0);
            m_last = ns;
        });
        m_clock.start();
        m_tick.start(5);
    }
    double worstMs() const { return m_worstMs; }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_worstMs = 0;
};

// The simulator started with `simOptions` as COM1 and the main window shown
// on it. A box that comes up (nothing found, port failed) is closed, so that
// no run waits for a hand; its text goes to the log.
struct MainOnSim {
    explicit MainOnSim(const std::vector<std::string> &simOptions) : sim(simOptions)
    {
        qputenv("ZPV4120_COM1", QByteArray::fromStdString(sim.path()));
        w = std::make_unique<frmMain>();
        w->show();
        QObject::connect(&closer, &QTimer::timeout, [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible()) {
                    std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
                    box->reject();
                }
        });
        closer.start(100);
    }
    QTimer closer;
    Sim sim;
    std::unique_ptr<frmMain> w;
};

} // namespace bench
