#pragma once
#include <QObject>
#include <QString>

#include "records/whole_file.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QThread;

// Builds a file's content and writes it on a worker thread, so a large save
// never holds up the window; the result comes back on the owner's thread.
class BackgroundSave : public QObject {
    Q_OBJECT
public:
    using Make = std::function<std::string()>;
    explicit BackgroundSave(QObject *parent = nullptr);
    ~BackgroundSave() override; // cancels what still waits on a pipe or device, then waits

    // make runs on the worker: give it copies of what it formats.
    void start(const QString &path, Make make);
    // The same, the content made and written a piece at a time.
    void start(const QString &path, zpv::rec::NextPiece pieces);
    // Saves still running, e.g. into a pipe whose reader takes nothing.
    bool busy() const { return m_pending > 0; }
    // Those stop: a pipe or device waited on gives up within a tenth of a
    // second and reports its save cancelled; a file on a disk ends as it would.
    void cancel();

signals:
    // reason is empty on success.
    void finished(const QString &path, bool ok, const QString &reason);

private:
    using Write = std::function<bool(const std::filesystem::path &target, std::string *reason,
                                     const std::atomic<bool> *cancel)>;
    void run(const QString &path, Write write);

    struct Running {
        QThread *thread;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    std::vector<Running> m_threads;
    int m_pending = 0; // saves whose result has not come back yet
};
