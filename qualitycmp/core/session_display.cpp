// The session's crop, offsets and display: the region the metrics measure,
// the second picture's offset, the channel and the result picture.

#include "qualitycmp/core/result_picture.h"
#include "qualitycmp/core/sablemere_session.h"

void SablemereSession::SetCrop(int mode, const CropTexts& texts) {
  Post([this, mode, texts] {
    // The crop it already has: the pair on show is not measured again,
    // which would move the running averages of a comparison under way.
    if (mode == cropMode_ && texts == cropTexts_) return;
    cropMode_ = mode;
    cropTexts_ = texts;
    noRow_ = true;
    DoCropChanged();
    noRow_ = true;
  });
}

void SablemereSession::DoCropChanged() {
  if (!side1_.source || !side2_.source) return;
  const int w = side1_.source->Width(), h = side1_.source->Height();
  region_ = CropRegion(cropMode_, cropTexts_, w, h);
  const SourceOutline outline = cropMode_ == 0 ? SourceOutline{0, 0, w, h, 0}
                                               : SourceOutline{region_.x1, region_.y1, region_.x2, region_.y2, 1};
  side1_.source->SetOutline(outline);
  side2_.source->SetOutline(outline);
  const bool noRowBefore = noRow_;
  if (!stopped_ && lastPair_ >= 0 && !side1_.outstanding && !side2_.outstanding) {
    // The same pair again: its averages are not counted twice.
    side1_.frame.Assign(side1_.source->LatestPicture());
    side2_.frame.Assign(side2_.source->LatestPicture());
    noCount_ = true;
    lastRowWritten_ = true;
    std::string refusal;
    ComputeFrameMetrics(&refusal);
  }
  if (cropMode_ == 0 ? !noRowBefore : noRowBefore) DoResetMetrics();
}

void SablemereSession::SetOffsets(int rows, int columns) {
  Post([this, rows, columns] {
    if (!side2_.source) return;
    const int w = side2_.source->Width(), h = side2_.source->Height();
    if (!OffsetInRange(rows, columns, w, h)) return;
    side2_.source->SetOffset(rows, columns);
    cropMode_ = rows != 0 || columns != 0 ? 1 : 0;
    cropTexts_ = OffsetCropTexts(rows, columns, w, h);
    DoCropChanged();
    DoStopDumping();
    noRow_ = true;
  });
}

void SablemereSession::SetChannel(int channel) {
  Post([this, channel] { DoSetChannel(channel); });
}

void SablemereSession::DoSetChannel(int channel) {
  channel_ = channel;
  for (Side* side : {&side1_, &side2_})
    if (side->source) side->source->SetChannel(channel);
  RedrawShownResult();
}

void SablemereSession::SetVisualisation(int mode) {
  Post([this, mode] {
    visualisation_ = mode;
    for (Side* side : {&side1_, &side2_})
      if (side->source) side->source->SetVisible(mode != kNoVisualisation);
    DoSetChannel(channel_);
  });
}

void SablemereSession::RedrawShownResult() {
  // Only a pair on show and not about to be replaced: a pair on its way
  // is drawn as it completes.
  if (!DrawsResult() || !side1_.source || !side2_.source || lastPair_ < 0 || side1_.outstanding ||
      side2_.outstanding)
    return;
  // A display change only: the pair is not measured again, so no metric,
  // row or average moves.
  side1_.frame.Assign(side1_.source->LatestPicture());
  side2_.frame.Assign(side2_.source->LatestPicture());
  if (StartResult()) PublishResult();
}

bool SablemereSession::DrawsResult() const {
  return !stopped_ && (visualisation_ == kComparison || visualisation_ == kSubtraction);
}

bool SablemereSession::StartResult() {
  if (!DrawsResult()) return false;
  const int w = side1_.frame.Width(), h = side1_.frame.Height();
  // New buffers only for a new picture size; otherwise the one nobody holds.
  if ((resultSurface_.Width() != w || resultSurface_.Height() != h) && FAILED(resultSurface_.Create(w, h)))
    return false;
  uint8_t* bits = nullptr;
  ptrdiff_t pitch = 0;
  if (FAILED(resultSurface_.LockRenderSurface(&bits, &pitch))) return false;
  for (int part = 0; part < kResultParts; ++part)
    resultParts_[part].job.Start([this, bits, pitch, part] { DrawResult(bits, pitch, part); });
  return true;
}

void SablemereSession::DrawResult(uint8_t* bits, ptrdiff_t pitch, int part) {
  // Runs beside the metrics, which read the same pictures: neither writes
  // them, and the session thread changes nothing it reads until the join.
  const int w = side1_.frame.Width(), h = side1_.frame.Height(), format = side1_.frame.Format();
  // Drawn without the pictures' locks, as the metrics read them: the
  // session thread reads the frames' sizes meanwhile.
  const uint8_t* first = nullptr;
  const uint8_t* second = nullptr;
  size_t size = 0;
  side1_.frame.With([&](const uint8_t* bytes, int64_t n, int, int, int) {
    size = static_cast<size_t>(n);
    return first = bytes;
  });
  side2_.frame.With([&](const uint8_t* bytes, int64_t, int, int, int) { return second = bytes; });
  const ResultLook look{channel_, visualisation_ == kComparison, cropMode_, region_.x1, region_.y1, region_.x2,
                        region_.y2};
  DrawDifference(format, w, h, first, second, size, bits, pitch, look, part, kResultParts,
                 &resultParts_[part].difference);
}

void SablemereSession::PublishResult() {
  for (ResultPart& part : resultParts_) part.job.Wait();
  resultSurface_.UnlockRenderSurface();
  resultSurface_.Present();
  std::lock_guard<std::mutex> hold(stateMutex_);
  ++state_.resultsPublished;
}
