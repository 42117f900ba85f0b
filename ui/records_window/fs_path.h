#pragma once
#include <QDir>
#include <QFile>
#include <QString>

#include <filesystem>

// A chosen file name as the records' plain C++ file code opens it: wide on
// Windows, where the local code page cannot hold every name, elsewhere the
// bytes Qt itself would hand the file system.
inline std::filesystem::path fsPath(const QString &path)
{
#ifdef _WIN32
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}
