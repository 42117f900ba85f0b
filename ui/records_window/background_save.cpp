#include "background_save.h"

#include "records/csv_writer.h"
#include "fs_path.h"

#include <QPointer>
#include <QThread>

#include <algorithm>

BackgroundSave::BackgroundSave(QObject *parent) : QObject(parent) {}

BackgroundSave::~BackgroundSave()
{
    for (QThread *t : m_threads) {
        t->wait();
        delete t;
    }
}

void BackgroundSave::start(const QString &path, Make make)
{
    run(path, [make = std::move(make)](const std::filesystem::path &target, std::string *reason) {
        return zpv::rec::writeWholeFile(target, make(), reason);
    });
}

void BackgroundSave::start(const QString &path, zpv::rec::NextPiece pieces)
{
    run(path, [pieces = std::move(pieces)](const std::filesystem::path &target, std::string *reason) {
        return zpv::rec::writeWholeFile(target, pieces, reason);
    });
}

void BackgroundSave::run(const QString &path, Write write)
{
    const std::filesystem::path target = fsPath(path);
    QPointer<BackgroundSave> self(this);
    QThread *thread = QThread::create([self, path, target, write = std::move(write)] {
        std::string reason;
        const bool ok = write(target, &reason);
        const QString why = QString::fromLocal8Bit(reason.c_str());
        QMetaObject::invokeMethod(
            self.data(), [self, path, ok, why] {
                if (self)
                    emit self->finished(path, ok, why);
            },
            Qt::QueuedConnection);
    });
    m_threads.push_back(thread);
    connect(thread, &QThread::finished, this, [this, thread] {
        m_threads.erase(std::remove(m_threads.begin(), m_threads.end(), thread), m_threads.end());
        thread->deleteLater();
    });
    thread->start(QThread::LowPriority);
}
