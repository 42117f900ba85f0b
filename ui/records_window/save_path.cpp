/*
 * Remembers the folder of the last save between runs and completes a bare file name from the
 * dialog's filter.
 */
#include "save_path.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace save_path {

namespace {
const char kKey[] = "lastSaveFolder";
// The main window keeps no settings; these are the records window's alone.
QSettings settings() { return QSettings(QStringLiteral("zpv4120"), QStringLiteral("records")); }
} // namespace

QString startFolder()
{
    const QString folder = settings().value(QLatin1String(kKey)).toString();
    // A folder since deleted or unplugged falls back to the home folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void remember(const QString &savedPath)
{
    settings().setValue(QLatin1String(kKey), QFileInfo(savedPath).absolutePath());
}

QString withFilterExtension(const QString &path, const QString &filter)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    // Takes the first pattern only: "(*.png *.jpg)" gives "png". A filter like "(*)" does not
    // match and leaves the path as it is.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\(\\*\\.(\\w+)")).match(filter);
    return m.hasMatch() ? path + QLatin1Char('.') + m.captured(1) : path;
}

} // namespace save_path
