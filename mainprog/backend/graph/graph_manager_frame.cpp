// The per-frame path: every picture the renderer delivers is shown, its
// statistics go onto its own record, and the owner hears of it.

#include <chrono>

#include "mainprog/backend/graph/frame_numbering.h"
#include "mainprog/backend/graph/graph_manager.h"
#include "mainprog/backend/navigator.h"
#include "platform/dshow/thread.h"

std::optional<int32_t> CGraphManager::FrameNumberOf(const CQuorvelVideoSample& sample) {
  const int64_t counted = pictureCounter_.fetch_add(1, std::memory_order_acq_rel);
  if (!parts_.navigator) return std::nullopt;
  // The renderer counts times from the first picture it got. After a seek
  // the demultiplexer's own times put the target at 0: the first picture
  // is a later one when the decoder could show none before it (a cut
  // capture waiting for parameter sets and a recovery point).
  int64_t start = sample.Start();
  if (seeked_.load(std::memory_order_acquire) && sample.HasTime()) start += sample.Base();
  return DisplayNumberOf(*parts_.navigator, static_cast<int32_t>(seekTarget_.load(std::memory_order_acquire)),
                         sample.HasTime(), start, counted);
}

HRESULT CGraphManager::OnFrame(CQuorvelVideoSample* sample) {
  if (!sample) return E_POINTER;
  if (firstPicture_.exchange(false) && parts_.owner) parts_.owner->Post(EngineMessage::kFirstPicture);
  if (view_) view_->FetchPictureData();
  // The renderer writes every pixel of its sample anew for the next
  // picture, so the buffers change places instead of a copy.
  std::shared_ptr<CQuorvelVideoSample> picture = FreePicture();
  picture->TakeFrom(*sample);
  {
    // A re-render between the resize and the draw would meet a surface of
    // the new size and a picture of the old one.
    std::lock_guard lock(renderLock_);
    lastPicture_ = std::move(picture);
    if (window_ && FitDisplayLocked(sample->Width(), sample->Height())) RenderLocked();
  }

  FrameStatistics statistics;
  if (view_) view_->GetStatistics(&statistics);
  // An unknown number stores nothing: better no statistics than another
  // picture's.
  if (const std::optional<int32_t> number = FrameNumberOf(*sample))
    parts_.navigator->StoreStatistics(*number, statistics);

  // One message at a time: a busy owner is not flooded.
  if (parts_.owner && !pictureMessagePending_.exchange(true, std::memory_order_acq_rel))
    parts_.owner->Post(EngineMessage::kPictureShown);
  // Gives the owner time to show this picture before the next one comes.
  PauseStreamingUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
  return S_OK;
}

HRESULT CGraphManager::RenderFrame() {
  if (!window_) return E_POINTER;
  std::lock_guard lock(renderLock_);
  if (unsizedWidth_ != 0) return E_POINTER;
  return RenderLocked();
}

bool CGraphManager::FitDisplayLocked(int width, int height) {
  // A display that could not be rebuilt stays gone until the size changes
  // again: trying anew on every picture would repeat the window's message
  // for each one.
  if (unsizedWidth_ != 0 && width == unsizedWidth_ && height == unsizedHeight_) return false;
  if (FAILED(window_->SetPictureSize(width, height))) {
    unsizedWidth_ = width;
    unsizedHeight_ = height;
    return false;
  }
  unsizedWidth_ = unsizedHeight_ = 0;
  return true;
}

HRESULT CGraphManager::RenderLocked() {
  // Pictures coming faster than the window shows them are converted only
  // when it takes one.
  const HRESULT hr =
      RenderFrameWhenShown(window_->Surface(), lastPicture_, view_.get(), *Settings(), window_->Overlays());
  if (SUCCEEDED(hr)) window_->PicturePublished();
  return hr;
}

std::shared_ptr<CQuorvelVideoSample> CGraphManager::FreePicture() {
  // Held only here: not the last picture, nor one a drawing waits for.
  for (const auto& picture : pictures_)
    if (picture.use_count() == 1) return picture;
  pictures_.push_back(std::make_shared<CQuorvelVideoSample>());
  return pictures_.back();
}
