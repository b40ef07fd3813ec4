#include "analyser/shell/help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString HelpFilePath(const QString& programDirectory) {
  return QDir(programDirectory).filePath(QStringLiteral("Tanvore.chm"));
}

bool OpenHelp(const QString& programDirectory) {
  const QString path = HelpFilePath(programDirectory);
  if (!QFileInfo(path).isFile()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
