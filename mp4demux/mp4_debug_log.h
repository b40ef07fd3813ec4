#pragma once
// The demultiplexer's plain-text debug log. Off unless the environment
// variable VELORAN_DEMUX_LOG names a directory the user owns; then
// "demuxer.log" there collects the entries of every demultiplexer of the
// process. The file is opened append-only, never through a symbolic link,
// and created readable by the user alone, so a path in a shared directory
// cannot be turned against the user. Entries are written whole under a
// lock, so the threads of one process do not mix their lines.

#include <string>

namespace mp4demux {

class MP4DebugLog {
 public:
  // Each demultiplexer opens the log when it is made and closes it when it
  // goes; the file stays open while any is alive.
  static void Open();
  static void Close();
  static bool IsOpen();
  // The path the log would be written to; empty when logging is off.
  static std::string Path();

  static void Text(const char* text);
  // "label \tvalue\n", or "label \tvalue (HEX)\n".
  static void Int(const char* label, int32_t value, bool hex = false);
  // "label \tvalue\n" with six decimals.
  static void Real(const char* label, double value);
  // "label\ttext\n".
  static void TextPair(const char* label, const char* text);
  static void Flush();
};

// Opens the log for the lifetime of one demultiplexer object.
class MP4DebugLogSession {
 public:
  MP4DebugLogSession() { MP4DebugLog::Open(); }
  ~MP4DebugLogSession() { MP4DebugLog::Close(); }
  MP4DebugLogSession(const MP4DebugLogSession&) = delete;
  MP4DebugLogSession& operator=(const MP4DebugLogSession&) = delete;
};

}  // namespace mp4demux
