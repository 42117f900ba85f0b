/*
 * Runs each save on a thread of its own and brings the result back to the owner's thread through a
 * queued call. The thread list and the pending count are changed only on the owner's thread and
 * need no lock; the cancel flag, which both sides use, is atomic.
 */
#include "background_save.h"

#include "records/whole_file.h"
#include "fs_path.h"

#include <QPointer>
#include <QThread>

#include <algorithm>

BackgroundSave::BackgroundSave(QObject *parent) : QObject(parent) {}

BackgroundSave::~BackgroundSave()
{
    // The flags are set on every save before the first wait, so the saves give up side by side and
    // not one after another.
    cancel();
    for (const Running &r : m_threads) {
        r.thread->wait();
        delete r.thread;
    }
}

void BackgroundSave::cancel()
{
    for (const Running &r : m_threads)
        r.cancel->store(true);
}

void BackgroundSave::start(const QString &path, Make make)
{
    run(path, [make = std::move(make)](const std::filesystem::path &target, std::string *reason,
                                       const std::atomic<bool> *cancel) {
        return zpv::rec::writeWholeFile(target, make(), reason, cancel);
    });
}

void BackgroundSave::start(const QString &path, zpv::rec::NextPiece pieces)
{
    run(path, [pieces = std::move(pieces)](const std::filesystem::path &target, std::string *reason,
                                           const std::atomic<bool> *cancel) {
        return zpv::rec::writeWholeFile(target, pieces, reason, cancel);
    });
}

void BackgroundSave::run(const QString &path, Write write)
{
    const std::filesystem::path target = fsPath(path);
    QPointer<BackgroundSave> self(this);
    // Shared by the worker and the list entry, so the flag outlives whichever lets go of it first.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    QThread *thread = QThread::create([self, path, target, cancel, write = std::move(write)] {
        std::string reason;
        const bool ok = write(target, &reason, cancel.get());
        const QString why = QString::fromLocal8Bit(reason.c_str());
        QMetaObject::invokeMethod(
            self.data(), [self, path, ok, why] {
                if (self) {
                    // Counted down before the signal, so that busy() in a slot tells of the other
                    // saves only.
                    --self->m_pending;
                    emit self->finished(path, ok, why);
                }
            },
            Qt::QueuedConnection);
    });
    m_threads.push_back({thread, cancel});
    ++m_pending;
    // Runs on the owner's thread after the worker has ended, so the thread object is not deleted
    // while it still runs.
    connect(thread, &QThread::finished, this, [this, thread] {
        m_threads.erase(std::remove_if(m_threads.begin(), m_threads.end(),
                                       [thread](const Running &r) { return r.thread == thread; }),
                        m_threads.end());
        thread->deleteLater();
    });
    thread->start(QThread::LowPriority);
}
