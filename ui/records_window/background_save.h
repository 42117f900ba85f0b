#pragma once
#include <QObject>
#include <QString>

#include "records/whole_file.h"

#include <functional>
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
    ~BackgroundSave() override; // waits for saves still running

    // make runs on the worker: give it copies of what it formats.
    void start(const QString &path, Make make);
    // The same, the content made and written a piece at a time.
    void start(const QString &path, zpv::rec::NextPiece pieces);

signals:
    // reason is empty on success.
    void finished(const QString &path, bool ok, const QString &reason);

private:
    using Write = std::function<bool(const std::filesystem::path &target, std::string *reason)>;
    void run(const QString &path, Write write);

    std::vector<QThread *> m_threads;
};
