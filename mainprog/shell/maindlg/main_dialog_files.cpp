/*
 * Carries one file from the request to open it, through the engine's later answer, to its closing.
 * OpenMediaFile closes what was there, settles the media and index paths and asks the engine;
 * OnOpened then completes the open or fails it. `opening_` marks an open under way and `open_` a
 * completed one. CloseMediaFile returns both, and the paths, to the state without a file, and
 * FailOpen ends in it too.
 */
#include "mainprog/shell/maindlg/main_dialog_files.h"

#include "mp4demux/mp4_refusals.h"
#include "platform/com/system_message.h"
#include "platform/dshow/graph/video_format_name.h"
#include "platform/file/file.h"

MainDialogFiles::MainDialogFiles(ShellEngine* engine, ShellSurface* surface, AppSettings* settings)
    : engine_(engine), surface_(surface), settings_(settings), recent_(settings->m_strRecentFile) {}

std::string OpenFailureReason(HRESULT hr, int64_t fileSize, const std::string& undecodedVideo) {
  // The order of the checks decides which reason wins: a size of 0 is reported as an empty file
  // whatever `hr` says.
  if (fileSize == 0) return "The file is empty.";
  if (hr == VFW_E_UNSUPPORTED_STREAM) return "It holds no stream the program reads.";
  if (const char* refusal = mp4demux::MP4RefusalText(hr)) return refusal;
  if (!undecodedVideo.empty()) return UndecodedVideoText(undecodedVideo);
  // A system error (a file that cannot be read, say) in the system's words.
  if ((static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x80070000u) {
    // The mask keeps the upper half of the code, so 0x80070002 gets here while 0x80004005 goes on
    // to the general text below, as does a code without a system text.
    const std::string system = SystemMessageText(hr);
    if (!system.empty()) return system;
  }
  return "No picture of its video stream could be read.";
}

std::string CantOpenFileText(const std::string& mediaPath, const std::string& indexPath, const std::string& reason) {
  std::string text = "Can't open the file.\nMedia file : " + mediaPath;
  if (!indexPath.empty()) text += "\nIndex file : " + indexPath;
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

std::string MainDialogFiles::FailureText(HRESULT hr) const {
  return CantOpenFileText(mediaPath_, indexKind_ == IndexKind::kUserIndex ? indexPath_ : std::string(),
                          OpenFailureReason(hr, mediaSize_, engine_->UndecodedVideoFormat()));
}

HRESULT MainDialogFiles::OpenMediaFile(const std::string& path) {
  CloseMediaFile();
  std::string named;
  if (SUCCEEDED(engine_->MediaFileFromIndex(path, &named)) && !named.empty()) {
    // The index names its media file; show that name when it is not there
    // rather than hand the navigator a path nobody checked.
    indexKind_ = IndexKind::kUserIndex;
    // Both paths are stored before the media file is tried, because FailureText reads them for its
    // message.
    indexPath_ = path;
    mediaPath_ = named;
    streamKind_ = 1;
    File media;
    if (const HRESULT hr = media.Open(named, File::Mode::Read); FAILED(hr)) {
      FailOpen(FailureText(hr), hr);
      return E_FAIL;
    }
    // -1 keeps an unreadable size apart from 0, which would be reported as an empty file.
    if (FAILED(media.Size(&mediaSize_))) mediaSize_ = -1;
  } else {
    indexKind_ = IndexKind::kTemporary;
    File probe;
    if (FAILED(probe.Open(path, File::Mode::Read))) {
      indexKind_ = IndexKind::kNone;
      surface_->ShowMessage("Unable to open file.\n" + path, "Error", MessageIcon::kError);
      surface_->UpdateControls();
      return E_FAIL;
    }
    mediaPath_ = path;
    if (FAILED(probe.Size(&mediaSize_))) mediaSize_ = -1;
    const HRESULT hr = tempIndex_.Create(settings_->m_bUseCustomTmpDir ? settings_->m_strCustomTmpDir : "");
    if (FAILED(hr)) {
      mediaPath_.clear();
      indexKind_ = IndexKind::kNone;
      surface_->ShowMessage("Unable to create the temporary index file.", "Error", MessageIcon::kError);
      surface_->UpdateControls();
      return hr;
    }
    indexPath_ = tempIndex_.Path();
  }
  // The path, the wait cursor and the count are all set before Open, so an answer that came from
  // within that call would be handled like a later one.
  opening_ = path;
  surface_->SetBusy(true);
  ++answersAwaited_;
  engine_->Open(indexPath_, mediaPath_, indexKind_ == IndexKind::kTemporary);
  return S_FALSE;
}

void MainDialogFiles::OnOpened(HRESULT result, int32_t streamKind) {
  // The engine answers in the order it was asked: only the last answer is
  // for the open still waited for.
  if (answersAwaited_ > 0) --answersAwaited_;
  // With B opened before A has answered, the count is 2: A's answer lowers it to 1 and is dropped,
  // B's lowers it to 0 and is taken. After a close in between, the count can reach 0 with
  // `opening_` empty, and that answer is dropped too.
  if (answersAwaited_ > 0 || !opening_) return;
  const std::string path = *opening_;
  opening_.reset();
  surface_->SetBusy(false);
  if (FAILED(result)) {
    FailOpen(FailureText(result), result);
    return;
  }
  open_ = true;
  streamKind_ = streamKind;
  // A choice made while no file was open has only been stored so far; this is where the engine
  // gets it.
  engine_->SetUseClock(useClock_);
  surface_->ResetChart();
  surface_->GoToFrame(0, false, true);
  // `path` is what the user chose, so an index file is remembered under its own name and not its
  // media file's.
  recent_.Add(settings_->m_strRecentFile, path);
  surface_->RecentFilesChanged();
  surface_->UpdateInfoWindow(true);
  surface_->UpdateControls();
  surface_->ActivateWindows();
}

void MainDialogFiles::FailOpen(const std::string& text, HRESULT) {
  // The text was composed before this call, while the paths were still set; the close below clears
  // them.
  surface_->ShowMessage(text, "Error", MessageIcon::kError);
  CloseMediaFile();
  surface_->ActivateWindows();
}

void MainDialogFiles::CloseMediaFile() {
  // Only an open still under way has the wait cursor on; OnOpened has already taken it off and
  // reset `opening_` before it fails. `answersAwaited_` is left as it is, since the engine's
  // answer is still to come.
  if (opening_) surface_->SetBusy(false);
  opening_.reset();
  // The engine is told to close before the temporary index it was given is deleted.
  engine_->Close();
  surface_->ResetChart();
  tempIndex_.Remove();
  mediaPath_.clear();
  mediaSize_ = -1;
  indexPath_.clear();
  indexKind_ = IndexKind::kNone;
  streamKind_ = 0;
  open_ = false;
  surface_->UpdateControls();
}

void MainDialogFiles::SetUseClock(bool useClock) {
  useClock_ = useClock;
  if (open_) engine_->SetUseClock(useClock);
}
