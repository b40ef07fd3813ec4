/*
 * Runs the comparison of two picture sources on one thread of its own. Commands and source events
 * are queued as functions that Loop runs one at a time, so the sides, settings and problem list
 * are used without a lock. A picture event goes through Handle to CompletePair, which pairs it
 * with the other side's picture and has ComputeFrameMetrics measure, show and record the pair;
 * HandleEnd and FinishStream close the run. Events carry an epoch, and one that differs from its
 * side's is dropped. After each item Publish copies the state into state_ under stateMutex_, where
 * other threads read it.
 */
#include "qualitycmp/core/sablemere_session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>

#include "mp4demux/mp4_refusals.h"
#include "qualitycmp/core/position_per_mille.h"
#include "qualitycmp/core/raw_formats.h"
#include "qualitycmp/core/source_indexing.h"

namespace {

// The match is exact: lower case and without the dot. Any other extension is tried as a media file
// first.
bool IsRawExtension(const std::string& ext) {
  return ext == "yuv" || ext == "raw" || ext == "asf" || ext == "yv12" || ext == "uyvy";
}

// The question for a media file nothing opened, after the reason when the
// refusal gave one.
std::string RawQuestion(const std::string& why) {
  const std::string question = "Can't open file! Open it how RAW data?";
  return why.empty() ? question : why + "\n" + question;
}

// The refusal of a file the program reads but cannot show.
std::string CannotOpenText(const std::string& why) { return "Can't open file! " + why; }

std::string CannotOpen(const std::string& path, const std::string& why) {
  return "cannot open " + path + (why.empty() ? "" : ": " + why);
}

}  // namespace

SablemereSession::SablemereSession(const MetricPluginHost* plugins, SessionPrompter* prompter, SourceOpener* opener)
    : plugins_(plugins), prompter_(prompter), opener_(opener) {
  // Started in the body, when the members are already constructed, because Loop uses them at once.
  thread_ = std::thread([this] { Loop(); });
}

SablemereSession::~SablemereSession() {
  // The sources stop first: their workers may still post to the queue.
  Post([this] {
    StopIndexing();
    side2_.source.reset();
    side1_.source.reset();
  });
  // Loop looks at Closed only when Pop hands out no item, and returns then, which lets join
  // finish.
  queue_.Close();
  thread_.join();
}

void SablemereSession::Post(std::function<void()> f) { queue_.Push(std::move(f)); }

// The visitor runs on the session thread and must accept null, which it gets for a number other
// than 1 or 2 and for a side with nothing open. It must not keep the pointer, since a later
// command can destroy the source.
void SablemereSession::VisitSource(int number, std::function<void(PairSource*)> visit) {
  Post([this, number, visit = std::move(visit)] {
    Side* side = number == 1 ? &side1_ : number == 2 ? &side2_ : nullptr;
    visit(side ? side->source.get() : nullptr);
  });
}

void SablemereSession::Post(SourceEvent event) {
  queue_.Push([this, event = std::move(event)] { Handle(event); });
}

// Blocks until the session thread reaches the marker posted here. Calling it on the session thread
// would wait for ever, as the marker could not run.
void SablemereSession::Sync() {
  std::promise<void> done;
  auto future = done.get_future();
  Post([&done] { done.set_value(); });
  future.wait();
}

void SablemereSession::SetPictureTimeout(std::chrono::milliseconds timeout) {
  Post([this, timeout] { pictureTimeout_ = timeout; });
}

void SablemereSession::SetSourceHook(std::function<void(RawPairSource&)> hook) {
  Post([this, hook = std::move(hook)] { sourceHook_ = hook; });
}

void SablemereSession::Loop() {
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    // While a pair is awaited, Pop sleeps no longer than the rest of the picture timeout.
    // Otherwise the hour is only a long sleep, after which the loop goes round again.
    const auto until = awaiting_ ? awaitingSince_ + pictureTimeout_ : now + std::chrono::hours(1);
    auto item = queue_.Pop(until);
    if (item) {
      (*item)();
      Publish();
      continue;
    }
    if (queue_.Closed()) return;
    // Pop coming back empty is not proof of a timeout, so the deadline is checked again before the
    // pair is given up.
    if (awaiting_ && std::chrono::steady_clock::now() >= awaitingSince_ + pictureTimeout_) {
      Problem("no picture arrived within " + std::to_string(pictureTimeout_.count()) + " ms");
      // Given up: a picture that comes late no longer makes a pair.
      ++epoch_;
      side1_.epoch = side2_.epoch = epoch_;
      side1_.ready = side2_.ready = side1_.outstanding = side2_.outstanding = false;
      FinishStream();
      Publish();
    }
  }
}

// ---- state seen by other threads

void SablemereSession::Publish() {
  // Runs on the session thread after each queued item and after a timeout. The fields are copied
  // under one lock, so State does not return a half-updated copy.
  std::lock_guard<std::mutex> hold(stateMutex_);
  state_.file1 = side1_.file;
  state_.file2 = side2_.file;
  state_.mediaType = mediaType_;
  state_.formatShown = ShownFormatsInUse(settings_.mediaType, side1_.rawFormat, side2_.rawFormat);
  state_.width = side1_.source ? side1_.source->Width() : 0;
  state_.height = side1_.source ? side1_.source->Height() : 0;
  state_.stopped = stopped_;
  state_.held = held_;
  state_.endOfStream = endOfStream_;
  state_.busy = side1_.outstanding || side2_.outstanding;
  state_.csvPath = csvPath_;
  state_.problems = problems_;
  state_.region = region_;
  state_.cropMode = cropMode_;
  state_.cropTexts = cropTexts_;
  // A positionable source's slider follows the picture on show, never the
  // graph's position, which runs ahead by however far the decoder got.
  auto position = [](const Side& side) {
    if (!side.source) return 0;
    if (!side.source->Positionable()) return side.source->PositionPerMille();
    // shown is the number of the picture on show counted from 0, and -1 before the first: nothing
    // shown passes 0, picture 0 passes 1.
    return PerMille(side.shown + 1, side.source->Frames());
  };
  state_.position1 = position(side1_);
  state_.position2 = position(side2_);
  state_.positionable1 = side1_.source && side1_.source->Positionable();
  state_.positionable2 = side2_.source && side2_.source->Positionable();
  state_.indexing = IndexingRuns();
  state_.metricNames.clear();
  if (plugins_)
    for (int slot : selected_) state_.metricNames.push_back(plugins_->Slots()[static_cast<size_t>(slot)].name);
  stateChanged_.notify_all();
  // The listener is called on the session thread with stateMutex_ held, so it must not call State
  // or anything else that takes this mutex.
  if (stateListener_) stateListener_();
}

void SablemereSession::SetStateListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> hold(stateMutex_);
  stateListener_ = std::move(listener);
}

SessionState SablemereSession::State() const {
  std::lock_guard<std::mutex> hold(stateMutex_);
  return state_;
}

// The flag exists twice. The published copy is cleared at once under the lock, the session's own
// on its thread in queue order; without the second step the next Publish would set the published
// one again.
void SablemereSession::ClearEndOfStream() {
  {
    std::lock_guard<std::mutex> hold(stateMutex_);
    state_.endOfStream = false;
  }
  Post([this] { endOfStream_ = false; });
}

bool SablemereSession::WaitForEndOfStream(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(stateMutex_);
  // The predicate is tested before waiting, so an end already published returns at once; false
  // means the time ran out first.
  return stateChanged_.wait_for(lock, timeout, [&] { return state_.endOfStream; });
}

std::shared_ptr<const RgbPicture> SablemereSession::PublishedResult() const { return resultSurface_.Published(); }

// Copies row by row because the surface's rows may lie further apart than their pixels; the result
// is packed, 4 bytes a pixel. It is empty while nothing is published, and the shared pointer keeps
// the picture alive during the copy.
std::vector<uint8_t> SablemereSession::ResultPicture() const {
  const auto picture = PublishedResult();
  if (!picture) return {};
  const size_t row = size_t(picture->width) * 4;
  std::vector<uint8_t> copy(row * size_t(picture->height));
  for (int y = 0; y < picture->height; ++y) std::memcpy(copy.data() + y * row, picture->Row(y), row);
  return copy;
}

// Session thread only: problems_ has no lock, and readers see a new entry at the next Publish.
void SablemereSession::Problem(const std::string& text) { problems_.push_back(text); }

void SablemereSession::Say(const std::string& text) {
  // An unattended comparison has nobody to answer a message box; the
  // problem list says it.
  if (!unattended_) prompter_->Message(text);
}

// ---- settings and metrics

void SablemereSession::LoadSettings(bool suppressDialog) {
  Post([this, suppressDialog] { DoLoadSettings(suppressDialog, nullptr); });
}

void SablemereSession::LoadTaskSettings(const std::string& metrics) {
  // metrics is captured by value, so the pointer handed on is valid for the whole call.
  Post([this, metrics] { DoLoadSettings(true, &metrics); });
}

void SablemereSession::DoLoadSettings(bool suppressDialog, const std::string* taskMetrics) {
  SablemereSettings loaded;
  const bool exists = LoadSablemereSettings(&loaded);
  // A suppressed dialog uses up the first load as well, as firstLoad_ is cleared before
  // suppressDialog is looked at.
  const bool showDialog = firstLoad_ && FirstLoadShowsSettingsDialog(exists, loaded);
  firstLoad_ = false;
  ApplySettings(loaded, taskMetrics);
  if (!showDialog || suppressDialog) return;
  // Holds up the session thread, so the commands queued behind it wait until the user is done.
  prompter_->ShowSettingsDialog();
  // What the dialog stored holds for all that waits behind it, a file named
  // on the command line too.
  SablemereSettings chosen;
  LoadSablemereSettings(&chosen);
  ApplySettings(chosen, taskMetrics);
}

void SablemereSession::ApplySettings(SablemereSettings loaded, const std::string* taskMetrics) {
  // With a first file open, mediaType_ describes its pictures and must not follow the settings.
  if (side1_.file.empty()) mediaType_ = loaded.mediaType;
  separator_ = loaded.separator;
  if (taskMetrics) {
    // A task measures its own metrics, never indexes, and keeps the
    // visualisation its list runs with.
    loaded.metrics = *taskMetrics;
    loaded.indexingMpeg = false;
  } else {
    visualisation_ = loaded.visualisationMode;
  }
  settings_ = loaded;
  selected_.clear();
  if (plugins_) {
    std::vector<MetricListEntry> list;
    for (const auto& slot : plugins_->Slots()) list.push_back({slot.name, slot.file});
    // selected_ holds positions in the plug-in host's Slots(), in the order in which columns are
    // written and metrics computed.
    selected_ = SelectedMetricPositions(list, loaded.metrics);
  }
  selectedShown_ = 0;
  DoResetMetrics();
  noRow_ = true;
}

void SablemereSession::SelectMetric(int item) {
  Post([this, item] {
    // item counts within selected_, not within the plug-in slots: with selected_ = {2, 5}, item 1
    // shows slot 5.
    if (item < 0 || item >= static_cast<int>(selected_.size())) return;
    selectedShown_ = item;
    ShowMetricValues();
  });
}

void SablemereSession::SetSeparator(const std::string& separator) {
  Post([this, separator] { separator_ = separator; });
}

void SablemereSession::ResetMetrics() {
  Post([this] { DoResetMetrics(); });
}

// Clears what the metrics have accumulated and starts the counter again. When a pair is held on
// show and no picture is on its way, that pair goes through ComputeFrameMetrics again; noRow_
// keeps it out of the results file. Without both sources it does nothing.
void SablemereSession::DoResetMetrics() {
  if (!side1_.source || !side2_.source) return;
  noRow_ = true;
  for (int slot : selected_)
    if (auto* metric = plugins_->Slots()[static_cast<size_t>(slot)].metric) metric->Reset();
  computeCounter_ = 0;
  if (held_ && lastPair_ >= 0 && !side1_.outstanding && !side2_.outstanding) {
    // The pictures are taken from the sources afresh, so the pass works on what each source holds
    // now.
    side1_.frame.Assign(side1_.source->LatestPicture());
    side2_.frame.Assign(side2_.source->LatestPicture());
    std::string refusal;
    if (!ComputeFrameMetrics(&refusal)) Problem("picture pair " + std::to_string(lastPair_) + " not computed: " + refusal);
  }
}

// ---- opening and closing

bool SablemereSession::OpenRaw(Side& side, int number, const std::string& path, const RawParameters& parameters,
                               bool quiet) {
  std::string message;
  std::unique_ptr<PairSource> opened;
  if (opener_) {
    opened = opener_->OpenRawFile({number, path, parameters.mediaType, this}, parameters, &message);
  } else {
    // Without an opener raw files are read directly by RawPairSource; only this path calls
    // sourceHook_, before the source is installed.
    auto source = std::make_unique<RawPairSource>(number, this);
    if (source->Open(path, parameters, &message)) {
      if (sourceHook_) sourceHook_(*source);
      opened = std::move(source);
    }
  }
  if (!opened) {
    if (quiet)
      Problem(message);
    else
      prompter_->Message(message);
    return false;
  }
  Install(side, std::move(opened), path);
  // Set after Install, which clears rawFormat for sources of other kinds.
  side.rawFormat = parameters.mediaType;
  return true;
}

// On failure the side is left as it was and the problem list names the HRESULT as eight hex
// digits; "0x", the digits and the terminator take 11 of the 16 characters.
bool SablemereSession::OpenGraphFile(Side& side, int number, const std::string& path) {
  if (!opener_) return false;
  HRESULT hr = S_OK;
  std::unique_ptr<PairSource> source = opener_->OpenGraphFile({number, path, mediaType_, this}, &hr);
  if (!source) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    Problem("the graph file " + path + " could not be opened (" + code + ")");
    return false;
  }
  Install(side, std::move(source), path);
  return true;
}

// Blocks until the session thread has saved. The lambda may capture by reference only because get
// keeps this frame alive; a call from the session thread itself would wait for ever.
HRESULT SablemereSession::SaveFirstGraph(const std::string& path) {
  std::promise<HRESULT> done;
  auto result = done.get_future();
  Post([&] { done.set_value(SaveGraph(side1_, path)); });
  return result.get();
}

HRESULT SablemereSession::SaveSecondGraph(const std::string& path) {
  std::promise<HRESULT> done;
  auto result = done.get_future();
  Post([&] { done.set_value(SaveGraph(side2_, path)); });
  return result.get();
}

// Returns at once; done is called later on the session thread with the result. Any number other
// than 1 means the second source.
void SablemereSession::SaveSourceGraph(int number, const std::string& path, std::function<void(HRESULT)> done) {
  Post([this, number, path, done = std::move(done)] { done(SaveGraph(number == 1 ? side1_ : side2_, path)); });
}

HRESULT SablemereSession::SaveGraph(Side& side, const std::string& path) {
  if (!side.source || !opener_) return E_FAIL;
  return opener_->SaveGraph(*side.source, path);
}

void SablemereSession::Install(Side& side, std::unique_ptr<PairSource> source, const std::string& path) {
  // Gives the new source the session's current epoch. side.epoch gets the same value below, so
  // Handle accepts its events while those of an earlier epoch are dropped.
  source->Stop(epoch_);
  side.source = std::move(source);
  side.file = path;
  side.rawFormat.clear();
  side.ready = side.outstanding = side.ended = false;
  side.epoch = epoch_;
  // -1 stands for no picture shown yet; CompletePair and the slider position rely on it.
  side.shown = -1;
  // A file that plays only in part says so; unattended, the problem list.
  if (const std::string notice = side.source->OpenNotice(); !notice.empty()) {
    if (unattended_)
      Problem((&side == &side1_ ? "first" : "second") + std::string(" source: ") + notice);
    else
      prompter_->Message(notice);
  }
}

// Tries the opener's own media reader first and the system's second. *why may be filled even
// though the second attempt then succeeds, so it counts only when the result is false.
// *undecodable tells the caller not to offer the file as raw data. A refused file leaves the side
// untouched.
bool SablemereSession::OpenMedia(Side& side, int number, const std::string& path, std::string* why,
                                 bool* undecodable) {
  if (!opener_) return false;
  std::string refusal;
  const SourceRequest request{number, path, mediaType_, this, settings_.indexingMpeg, &refusal};
  HRESULT hr = S_OK;
  std::unique_ptr<PairSource> source = opener_->OpenMediaFile(request, &hr);
  // A cut or fragmented MP4 file is refused for what it is; no other
  // source takes it.
  if (!source && mp4demux::IsMP4Refusal(hr)) *why = mp4demux::MP4RefusalText(hr);
  // A container whose video no decoder takes is no raw file.
  if (!source && !refusal.empty()) {
    *why = refusal;
    *undecodable = true;
  }
  if (!source) source = opener_->OpenMediaFileBySystem(request, &hr);
  if (!source) return false;
  Install(side, std::move(source), path);
  // The cast gives null for a source that has no indexing, and such a source needs no further step
  // here.
  if (auto* indexing = dynamic_cast<SourceIndexing*>(side.source.get()); indexing && indexing->IndexingRuns())
    BeginIndexing(number);
  return true;
}

void SablemereSession::FinishFirstOpen(const std::string& path) {
  headerName1_ = path;
  const int w = side1_.source->Width(), h = side1_.source->Height();
  // The crop fields start as the whole picture: 1920 x 1080 gives "0", "0", "1920", "1080".
  cropTexts_ = {"0", "0", std::to_string(w), std::to_string(h)};
  side1_.source->SetOutline({0, 0, w, h, 0});
}

// Closes whatever is open, then takes one of three ways: a graph file, a media file, or raw data.
// A media file that nothing opens can still go on as raw data, but only if the user agrees; a
// quiet call records the problem and stops there. Each failure leaves both sides closed.
void SablemereSession::OpenFirstSource(const std::string& path, const std::string& ext, bool quiet,
                                       bool isGraphFile) {
  Post([this, path, ext, quiet, isGraphFile] {
    unattended_ = quiet;
    noRow_ = true;
    DoStop();
    DoCloseBoth();
    // Nothing is open now: the pictures are of the format the settings name.
    mediaType_ = settings_.mediaType;
    problems_.clear();
    // An index into problems_, so it goes back to 0 together with the emptied list.
    csvProblemsFrom_ = 0;
    endOfStream_ = false;
    if (isGraphFile) {
      if (OpenGraphFile(side1_, 1, path)) FinishFirstOpen(path);
      return;
    }
    if (!IsRawExtension(ext)) {
      std::string why;
      bool undecodable = false;
      if (OpenMedia(side1_, 1, path, &why, &undecodable)) {
        FinishFirstOpen(path);
        return;
      }
      if (quiet) {
        Problem(CannotOpen(path, why));
        return;
      }
      if (undecodable) {
        prompter_->Message(CannotOpenText(why));
        return;
      }
      if (!prompter_->AskYesNo(RawQuestion(why))) return;
    }
    // A raw file is read in the format the settings name now, whatever the
    // source open before it was.
    RawParameters parameters{settings_.rutWidth, settings_.rutHeight, settings_.mediaType};
    if (!quiet) {
      if (!prompter_->AskRawParameters(&parameters)) return;
      // A size of zero or less is not stored for the next time; opening is still tried with it and
      // reports the refusal.
      if (parameters.width > 0 && parameters.height > 0) StoreRawSize(parameters.width, parameters.height);
      settings_.rutWidth = parameters.width;
      settings_.rutHeight = parameters.height;
    }
    if (!OpenRaw(side1_, 1, path, parameters, quiet)) return;
    // Taken over only once the file is open, so a refused one does not change the format in use.
    mediaType_ = parameters.mediaType;
    FinishFirstOpen(path);
  });
}

// Opens the second source against the first, which must be open already. Size and layout are
// checked after opening, and a mismatch closes the second side again while the first stays open.
// Only when all checks pass are layout_ and the crop mode replaced and the metrics reset.
void SablemereSession::OpenSecondSource(const std::string& path, const std::string& ext, bool quiet,
                                        bool isGraphFile) {
  Post([this, path, ext, quiet, isGraphFile] {
    noRow_ = true;
    DoStop();
    DoCloseSecond();
    headerName2_ = path;
    if (!side1_.source) {
      Problem("the second source cannot open before the first");
      return;
    }
    const int w = side1_.source->Width(), h = side1_.source->Height();
    bool opened = false;
    if (isGraphFile) {
      if (!OpenGraphFile(side2_, 2, path)) return;
      opened = true;
    } else if (!IsRawExtension(ext)) {
      std::string why;
      bool undecodable = false;
      opened = OpenMedia(side2_, 2, path, &why, &undecodable);
      if (!opened && quiet) {
        Problem(CannotOpen(path, why));
        return;
      }
      if (!opened && undecodable) {
        prompter_->Message(CannotOpenText(why));
        return;
      }
      if (!opened && !prompter_->AskYesNo(RawQuestion(why))) return;
    }
    // The second raw source has the first one's size and is read in the
    // format the settings name now; its pictures must be of the first
    // source's kind, 4:2:0 or 4:2:2.
    if (!opened) {
      const std::string& rawType = settings_.mediaType;
      if (IsPackedMediaType(rawType) != IsPackedMediaType(mediaType_)) {
        const std::string message = "The raw format " + ShownRawFormat(rawType) +
                                    " does not match the pictures of Source 1 (" + ShownRawFormat(mediaType_) + ").";
        if (quiet)
          Problem(message);
        else
          prompter_->Message(message);
        return;
      }
      if (!OpenRaw(side2_, 2, path, {w, h, rawType}, quiet)) return;
      mediaType_ = rawType;
    }
    // A raw file was opened with the first source's size; the check is needed for graph and media
    // files, which bring their own.
    if (side2_.source->Width() != w || side2_.source->Height() != h) {
      const std::string message = "VideoSize of Source 1 not equal VideoSize of Source 2!";
      DoCloseSecond();
      if (quiet)
        Problem(message);
      else
        prompter_->Message(message);
      return;
    }
    PlaneLayout layout;
    // Built in a local first, so a size that Set refuses leaves layout_ unchanged.
    if (!layout.Set(mediaType_ == "UYVY" ? PlaneLayout::kYv16Alt : PlaneLayout::kYv12, w, h)) {
      const std::string message = "Picture size " + std::to_string(w) + " x " + std::to_string(h) +
                                  " cannot be measured.";
      if (quiet)
        Problem(message);
      else
        prompter_->Message(message);
      DoCloseSecond();
      return;
    }
    layout_ = layout;
    side2_.source->SetOutline({0, 0, w, h, 0});
    stopped_ = held_ = true;
    cropMode_ = 0;
    DoBackward();
    DoResetMetrics();
    DoCropChanged();
  });
}

void SablemereSession::CloseBothStreams() {
  Post([this] { DoCloseBoth(); });
}

void SablemereSession::CloseSecondStream() {
  Post([this] { DoCloseSecond(); });
}

void SablemereSession::DoCloseBoth() {
  DoStop();
  side2_.source.reset();
  side1_.source.reset();
  side1_.file.clear();
  side2_.file.clear();
  side1_.rawFormat.clear();
  side2_.rawFormat.clear();
  side1_.ready = side2_.ready = false;
  // -1 means no pair: DoResetMetrics then has nothing to measure again, and StartCsvDump no row to
  // write at once.
  lastPair_ = -1;
}

void SablemereSession::DoCloseSecond() {
  DoStop();
  // Without a first file there is no second to close, so only the stop takes effect.
  if (side1_.file.empty()) return;
  side2_.source.reset();
  side2_.file.clear();
  side2_.rawFormat.clear();
  lastPair_ = -1;
}

// ---- the pair loop

void SablemereSession::Handle(const SourceEvent& event) {
  Side& side = event.source == 1 ? side1_ : side2_;
  if (event.epoch != side.epoch) return;  // from before the last Stop or move
  if (!side.source) return;
  side.outstanding = false;
  switch (event.kind) {
    case SourceEvent::Kind::kPicture:
      // Taken before ReleaseBoth lets the source go on and replace its latest picture.
      side.frame.Assign(side.source->LatestPicture());
      side.ready = true;
      side.number = event.picture;
      CompletePair();
      break;
    case SourceEvent::Kind::kEnd:
      side.ended = true;
      if (!event.text.empty()) Problem((event.source == 1 ? "first" : "second") + std::string(" source: ") + event.text);
      break;
    case SourceEvent::Kind::kError:
      side.ended = true;
      Problem((event.source == 1 ? "first" : "second") + std::string(" source: ") + event.text);
      break;
  }
  // Also needed after a picture: the other source may have ended earlier, and its end waited for
  // this one.
  HandleEnd();
}

void SablemereSession::CompletePair() {
  // An outstanding side still owes a picture or an end, so the pair waits; the event that settles
  // it comes here again.
  if (side1_.outstanding || side2_.outstanding) return;
  // Normal play needs a new picture from both sides. After a step of one source or a seek one is
  // enough, and the other side keeps the picture it shows.
  if (repositioned_ ? !side1_.ready && !side2_.ready : !side1_.ready || !side2_.ready) return;
  awaiting_ = false;
  // The numbers shown are the pictures' own, whatever the graphs' positions.
  for (Side* side : {&side1_, &side2_}) {
    if (side->ready)
      side->shown = side->number;
    else  // kept on show, as the source has it now
      side->frame.Assign(side->source->LatestPicture());
  }
  const int64_t n1 = side1_.shown, n2 = side2_.shown;
  side1_.ready = side2_.ready = false;
  // The distance between the numbers must stay fixed during play. With 10 and 13 on show
  // pairOffset_ is 3: 11 and 14 go on, 11 and 15 end the stream, because one source has skipped.
  // Repositioning sets a new distance instead.
  if (!repositioned_ && n2 - n1 != pairOffset_) {
    Problem("pictures " + std::to_string(n1) + " and " + std::to_string(n2) + " do not make a pair");
    FinishStream();
    return;
  }
  pairOffset_ = n2 - n1;
  {
    std::lock_guard<std::mutex> hold(stateMutex_);
    state_.shownNumber1 = n1;
    state_.shownNumber2 = n2;
  }
  // One side has not shown a picture yet, so there is nothing to measure.
  if (n1 < 0 || n2 < 0) {
    repositioned_ = false;
    return;
  }
  lastPair_ = n1;
  lastPair2_ = n2;
  lastRowWritten_ = repositioned_;  // a repositioned pair writes no row
  // The next pictures are read while this pair is measured.
  if (!held_) ReleaseBoth();
  std::string refusal;
  if (!ComputeFrameMetrics(&refusal))
    Problem("picture pair " + std::to_string(n1) + ", " + std::to_string(n2) + " not computed: " + refusal);
  repositioned_ = false;
  if (!afterPair_.empty()) {
    // Taken off the list before it runs, because the function may itself change or clear
    // afterPair_.
    auto next = std::move(afterPair_.front());
    afterPair_.pop_front();
    next();
  }
}

void SablemereSession::HandleEnd() {
  const bool end1 = side1_.ended, end2 = side2_.ended;
  if (!end1 && !end2) return;
  // Wait for the other source's picture or end: every picture delivered
  // before an end is paired first.
  if (side1_.outstanding || side2_.outstanding) return;
  // A step of one source or a seek shows what did arrive.
  if (repositioned_ && (side1_.ready || side2_.ready)) CompletePair();
  // In normal play both sources must end together. One end without the other, or a picture left
  // without a partner, means different lengths.
  if (!repositioned_ && (end1 != end2 || side1_.ready || side2_.ready)) {
    // Pictures count from 0, so a last pair of 99 means 100 pictures.
    const int64_t pairs = lastPair_ + 1;
    Problem(std::string(end1 ? "the first" : "the second") + " source ended after " + std::to_string(pairs) +
            " pictures, the other has more");
  }
  FinishStream();
}

// Holds the session and forgets the pending work each time it is called, but finished_ lets the
// warnings be appended to the results file only once a run.
void SablemereSession::FinishStream() {
  held_ = true;
  awaiting_ = false;
  repositioned_ = false;
  afterPair_.clear();
  // Published with the rest of the state once the command is done: a
  // reader that sees the end sees the problems that came with it.
  endOfStream_ = true;
  if (finished_) return;
  finished_ = true;
  if (!csvPath_.empty()) {
    // Only what went wrong since this file started is the file's.
    std::string warnings;
    // min keeps the start within the list. With csvProblemsFrom_ 2 and three problems only
    // problems_[2] is written.
    for (size_t k = std::min(csvProblemsFrom_, problems_.size()); k < problems_.size(); ++k)
      warnings += "Warning: " + problems_[k] + "\n";
    // Rows without a metric end without a line end: the warnings start a line.
    if (!warnings.empty() && !csvLinesEnd_) warnings.insert(0, "\n");
    if (!warnings.empty() && !AppendResultsFile(csvPath_, warnings)) {
      Problem("the results file " + csvPath_ + " could not be written");
      DoStopDumping();
    }
  }
}

// Checks that the two frames match, turns UYVY into planes, starts the result picture, runs the
// selected metrics, shows and records their values, then publishes the picture. False comes only
// from the checks, before a metric has run or a row is written, with the reason in *refusal.
bool SablemereSession::ComputeFrameMetrics(std::string* refusal) {
  if (!side1_.source || !side2_.source) {
    *refusal = "a source is missing";
    return false;
  }
  const int w = side1_.frame.Width(), h = side1_.frame.Height(), format = side1_.frame.Format();
  if (side1_.source->Width() != side2_.source->Width() || side1_.source->Height() != side2_.source->Height()) {
    *refusal = "the sources differ in size";
    return false;
  }
  if (w <= 0 || h <= 0 || side2_.frame.Width() != w || side2_.frame.Height() != h ||
      side2_.frame.Format() != format) {
    *refusal = "the pictures differ in size or format";
    return false;
  }
  if (format != CVideoFrame::kYv12 && format != CVideoFrame::kUyvy) {
    *refusal = "the picture format is neither YV12 nor UYVY";
    return false;
  }
  const int64_t pixels = int64_t{w} * h;
  uint8_t* first = nullptr;
  uint8_t* second = nullptr;
  // The pointers outlive the callbacks, so neither frame may be assigned again before this method
  // is done with them.
  side1_.frame.WithMutable([&](uint8_t* bytes, int64_t, int, int, int) { return first = bytes; });
  side2_.frame.WithMutable([&](uint8_t* bytes, int64_t, int, int, int) { return second = bytes; });
  if (format == CVideoFrame::kUyvy) {
    // Planar 4:2:2 for the plug-ins: Y, then U, then V.
    for (auto [packed, planar] : {std::pair{first, &planar1_}, std::pair{second, &planar2_}}) {
      // Y takes one byte a pixel, U and V half a byte each, plus 2 spare bytes. A 4 x 2 picture
      // has 8 pixels: Y at 0 to 7, U at 8 to 11, V at 12 to 15, 18 bytes in all.
      planar->resize(static_cast<size_t>(2 * pixels + 2));
      uint8_t* y = planar->data();
      uint8_t* u = y + pixels;
      uint8_t* v = u + pixels / 2;
      // Four packed bytes U, Y, V, Y hold two neighbouring pixels that share one U and one V,
      // hence half as many rounds as pixels.
      for (int64_t k = 0; k < pixels / 2; ++k) {
        u[k] = packed[4 * k];
        y[2 * k] = packed[4 * k + 1];
        v[k] = packed[4 * k + 2];
        y[2 * k + 1] = packed[4 * k + 3];
      }
    }
  }
  // The order is turned round on purpose of the call below: a is the second source, which the
  // results header names as the original, and b the first.
  uint8_t* a = format == CVideoFrame::kUyvy ? planar2_.data() : second;
  uint8_t* b = format == CVideoFrame::kUyvy ? planar1_.data() : first;
  const bool drawing = StartResult();
  // While stopped, the metrics keep their values; the pair is still drawn and the values shown
  // again.
  if (!stopped_ && computeEnabled_) {
    for (int slot : selected_) {
      IQualityMetric* metric = plugins_->Slots()[static_cast<size_t>(slot)].metric;
      if (!metric) continue;
      // Each plug-in gets its own copy: one may change what it was given.
      MetricRegion region = region_;
      PlaneLayout layout = layout_;
      metric->Compute(&region, a, b, &layout, 0, computeCounter_);
    }
    // noCount_ lets one pass be measured without advancing the counter, and is cleared below
    // whether or not anything was computed.
    if (!noCount_) ++computeCounter_;
  }
  noCount_ = false;
  ShowMetricValues();
  if (!csvPath_.empty() && !noRow_) WriteRow();
  if (drawing) PublishResult();
  {
    // Counted once its result picture is out: a reader that sees the new
    // count must not copy the previous pair's picture.
    std::lock_guard<std::mutex> hold(stateMutex_);
    ++state_.pairsComputed;
  }
  return true;
}

// Gives one entry for each selected metric, in the order of selected_. A slot without a loaded
// plug-in gives an empty entry instead of being left out, so the columns keep their places.
std::vector<std::optional<MetricValues>> SablemereSession::CurrentValues() const {
  std::vector<std::optional<MetricValues>> values;
  for (int slot : selected_) {
    IQualityMetric* metric = plugins_->Slots()[static_cast<size_t>(slot)].metric;
    if (!metric) {
      values.emplace_back();
      continue;
    }
    MetricValues v(8, 0.0f);
    // Current plane values go to 0 to 2 and the averages to 4 to 6; the combined values fill 3 and
    // 7.
    metric->GetValues(&v[0], &v[1], &v[2], &v[4], &v[5], &v[6]);
    metric->GetYuvValues(&v[3], &v[7]);
    // Plug-ins report the planes in buffer order; a YV12 picture holds V
    // before U, and each column shows the plane its title names.
    if (side1_.frame.Format() == CVideoFrame::kYv12) {
      std::swap(v[1], v[2]);
      std::swap(v[5], v[6]);
    }
    values.emplace_back(std::move(v));
  }
  return values;
}

// Each text stays "n/a" when a source is missing, no metric is selected or its plug-in did not
// load. The plug-ins are asked before the lock is taken, so readers of the state do not wait for
// them.
void SablemereSession::ShowMetricValues() {
  std::array<std::string, 8> texts;
  texts.fill("n/a");
  if (side1_.source && side2_.source && selectedShown_ < static_cast<int>(selected_.size())) {
    const auto values = CurrentValues();
    if (values[static_cast<size_t>(selectedShown_)])
      for (size_t k = 0; k < 8; ++k) texts[k] = FormatMetricValue((*values[static_cast<size_t>(selectedShown_)])[k]);
  }
  std::lock_guard<std::mutex> hold(stateMutex_);
  state_.values = texts;
}

void SablemereSession::WriteRow() {
  // Keeps a pair from being written twice when it is measured again.
  if (lastRowWritten_) return;
  if (!AppendResultsFile(csvPath_, ResultsRow(lastPair_, lastPair2_, CurrentValues(), separator_))) {
    Problem("the results file " + csvPath_ + " could not be written");
    Say("Can't save file!");
    // Forgetting the path ends the recording, so the same failure is not reported again for each
    // following pair.
    DoStopDumping();
    return;
  }
  lastRowWritten_ = true;
}

// ---- results file

void SablemereSession::StartCsvDump(const std::string& path) {
  Post([this, path] {
    if (!side1_.source || !side2_.source) return;
    // Noted before the step below, so that a problem the step causes is still listed in this file.
    csvProblemsFrom_ = problems_.size();
    if (stopped_) DoStepBoth();
    std::vector<std::string> names;
    for (int slot : selected_) names.push_back(plugins_->Slots()[static_cast<size_t>(slot)].name);
    // Without metrics the header and rows end without a line end; FinishStream needs to know this
    // before it adds warnings.
    csvLinesEnd_ = !names.empty();
    const std::string header = ResultsHeader(headerName1_, headerName2_, side1_.source->Width(),
                                             side1_.source->Height(), names, separator_);
    if (!CreateResultsFile(path, header)) {
      Problem("the results file " + path + " could not be created");
      Say("Can't save file!");
      DoStopDumping();
      return;
    }
    // Set only after the header is on disk, because a non-empty path is what makes
    // ComputeFrameMetrics and FinishStream write.
    csvPath_ = path;
    const bool pending = side1_.outstanding || side2_.outstanding;
    // A pair already complete on show becomes the first row at once; lastRowWritten_ is cleared
    // because WriteRow would otherwise skip it.
    if (lastPair_ >= 0 && !pending) {
      lastRowWritten_ = false;
      WriteRow();
    } else {
      // The pair on its way is the first row.
      noRow_ = false;
    }
  });
}

void SablemereSession::StopDumping() {
  Post([this] { DoStopDumping(); });
}

// There is no open file to close, since each row opens and closes it; an empty path is all that
// stops further writing.
void SablemereSession::DoStopDumping() { csvPath_.clear(); }
