#include "platform/gui/help_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString HelpFilePath(const QString& programDirectory, const QString& fileName) {
  return QDir(programDirectory).filePath(fileName);
}

bool OpenHelpFile(const QString& programDirectory, const QString& fileName) {
  const QString path = HelpFilePath(programDirectory, fileName);
  if (!QFileInfo(path).isFile()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
