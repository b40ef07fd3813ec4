/*
 * Builds the page's path in the given folder and checks for a regular file there before handing it
 * to the desktop as a local URL.
 */
#include "rawplayer/shell/help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString QorvHelpPath(const QString& programDirectory) {
  return QDir(programDirectory).filePath(QStringLiteral("Qorv.html"));
}

bool OpenQorvHelp(const QString& programDirectory) {
  const QString path = QorvHelpPath(programDirectory);
  if (!QFileInfo(path).isFile()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
