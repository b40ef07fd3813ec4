/*
 * Finds out why a path cannot be read by asking the system about it, from the cheapest test to a
 * trial open, and words the answer for an error box.
 */
#include "analyser/shell/unreadable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

QString SystemMessage(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

QString UnreadableFileReason(const QString& path) {
  if (path.isEmpty()) return SystemMessage(ENOENT);
  const std::string name = QFile::encodeName(path).toStdString();
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return SystemMessage(errno);
  // Tested here because opening a directory read-only would succeed.
  if (S_ISDIR(st.st_mode)) return SystemMessage(EISDIR);
  // Reading these would block or never end; they are refused unread.
  if (S_ISFIFO(st.st_mode)) return QStringLiteral("Is a FIFO (named pipe), not a file");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("Is a device, not a file");
  if (S_ISSOCK(st.st_mode)) return QStringLiteral("Is a socket, not a file");
  if (!S_ISREG(st.st_mode)) return QStringLiteral("Not a regular file");
  // Without O_NONBLOCK this would hang if a FIFO had taken the path's place since stat.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SystemMessage(errno);
  close(fd);
  return QString();
}

QString CantOpenFileMessage(const QString& path) {
  QString reason = UnreadableFileReason(path);
  // It could be opened a moment later than it failed: the reason is gone.
  if (reason.isEmpty()) reason = QStringLiteral("The file could not be opened");
  // One arg call fills both places at once, so a "%2" inside the path stays as it is.
  return QStringLiteral("Can`t open file!\n%1\n%2").arg(path, reason);
}
