#pragma once
// What the main dialog's file commands need of the engine and of the
// dialog around them. The engine side answers opening later (OnOpened);
// the program puts the engine bridge behind it, the tests a script.

#include <cstdint>
#include <string>

#include "mainprog/backend/navigator_ports.h"
#include "platform/com/hresult.h"

class ShellEngine {
 public:
  virtual ~ShellEngine() = default;
  // The media file an index file names; a failure for any other file.
  virtual HRESULT MediaFileFromIndex(const std::string& path, std::string* mediaFile) = 0;
  // Starts opening; the answer comes back through MainDialogFiles::OnOpened.
  virtual void Open(const std::string& indexFile, const std::string& mediaFile, bool buildIndex) = 0;
  virtual void Close() = 0;
  virtual void SetUseClock(bool useClock) = 0;
  // After a failed open: the FourCC of the video no decoder of the program
  // takes (empty for any other failure).
  virtual std::string UndecodedVideoFormat() const { return {}; }
};

// The dialog's own reactions, in the order the file commands need them.
class ShellSurface {
 public:
  virtual ~ShellSurface() = default;
  virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
  virtual void SetBusy(bool busy) = 0;  // the wait cursor while a file opens
  virtual void ResetChart() = 0;
  virtual void GoToFrame(int32_t index, bool ensureVisible, bool force) = 0;
  virtual void UpdateInfoWindow(bool force) = 0;
  virtual void RecentFilesChanged() = 0;
  virtual void UpdateControls() = 0;
  virtual void ActivateWindows() = 0;
};
