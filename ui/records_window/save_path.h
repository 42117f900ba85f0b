#pragma once
#include <QString>

// Where the records window's save dialogs start and what they hand back: the
// folder used last (kept with QSettings, the records window's own few
// settings), and a bare file name given the chosen filter's extension.
namespace save_path {

// The folder of the last file saved, else the home folder.
QString startFolder();
void remember(const QString &savedPath);

// "数据" with "CSV 文件 (*.csv)" -> "数据.csv"; a name with an extension of
// its own keeps it.
QString withFilterExtension(const QString &path, const QString &filter);

} // namespace save_path
