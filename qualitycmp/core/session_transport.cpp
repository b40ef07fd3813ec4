// The session's transport: run, pause, stop, the steps, the step back, the
// slider seeks and the rewind.

#include <algorithm>
#include <cstdio>

#include "qualitycmp/core/sablemere_session.h"

void SablemereSession::Release(Side& side) {
  if (!side.source || side.outstanding || side.ready || side.ended) return;
  side.outstanding = true;
  side.source->Release();
}

void SablemereSession::ReleaseBoth() {
  if (side1_.outstanding || side2_.outstanding || side1_.ready || side2_.ready) return;
  if (side1_.ended || side2_.ended) return;
  Release(side1_);
  Release(side2_);
  Expect();
}

void SablemereSession::Expect() {
  awaiting_ = true;
  awaitingSince_ = std::chrono::steady_clock::now();
}

void SablemereSession::Run() {
  Post([this] {
    if (!side1_.source || !side2_.source) return;
    held_ = stopped_ = false;
    noRow_ = false;
    endOfStream_ = false;
    ReleaseBoth();
    HandleEnd();
  });
}

void SablemereSession::Pause() {
  Post([this] { held_ = true; });
}

void SablemereSession::Stop() {
  Post([this] { DoStop(); });
}

void SablemereSession::DoStop() {
  stopped_ = held_ = true;
  ++epoch_;
  for (Side* side : {&side1_, &side2_}) {
    if (side->source) side->source->Stop(epoch_);
    side->ready = side->outstanding = side->ended = false;
    side->epoch = epoch_;
    side->shown = -1;
  }
  awaiting_ = false;
  finished_ = false;
  repositioned_ = false;
  pairOffset_ = 0;
  afterPair_.clear();
}

void SablemereSession::StepBoth() {
  Post([this] { DoStepBoth(); });
}

void SablemereSession::DoStepBoth() {
  if (!side1_.source || !side2_.source) return;
  if (DeferWhileBusy([this] { DoStepBoth(); })) return;
  noRow_ = false;
  held_ = true;
  stopped_ = false;
  repositioned_ = false;
  ReleaseBoth();
  HandleEnd();
}

bool SablemereSession::DeferWhileBusy(std::function<void()> command) {
  if (!side1_.outstanding && !side2_.outstanding) return false;
  // The pair on its way completes first, and nothing after it is fetched.
  held_ = true;
  afterPair_.push_back(std::move(command));
  return true;
}

const char* SablemereSession::Name(const Side& side) const { return &side == &side1_ ? "first" : "second"; }

int64_t SablemereSession::SliderTarget(const PairSource& source, int slider) {
  const int64_t frames = source.Frames();
  if (frames <= 0) return 0;
  // The slider's end means the last picture, not one past it.
  return std::min(frames * std::clamp(slider, 0, 1000) / 1000, frames - 1);
}

void SablemereSession::StepFirst() {
  Post([this] {
    if (!IndexingRuns()) DoStepOne(side1_);
  });
}

void SablemereSession::StepSecond() {
  Post([this] {
    if (!IndexingRuns()) DoStepOne(side2_);
  });
}

void SablemereSession::DoStepOne(Side& side) {
  if (!side1_.source || !side2_.source) return;
  if (DeferWhileBusy([this, &side] { DoStepOne(side); })) return;
  // Without a pair on show the first step fetches the first pair.
  if (stopped_ || side1_.shown < 0 || side2_.shown < 0) {
    DoStepBoth();
    return;
  }
  held_ = true;
  DoStopDumping();
  if (side.ended) {
    FinishStream();
    return;
  }
  repositioned_ = true;
  Release(side);
  Expect();
  // After the release: the pair on show is not measured again.
  DoResetMetrics();
  noRow_ = true;
}

void SablemereSession::StepBack() {
  Post([this] {
    if (!IndexingRuns()) DoStepBack();
  });
}

void SablemereSession::DoStepBack() {
  if (!side1_.source || !side2_.source) return;
  if (!side1_.source->Positionable() || !side2_.source->Positionable()) return;
  if (DeferWhileBusy([this] { DoStepBack(); })) return;
  if (stopped_ || side1_.shown < 0 || side2_.shown < 0) return;
  MoveAndShow({{&side1_, std::max<int64_t>(side1_.shown - 1, 0)}, {&side2_, std::max<int64_t>(side2_.shown - 1, 0)}});
}

void SablemereSession::SeekSlider(int moved, int slider1, int slider2, bool bound) {
  // Nothing moves while an index builds (the sliders are disabled then).
  Post([this, moved, slider1, slider2, bound] {
    if (!IndexingRuns()) DoSeekSlider(moved, slider1, slider2, bound);
  });
}

void SablemereSession::DoSeekSlider(int moved, int slider1, int slider2, bool bound) {
  if (!side1_.source || !side2_.source || (moved != 1 && moved != 2)) return;
  if (DeferWhileBusy([=, this] { DoSeekSlider(moved, slider1, slider2, bound); })) return;
  const bool raw1 = !side1_.source->Positionable(), raw2 = !side2_.source->Positionable();
  if (bound) {
    if (slider1 <= 0) {
      DoBackward();
      return;
    }
    // Both to one picture, after the command that moved the slider.
    if (!raw1 && !raw2) Post([this, slider1] { DoBoundSeek(slider1); });
    return;
  }
  Side& side = moved == 1 ? side1_ : side2_;
  if (raw1 || raw2) {
    if (!side.source->Positionable()) return;
    MoveAndShow({{&side, SliderTarget(*side.source, moved == 1 ? slider1 : slider2)}});
    return;
  }
  MoveAndShow({{&side1_, SliderTarget(*side1_.source, slider1)}, {&side2_, SliderTarget(*side2_.source, slider2)}});
}

void SablemereSession::DoBoundSeek(int slider) {
  if (!side1_.source || !side2_.source || IndexingRuns()) return;
  if (!side1_.source->Positionable() || !side2_.source->Positionable()) return;
  if (DeferWhileBusy([this, slider] { DoBoundSeek(slider); })) return;
  // The first source's picture in both, then one step of each: the step
  // needs a picture after it in both sources.
  const int64_t last = std::min(side1_.source->Frames(), side2_.source->Frames()) - 2;
  const int64_t target = std::max<int64_t>(0, std::min(SliderTarget(*side1_.source, slider), last));
  MoveAndShow({{&side1_, target}, {&side2_, target}});
  if (!awaiting_) return;
  afterPair_.push_back([this] { DoStepOne(side1_); });
  afterPair_.push_back([this] { DoStepOne(side2_); });
}

void SablemereSession::MoveAndShow(const std::vector<Move>& moves) {
  DoStopDumping();
  held_ = true;
  stopped_ = false;
  for (const Move& move : moves) {
    Side& side = *move.side;
    side.ready = side.outstanding = side.ended = false;
    side.epoch = ++epoch_;
    const HRESULT hr = side.source->Seek(move.picture, side.epoch);
    if (FAILED(hr)) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
      Problem(std::string(Name(side)) + " source: moving to picture " + std::to_string(move.picture) +
              " was refused (" + code + ")");
      // Nothing waits for pictures that may not come: both sources start
      // again from their first picture and the pair on show stays.
      DoStop();
      return;
    }
  }
  repositioned_ = true;
  for (const Move& move : moves) Release(*move.side);
  Expect();
  DoResetMetrics();
  noRow_ = true;
}

void SablemereSession::Backward() {
  Post([this] { DoBackward(); });
}

void SablemereSession::DoBackward() {
  if (!side1_.source || !side2_.source) return;
  DoStopDumping();
  DoStop();
  lastPair_ = -1;
  // The comparison starts over: what was wrong with the last one is no
  // longer its news.
  problems_.clear();
  csvProblemsFrom_ = 0;
  endOfStream_ = false;
  DoResetMetrics();
  // Both sources on picture 0, computed once as the first pair.
  DoStepBoth();
  noRow_ = true;
}
