/*
 * Appends formatted lines to one log file shared by the whole process. A single state holds the
 * descriptor and the number of users: the first successful open creates the descriptor, and the
 * last close releases it. Each access to that state takes its mutex, and entries are dropped while
 * no file is open.
 */
#include "mp4demux/mp4_debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/text/fixed_number.h"

namespace mp4demux {
namespace {

constexpr const char* kVariable = "VELORAN_DEMUX_LOG";
constexpr const char* kFileName = "demuxer.log";

struct LogState {
  std::mutex mutex;
  int fd = -1;
  int users = 0;
};

LogState& State() {
  static LogState state;
  return state;
}

// The directory named by the variable when it is a real directory (not a
// link to one) that belongs to the user and that others cannot write to.
std::string OwnedDirectory() {
  const char* dir = std::getenv(kVariable);
  if (!dir || !*dir) return {};
  // lstat looks at the name itself, so a link to a directory fails the directory test.
  struct stat st {};
  if (lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return {};
  return dir;
}

void WriteLocked(LogState& s, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = write(s.fd, text, length);
    if (n <= 0) return;  // a log that cannot be written is dropped, never waited for
    text += n;
    length -= static_cast<size_t>(n);
  }
}

void Write(const char* text, size_t length) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.fd >= 0) WriteLocked(s, text, length);
}

template <class... Args>
void Format(const char* format, Args... args) {
  // IsOpen and Write each take the mutex, which is not recursive, so this must not be called with
  // it held. Write tests the descriptor again, as the log may close in between.
  if (!MP4DebugLog::IsOpen()) return;
  char line[512];
  const int n = std::snprintf(line, sizeof line, format, args...);
  // snprintf returns the length the full text would have had: 600 is cut to the 511 characters
  // that fit, and the line then loses its newline.
  if (n > 0) Write(line, std::min(static_cast<size_t>(n), sizeof line - 1));
}

}  // namespace

std::string MP4DebugLog::Path() {
  const std::string dir = OwnedDirectory();
  return dir.empty() ? dir : dir + "/" + kFileName;
}

void MP4DebugLog::Open() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // Counted even when no file gets opened, so that each Open pairs with one Close. While the
  // descriptor is -1, a later Open tries again.
  ++s.users;
  if (s.fd >= 0) return;
  const std::string path = Path();
  if (path.empty()) return;
  s.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat st {};
  // The checks run on the open descriptor, so they concern the very file that will be written,
  // whatever happens to the path meanwhile.
  if (s.fd >= 0 && (fstat(s.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())) {
    close(s.fd);
    s.fd = -1;
  }
}

void MP4DebugLog::Close() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // The descriptor stays while users remain; a Close without an Open leaves the count at zero.
  if (s.users > 0 && --s.users > 0) return;
  if (s.fd >= 0) close(s.fd);
  s.fd = -1;
}

bool MP4DebugLog::IsOpen() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.fd >= 0;
}

void MP4DebugLog::Text(const char* text) {
  if (text) Write(text, std::strlen(text));
}

void MP4DebugLog::Int(const char* label, int32_t value, bool hex) {
  if (hex) Format("%s \t%d (%X)\n", label, value, static_cast<unsigned>(value));
  else Format("%s \t%d\n", label, value);
}

void MP4DebugLog::Real(const char* label, double value) {
  Format("%s \t%s\n", label, FixedNumber(value, 6).c_str());
}

void MP4DebugLog::TextPair(const char* label, const char* text) { Format("%s\t%s\n", label, text); }

// Entries go straight to the file with write(2): nothing is held back.
void MP4DebugLog::Flush() {}

}  // namespace mp4demux
