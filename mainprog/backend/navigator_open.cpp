// Opening and closing a stream, and the navigator's player operations.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "mainprog/backend/navigator.h"
#include "mainprog/backend/sources/avi_frame_source.h"
#include "mainprog/backend/sources/demux_frame_source.h"
#include "mainprog/backend/sources/index_file_frame_source.h"
#include "mp4demux/mp4_refusals.h"

namespace {

// The file's size, or its error as an HRESULT.
HRESULT MediaFileSize(const std::string& path, int64_t* size) {
  // Sets *size only on success. The stream is opened for reading rather than asked for its size by
  // name, so a file that exists but can't be read fails here with its own error.
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return HResultFromErrno(errno);
  HRESULT hr = S_OK;
  if (std::fseek(file, 0, SEEK_END) != 0) {
    // errno is turned into a result before the fclose below, which may overwrite it.
    hr = HResultFromErrno(errno);
  } else {
    const long end = std::ftell(file);
    if (end < 0)
      hr = HResultFromErrno(errno);
    else
      *size = end;
  }
  std::fclose(file);
  return hr;
}

// Compares the files themselves, not the spelling of their paths, so a relative and an absolute
// path to one file match. The error_code form doesn't throw on a missing file: the answer is then
// false.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

// Must come before Open, which makes each graph manager from graphParts_. The navigator entry is
// overwritten here, so the caller may leave it null.
void CMNavigator::SetEngine(NavigatorOwner* owner, const GraphManagerParts& parts) {
  owner_ = owner;
  graphParts_ = parts;
  graphParts_.navigator = this;
}

// Works on a source of its own, so a stream that is open stays untouched.
HRESULT CMNavigator::GetMediaFileFromIndex(const std::string& indexFile, std::string* mediaFile) {
  CIndexFileFrameSource source;
  const HRESULT hr = source.OpenIndexFile(indexFile, mediaFile);
  return hr == S_OK ? S_OK : hr;
}

// Blocks until the owner answers. With no owner the step counts as cancelled, and any result but
// IDCANCEL counts as done. A build that failed arrives as IDCANCEL too, so it shows the same
// message.
bool CMNavigator::RunIndexStep(int32_t kind, const std::string& mediaFile, const std::string& indexFile) {
  const int result = owner_ ? owner_->RunIndexCreation(kind, mediaFile, indexFile) : IDCANCEL;
  if (result != IDCANCEL) return true;
  if (notifier_) notifier_->Message("Index creating canceled.", "Warning...", MessageIcon::kError);
  return false;
}

// Needs manager_ with its graph built: the MPEG and MP4 cases ask it about the demultiplexer and
// codec in use. *source is set only when S_OK is returned.
HRESULT CMNavigator::OpenFrameSource(int32_t kind, const std::string& indexFile, const std::string& mediaFile,
                                     int64_t mediaFileSize, std::unique_ptr<CFrameIndexSource>* source) {
  switch (kind) {
    case kStreamMpeg: {
      auto indexed = std::make_unique<CIndexFileFrameSource>();
      if (FAILED(indexed->Open(indexFile, mediaFileSize))) return E_FAIL;
      // Another file's index would put that file's pictures on this one.
      if (!SameFile(indexed->StreamText(), mediaFile)) return E_FAIL;
      // The index has to suit the demultiplexer in the graph just built, so this can't be checked
      // before BuildPlaybackGraph.
      if (FAILED(manager_->CheckDemultiplexerVersion(indexed->Index()))) return E_FAIL;
      // The MPEG-4 decoder's pictures without a letter are S-VOPs.
      indexed->SetLetterlessEntriesPredicted(manager_->CodecKindConnected() == kCodecMpeg4);
      // Not fatal: the index's sizes and times are kept.
      indexed->MeasurePictures(mediaFile, progress_);
      *source = std::move(indexed);
      return S_OK;
    }
    case kStreamMp4: {
      auto demuxed = std::make_unique<CDemuxFrameSource>();
      // The list is read through the demultiplexer the playback graph already holds, so it must be
      // set before Open.
      demuxed->SetFilter(FilterWrapper(manager_->Mp4Demultiplexer()));
      if (FAILED(demuxed->Open(mediaFile, mediaFileSize))) return E_FAIL;
      *source = std::move(demuxed);
      return S_OK;
    }
    case kStreamAvi: {
      auto avi = std::make_unique<CAviFrameSource>();
      if (FAILED(avi->Open(mediaFile, mediaFileSize))) return E_FAIL;
      *source = std::move(avi);
      return S_OK;
    }
    default:
      return E_FAIL;
  }
}

// The steps depend on each other: the graph tells the kind, the kind picks the frame source, the
// source fills the list, and only then is the stream marked open. A null kind is refused before
// Close, so it leaves the present stream alone; every later failure has already closed it.
HRESULT CMNavigator::Open(const std::string& indexFile, const std::string& mediaFile, int32_t* kind) {
  if (!kind) return E_POINTER;
  Close();
  undecodedVideo_.clear();
  int64_t size = 0;
  HRESULT hr = MediaFileSize(mediaFile, &size);
  if (FAILED(hr)) return hr;
  // Undoes a half-built open. Its E_FAIL is the usual answer; the branch for a failed graph
  // ignores it and returns a more exact code.
  const auto fail = [this] {
    Close();
    return E_FAIL;
  };
  manager_ = std::make_unique<CGraphManager>(graphParts_);
  *kind = kStreamNone;  // the graph names what took the file
  if (const HRESULT built = manager_->BuildPlaybackGraph(mediaFile, kind); FAILED(built)) {
    // No demultiplexer or splitter took the file: the owner says so.
    const bool unread = *kind == kStreamNone;
    // Asked of the manager before fail() runs Close on it.
    undecodedVideo_ = manager_->UndecodedVideoFormat();
    fail();
    // A refusal by the MP4 demultiplexer keeps its own code, ahead of the general answer for a
    // file that nothing took.
    if (mp4demux::IsMP4Refusal(built)) return built;
    return unread ? VFW_E_UNSUPPORTED_STREAM : E_FAIL;
  }

  if (*kind == kStreamNone) {
    if (notifier_) notifier_->Message("Unsupported format.", "Error", MessageIcon::kError);
    return fail();
  }
  // A cancelled index keeps the graph until the owner closes the stream.
  if ((*kind == kStreamMpeg && owner_ && owner_->MustBuildIndex()) || *kind == kStreamAvi)
    if (!RunIndexStep(*kind, mediaFile, indexFile)) return E_FAIL;
  // Reached with the index step finished or not needed: AVI always runs it, MPEG only when the
  // owner asks for a new index, and MP4 never.
  std::unique_ptr<CFrameIndexSource> source;
  if (FAILED(OpenFrameSource(*kind, indexFile, mediaFile, size, &source))) return fail();

  // The names are passed on once the frame source has opened, before the list is built, so the
  // owner can hold the names of a stream whose list then fails.
  mediaFile_ = mediaFile;
  if (owner_) {
    owner_->SetMediaFileName(mediaFile);
    owner_->SetIndexFileName(indexFile);
  }
  kind_ = *kind;
  if (FAILED(BuildFrameList(*source, *kind, size))) return fail();
  // Kept only after the list is built, because SaveStatistics takes a set source_ as the sign that
  // there is something to write.
  source_ = std::move(source);
  // Borrowed from manager_, so it must not be used after the manager is gone.
  player_ = manager_.get();
  mediaFileSize_ = size;
  current_.store(0, std::memory_order_release);

  // The player calls go straight to manager_ here because the navigator's own versions answer
  // E_POINTER until opened_ is set. PauseAndWait is usable this early since it tests only
  // manager_. SetDuration compares with the last picture's time and so needs the finished list.
  manager_->Pause(false);
  manager_->WaitForStableState();
  SetDuration(manager_->GetDuration());
  PauseAndWait(10);
  // Last: the per-frame path stores statistics from here on.
  opened_.store(true, std::memory_order_release);
  manager_->ShowVideoWindow(5);  // SW_SHOW
  return S_OK;
}

// Any state other than running, a failed one included, leads to an attempt to play. If that
// attempt fails, lastPlayerState_ keeps its old value.
HRESULT CMNavigator::PlayPause() {
  if (!IsOpen() || !manager_) return E_POINTER;
  if (manager_->GetState(0) == kPlayerRunning) {
    manager_->Pause(false);
  } else {
    const HRESULT hr = manager_->PlayFromCurrentFrame();
    if (FAILED(hr)) return hr;
  }
  manager_->WaitForStableState();
  lastPlayerState_ = manager_->GetState(0);
  return S_OK;
}

// Makes up to attempts + 1 tries, since the loop runs while i <= attempts. Open's 10 allows 11
// rounds, at least 1.1 seconds of sleeping on the calling thread if the player never pauses. A
// player already paused returns without sleeping, and a negative count only checks the state.
HRESULT CMNavigator::PauseAndWait(int attempts) {
  if (!manager_) return E_POINTER;
  for (int i = 0; i <= attempts && manager_->GetState(0) != kPlayerPaused; ++i) {
    manager_->Pause(false);
    manager_->WaitForStableState();
    // The state is looked at again only after this sleep, so even a pause that works at once costs
    // 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  lastPlayerState_ = manager_->GetState(0);
  return lastPlayerState_ == kPlayerPaused ? S_OK : E_FAIL;
}

// With no stream open the remembered lastPlayerState_ is left as it was.
int CMNavigator::GetPlayerState() {
  if (!IsOpen() || !manager_) return kPlayerFailed;
  lastPlayerState_ = manager_->GetState(0);
  return lastPlayerState_;
}

HRESULT CMNavigator::SetUseClock(bool useClock) {
  return IsOpen() && manager_ ? manager_->SetUseClock(useClock) : E_POINTER;
}
HRESULT CMNavigator::RenderFrame() { return IsOpen() && manager_ ? manager_->RenderFrame() : E_POINTER; }
HRESULT CMNavigator::UpdateVideoWindowSize() {
  return IsOpen() && manager_ ? manager_->UpdateVideoWindowSize() : E_POINTER;
}
HRESULT CMNavigator::ShowVideoWindow(int showCommand) {
  return IsOpen() && manager_ ? manager_->ShowVideoWindow(showCommand) : E_POINTER;
}
HRESULT CMNavigator::FillHeadersTree(HeaderTreeTarget* target) {
  return IsOpen() && manager_ && target ? manager_->FillHeadersTree(target) : E_POINTER;
}
HRESULT CMNavigator::GetMbInfoText(std::string* text) {
  return IsOpen() && manager_ && text ? manager_->GetMbInfoText(text) : E_POINTER;
}
// E_POINTER has two sources: no open stream, which returns at once without a message, and a
// manager that has no picture to give, which is reported to the user.
HRESULT CMNavigator::SavePicture(const std::string& path) {
  if (!IsOpen() || !manager_) return E_POINTER;
  const HRESULT hr = manager_->SavePicture(path);
  if (FAILED(hr) && notifier_) {
    // No picture at all (the decoder refused every one so far) is told
    // apart from a file that could not be written.
    notifier_->Message(hr == E_POINTER ? "The decoder has shown no picture of this stream, so there is no picture to save."
                                       : "Can't create the file.",
                       "Error", MessageIcon::kError);
  }
  return hr;
}
