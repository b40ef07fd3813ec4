#pragma once
// Opening and closing the main dialog's file: an index file the user
// chose (kept) or a media file with a temporary index made for it (deleted
// on close), the messages of each failure, and the recent files.

#include <optional>
#include <string>

#include "mainprog/backend/app_settings.h"
#include "mainprog/shell/maindlg/recent_files.h"
#include "mainprog/shell/maindlg/shell_engine.h"
#include "mainprog/shell/maindlg/temp_index.h"

enum class IndexKind { kNone = 0, kTemporary = 1, kUserIndex = 2 };

class MainDialogFiles {
 public:
  // None is owned; all outlive this object.
  MainDialogFiles(ShellEngine* engine, ShellSurface* surface, AppSettings* settings);

  // Closes the open file and starts opening `path`. S_FALSE when the engine
  // was asked (the outcome follows through OnOpened); a failure when the
  // file cannot be opened at all (its message shown, nothing left open).
  HRESULT OpenMediaFile(const std::string& path);
  // The engine's answer to the open it was asked for.
  void OnOpened(HRESULT result, int32_t streamKind);
  void CloseMediaFile();

  // "Use Clock" of the developer mode: given to the player after each open.
  void SetUseClock(bool useClock);
  bool UseClock() const { return useClock_; }

  bool Opening() const { return opening_.has_value(); }
  bool FileOpen() const { return open_; }
  int32_t StreamKind() const { return streamKind_; }
  IndexKind Index() const { return indexKind_; }
  const std::string& MediaPath() const { return mediaPath_; }
  const std::string& IndexPath() const { return indexPath_; }
  const RecentFilesPopup& RecentFiles() const { return recent_; }

 private:
  void FailOpen(const std::string& text, HRESULT hr);
  // The failure text of the file under way: the user's own index is named,
  // the temporary one is not.
  std::string FailureText(HRESULT hr) const;

  ShellEngine* engine_;
  ShellSurface* surface_;
  AppSettings* settings_;
  RecentFilesPopup recent_;
  TempIndexFile tempIndex_;
  std::optional<std::string> opening_;  // the path being opened
  int answersAwaited_ = 0;
  bool open_ = false;
  bool useClock_ = true;
  int32_t streamKind_ = 0;
  IndexKind indexKind_ = IndexKind::kNone;
  std::string mediaPath_;
  int64_t mediaSize_ = -1;  // when it could be read
  std::string indexPath_;
};

// Why a file did not open, from the engine's answer, the file's size (-1
// unknown) and the FourCC of video no decoder took (empty: none): an empty
// file, one no demultiplexer takes, an MP4 file cut short or fragmented, a
// video format the program does not decode, a system error, or a stream
// that could not be read.
std::string OpenFailureReason(HRESULT hr, int64_t fileSize, const std::string& undecodedVideo = {});
// "Can't open the file." naming the media file, the index file when there
// is one to name (empty: none), and the reason.
std::string CantOpenFileText(const std::string& mediaPath, const std::string& indexPath, const std::string& reason);
