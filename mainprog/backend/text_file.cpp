/*
 * Both overloads end in the streaming one, which runs the producer against a mkstemp file and then
 * renames that file over the target. The order of write, fsync, close and rename matters, since
 * the target must not be replaced before its new contents are complete. A failure once the
 * temporary file exists removes it and returns false.
 */
#include "mainprog/backend/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

bool WriteAll(int fd, std::string_view piece) {
  // A write may take fewer bytes than asked: of 10 bytes with 4 taken, the other 6 go into the
  // next round.
  while (!piece.empty()) {
    const ssize_t n = ::write(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    piece.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteTextFileReplacing(const std::string& path, const std::string& text) {
  return WriteTextFileReplacing(path, [&text](const TextPieceWriter& write) { return write(text); });
}

bool WriteTextFileReplacing(const std::string& path, const std::function<bool(const TextPieceWriter&)>& produce) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0)) return false;

  std::vector<char> temp(path.begin(), path.end());
  const char suffix[] = ".XXXXXX";
  temp.insert(temp.end(), suffix, suffix + sizeof suffix);  // with the terminating zero
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // The new file gets the old one's permissions, or the usual ones.
  ::fchmod(fd, exists ? (st.st_mode & 07777) : 0644);
  bool written = true;
  // Once a write fails, `written` stays false and later pieces are skipped, so a producer that
  // ignores the result still cannot get the target replaced.
  const bool produced = produce([fd, &written](std::string_view piece) { return written = written && WriteAll(fd, piece); });
  const bool ok = produced && written && ::fsync(fd) == 0;
  // The close stands first so that the descriptor is released on failure too.
  if (::close(fd) != 0 || !ok || ::rename(temp.data(), path.c_str()) != 0) {
    ::unlink(temp.data());
    return false;
  }
  return true;
}
