/*
 * Joins a program's directory and a help file name into one path, hands that path to the desktop's
 * viewer, and words the message for when no page came up.
 */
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

QString HelpNotShownText(const QString& programDirectory, const QString& fileName) {
  const QString path = QDir::toNativeSeparators(HelpFilePath(programDirectory, fileName));
  // The file is looked for again, since OpenHelpFile returns the same false for a missing file and
  // for a failed viewer.
  if (!QFileInfo(path).isFile())
    return QStringLiteral("The help page %1 is not found: it belongs beside the program, at\n%2")
        .arg(fileName, path);
  return QStringLiteral("No program opened the help page; open it in a web browser:\n%1").arg(path);
}
