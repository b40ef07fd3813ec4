#pragma once
// What the navigator needs from around it, as interfaces: the player it
// seeks through (the graph manager), a progress display for the list
// passes, and message boxes.

#include <cstdint>
#include <string>

#include "mainprog/backend/frame_records.h"
#include "platform/com/hresult.h"
#include "platform/gui/message_icon.h"

class NavigatorPlayer {
 public:
  virtual ~NavigatorPlayer() = default;
  // Seeks to display number `frame` (frame units), pausing first when asked.
  virtual HRESULT SeekToFrame(int32_t frame, bool pauseFirst) = 0;
  // Fills what the codec view and the graph know of the stream.
  virtual HRESULT GetFileInfoText(StreamDescription* description) = 0;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void Begin(const std::string& text, const std::string& caption) = 0;
  virtual void SetPos(int percent) = 0;
  virtual void End() = 0;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void Message(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};

// What a dialog ends with.
enum DialogResult : int { IDOK = 1, IDCANCEL = 2 };

// The program around an opening navigator: where the index comes from, the
// index step, and the names of the stream that opened.
class NavigatorOwner {
 public:
  virtual ~NavigatorOwner() = default;
  // Whether the index must be made now: the user opened a media file and
  // the owner named a fresh index file for it (not when the user opened an
  // index file).
  virtual bool MustBuildIndex() = 0;
  // Has the index of `mediaFile` written to `indexFile`: IDOK, or IDCANCEL
  // when it was cancelled or could not be made. The engine waits for it.
  virtual int RunIndexCreation(int32_t kind, const std::string& mediaFile, const std::string& indexFile) = 0;
  virtual void SetMediaFileName(const std::string& name) = 0;
  virtual void SetIndexFileName(const std::string& name) = 0;
};
