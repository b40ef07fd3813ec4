#include "mpeg4dec/engine/decoding_driver.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "mpeg4dec/engine/engine_trace.h"
#include "mpeg4dec/engine/sprite/static_sprite_step.h"
#include "mpeg4dec/engine/unit_start_scan.h"

namespace mpeg4dec {

namespace {

constexpr int kI = 0, kP = 1, kB = 2, kS = 3;

// "DivX", a version, "b" or "Build", a build number and a final 'p': the
// user data of an encoder in DivX's or XviD's packed mode.
bool MarksPackedBitstream(std::string_view text) {
  auto word = [&](std::string_view w) { return text.starts_with(w) ? (text.remove_prefix(w.size()), true) : false; };
  auto number = [&] {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    text.remove_prefix(digits);
    return digits > 0;
  };
  return word("DivX") && number() && (word("Build") || word("b")) && number() && text.starts_with('p');
}

// Counters of the drop rule are brought down by this much when they near
// the top of their range; their ratio is what matters.
constexpr int64_t kDropCounterLimit = 0x6FFFFFFF;
constexpr int64_t kDropCounterReduction = 0x6FFF0000;

}  // namespace

Mpeg4DecoderCore::Mpeg4DecoderCore() : Mpeg4DecoderCore(DetectCpuInfo()) {}

Mpeg4DecoderCore::Mpeg4DecoderCore(const CpuInfo& processor) : cpu(processor), output(dsp, cpu) {
  SetUpDspTable(dsp, cpu, options.idctPrecision);
  ClearInput();
  decoder_ = &vopDecoder;
}

void Mpeg4DecoderCore::SetIdctPrecision(uint32_t precision) {
  options.idctPrecision = precision;
  SelectIdctGroup(dsp, cpu, precision);
}

OutputSettings Mpeg4DecoderCore::CurrentOutputSettings() const {
  OutputSettings s;
  s.onScreenDisplay = options.onScreenDisplay;
  s.postProcessing = options.postProcessing;
  s.deblockingStrength = options.deblockingStrength;
  s.deinterlaceMode = options.deinterlaceMode;
  s.interlacedLayer = headers.layer.interlaced != 0;
  s.brightnessOffset = options.brightnessOffset;
  s.contrastFactor = options.contrastFactor;
  s.skippedCount = static_cast<uint32_t>(picturesNotDecoded + droppedBTotal_);
  return s;
}

void Mpeg4DecoderCore::ClearInput() {
  EngineTrace("ClearInput received");
  skipToI_ = recovering_ = true;
  bufferBase_ += buffer_.size();
  buffer_.clear();
  unitStart_ = -1;
  nextStart_ = -1;
  scanFrom_ = 0;
  times_.clear();
  primed_ = referencesKept_ = false;
  referenceTimeValid_ = false;
  lastVopOffset_.reset();
  packedWaits_ = false;
  vopsInSample_ = 0;
  waitingForI_ = false;
  volSeen = false;
  headers.streamMode = kStreamModeNone;
  headers.shortVideoHeader = 0;
  headers.reader.Clear();
  headers.userDataLength = 0;
  headers.fieldBVops.ForgetReferences();
  reorder.Reset();
  output.ResetTiming();
}

void Mpeg4DecoderCore::RecordSample(size_t size, const SampleTimeInfo& time, bool atStartCode) {
  const uint64_t begin = streamBytes_;
  const uint64_t end = begin + size;
  streamBytes_ = end;
  // Bytes of a sample without a time belong to the sample before. A sample
  // with a time is one of its own even at the time of the one before (a
  // sample lasting 0 s): its pictures are not a packed pair's.
  if (!time.valid) {
    if (times_.empty()) return;
    times_.back().end = end;
    times_.back().lastBegin = begin;
    times_.back().lastAtStartCode = atStartCode;
  } else if (times_.size() >= kMaxTimeEntries) {
    times_.back() = TimeEntry{begin, begin, end, time, atStartCode, atStartCode};
  } else {
    times_.push_back(TimeEntry{begin, begin, end, time, atStartCode, atStartCode});
  }
}

const Mpeg4DecoderCore::TimeEntry* Mpeg4DecoderCore::TimeAt(uint64_t offset) const {
  for (const TimeEntry& e : times_)
    if (e.end > offset) return &e;
  return nullptr;
}

void Mpeg4DecoderCore::DropFront(uint64_t upTo) {
  if (upTo <= bufferBase_) return;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(upTo - bufferBase_, buffer_.size()));
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(n));
  bufferBase_ += n;
  if (unitStart_ >= 0) unitStart_ -= static_cast<int64_t>(n);
  if (nextStart_ >= 0) nextStart_ -= static_cast<int64_t>(n);
  scanFrom_ = scanFrom_ > n ? scanFrom_ - n : 0;
  while (!times_.empty() && times_.front().end <= bufferBase_ && times_.size() > 1) times_.pop_front();
}

void Mpeg4DecoderCore::Compact() {
  const size_t front = unitStart_ >= 0 ? static_cast<size_t>(unitStart_) : (buffer_.size() > 3 ? buffer_.size() - 3 : 0);
  // Only once half the buffer is spent: moving the rest costs no more than
  // the bytes that came in.
  if (front > 0 && front >= buffer_.size() / 2) DropFront(bufferBase_ + front);
}

int64_t Mpeg4DecoderCore::FindStartCode(size_t from) {
  const size_t size = buffer_.size();
  const int64_t at = FindUnitStart(buffer_.data(), size, from, headers.streamMode != kStreamModeMpeg4);
  if (at < 0) {
    scanFrom_ = std::max(from, size > 3 ? size - 3 : size_t{0});
    return -1;
  }
  const bool mpeg4 = buffer_[static_cast<size_t>(at) + 2] == 1;
  headers.streamMode = mpeg4 ? kStreamModeMpeg4 : kStreamModeShortHeader;
  headers.shortVideoHeader = mpeg4 ? 0 : 1;
  return at;
}

bool Mpeg4DecoderCore::DeliverOne(DecodeResult& result, bool queuedOnly) {
  FrameStore* store = queuedOnly ? reorder.PopQueued() : reorder.Pop();
  if (!store) return false;
  if (output.OutputPicture(*store, CurrentOutputSettings()) == OutputResult::Refused) {
    ++result.skipped;
    ++picturesNotOutput;
  }
  // A picture of a sample with a negative time is decoded but not exported.
  if (!store->picture.negativeTime) ExportPicture(*store);
  if (output_) output_->Deliver(*store);
  result.time = store->picture.time;
  result.notShown = store->picture.negativeTime ? 1 : 0;
  return true;
}

void Mpeg4DecoderCore::ExportPicture(FrameStore& store) {
  exportedInfo = store.picture.info;
  const bool records = exportedInfo.macroblocks && !store.macroblockInfo.empty();
  // The store's own array: no copy until the store is written (DetachExportedRecords).
  exportedInfo.macroblocks = records ? store.macroblockInfo.data() : nullptr;
  recordsShared_ = records ? &store : nullptr;
}

void Mpeg4DecoderCore::KeepExportedRecords() {
  if (recordsShared_) DetachExportedRecords(*recordsShared_);
}

void Mpeg4DecoderCore::DetachExportedRecords(FrameStore& target) {
  if (recordsShared_ != &target) return;
  recordsShared_ = nullptr;
  // The array handed out goes to the exported side whole; the store gets
  // the same records in the spare array (an undecodable picture leaves some
  // of them as they were, as before).
  exportedMacroblocks.swap(target.macroblockInfo);
  target.macroblockInfo.assign(exportedMacroblocks.begin(), exportedMacroblocks.end());
}

bool Mpeg4DecoderCore::EnsureStores(DecodeResult& result, bool& delivered, bool keepReferences) {
  delivered = false;
  const StoreGeometry& g = stores.Geometry();
  if (stores.Allocated() && g.width == headers.width && g.height == headers.height) return true;
  const bool keepHeld = keepReferences && headers.layer.workingShape != 0 && headers.vop.vop_coding_type == kB &&
                        primed_ && reorder.Holding();
  if (keepHeld) {
    if (reorder.Count() > 0) {
      delivered = DeliverOne(result, true);
      if (delivered) return false;
    }
    // The held reference is shown after the B-VOP, at the larger size.
    if (stores.Grow(headers.width, headers.height)) {
      headers.statusFlags |= DECODER_STATUS_FORMAT;
      output.Free();
      KeepExportedRecords();
      const StoreGeometry& n = stores.Geometry();
      output.AdoptPictureSize(n.width, n.height);
      output.Allocate(n);
      return true;
    }
  }
  // The pictures of the old size are shown before their stores go.
  if (reorder.Pending() > 0) {
    delivered = DeliverOne(result);
    if (delivered) return false;
    reorder.Reset();
  }
  output.Free();
  KeepExportedRecords();
  primed_ = false;
  referencesKept_ = keepReferences && headers.layer.workingShape != 0 && stores.Grow(headers.width, headers.height);
  if (!referencesKept_ && !stores.Allocate(headers.width, headers.height)) return false;
  // Pictures of the new size follow: the push says so, whichever header
  // gave the size.
  headers.statusFlags |= DECODER_STATUS_FORMAT;
  const StoreGeometry& n = stores.Geometry();
  output.AdoptPictureSize(n.width, n.height);
  output.Allocate(n);
  return true;
}

Mpeg4DecoderCore::UnitOutcome Mpeg4DecoderCore::ProcessUnit(size_t begin, size_t end, bool last,
                                                             DecodeResult& result) {
  HeaderParser& h = headers;
  const bool isShort = buffer_[begin + 2] != 1;
  CoreBitReader& reader = h.reader;
  if (isShort) {
    reader.Bind(buffer_.data() + begin, end - begin);
    reader.SkipBits(22);
  } else {
    reader.Bind(buffer_.data() + begin + 3, end - begin - 3);
  }
  h.vopError = 0;
  const uint32_t code = isShort ? 0x20 : buffer_[begin + 3];

  if (isShort || code == 0xB6) {
    if (!isShort && !volSeen) {
      ++result.skipped;
      return UnitOutcome::Next;
    }
    return ProcessPicture(begin, end, last, result);
  }
  if (code == 0xB2) {
    h.ParseUserData();
    const std::string_view text(reinterpret_cast<const char*>(buffer_.data()) + begin + 4, end - begin - 4);
    if (MarksPackedBitstream(text)) packedBitstream_ = true;
  } else if (code == 0xB0) {
    h.ParseVisualObjectSequence();
    // FFmpeg drops a kept VOP when a sample starts with this header: what
    // follows is decoded as it comes.
    packedWaits_ = false;
  } else if (code <= 0x1F) {
    h.ParseVideoObject();
  } else if (code <= 0x2F) {
    if (!h.decodeVOLHead()) {
      EngineTrace("DecodeData Error in VOL Head !");
      return UnitOutcome::Next;
    }
    // A layer header in a sample holding no VOP is a container's copy of
    // its configuration (Dunmarrow sends one before each sync sample): the
    // field period of the layer goes on.
    if (SampleHoldsVop(begin)) h.fieldBVops.OnLayer(h.layer.interlaced != 0);
    else h.fieldBVops.OnRepeatedLayer(h.layer.interlaced != 0);
    volSeen = true;
    skipToI_ = recovering_ = false;
    bool delivered = false;
    EnsureStores(result, delivered);
    if (delivered) return UnitOutcome::Retry;
  } else if (!volSeen) {
    // anything else before the first layer is ignored
  } else if (code == 0xB3) {
    h.ParseGroupOfVop();
    if (h.vopError) EngineTrace("Error: can't decode GOV");
  }
  return UnitOutcome::Next;
}

Mpeg4DecoderCore::UnitOutcome Mpeg4DecoderCore::ProcessPicture(size_t begin, size_t end, bool last,
                                                                DecodeResult& result) {
  HeaderParser& h = headers;
  const bool isShort = buffer_[begin + 2] != 1;
  bool skippedByRule = false;
  if (!isShort) {
    const VopState vopBefore = h.vop;
    const SPL_MPEG4::FieldBVops fieldBVopsBefore = h.fieldBVops;
    const int coded = h.decodeVOPHead();
    if (coded == 0 && h.vopError) {
      EngineTrace("Error in DecodeData: Bad coded VOP Head skip to I frame");
      skipToI_ = recovering_ = true;
      lastRefGmc_ = false;
      ++result.skipped;
      return UnitOutcome::Next;
    }
    if (coded == 0) EngineTrace("DecodeData Not coded VOP");
    // Packed B-frames (XviD, DivX) leave a not-coded VOP with the time of
    // the reference before it in the sample after a packed pair: it stands
    // for the B-VOP that came early and shows nothing new. A not-coded VOP
    // with nothing before it to repeat shows nothing either.
    const uint64_t vopOffset = bufferBase_ + begin;
    if (lastVopOffset_ != vopOffset) {
      packedWaits_ = WaitsForNextSample(begin);
      vopsInSample_ = !lastVopOffset_ || SampleBegin(vopOffset).offset > *lastVopOffset_ ? 1 : vopsInSample_ + 1;
    }
    const std::optional<uint64_t> previousVop = std::exchange(lastVopOffset_, vopOffset);
    if (coded == 0 && h.vop.vop_coding_type != kB &&
        (!referenceTimeValid_ || h.vop.vopTime100ns == lastRefTime_)) {
      // Its sample holds the place where the reference it repeats is shown:
      // the reference takes its time. Without this, after a seek the
      // reference keeps the time of the sample its header came in (before
      // the target, so never shown) or, packed with a B-VOP that cannot be
      // decoded, the time of that B-VOP. Cut from a stream at VOP starts,
      // it comes in the sample of the VOP before it, whose time is not the
      // reference's: then it holds no place, and the reference keeps the
      // time of its own sample.
      const TimeEntry* t = TimeAt(vopOffset + h.reader.BytePosition());
      const bool holdsPlace = t && (!previousVop || t->begin > *previousVop ||
                                    (t->lastBegin > *previousVop && t->lastBegin <= vopOffset));
      if (referenceTimeValid_ && holdsPlace) {
        PictureTimeRecord time{};
        SplitTime(t->time.start, time.startLow, time.startHigh);
        SplitTime(t->time.stop, time.stopLow, time.stopHigh);
        time.valid = 1;
        reorder.RetimeReference(h.vop.vopTime100ns, time, t->time.negative != 0);
      }
      return UnitOutcome::Next;
    }
    h.unsupported = UnsupportedTool::None;
    h.unsupportedTools = 0;
    // A VOP of a shape layer whose window reaches past the picture makes
    // the picture larger: the pictures of the old size leave first, the
    // header is read again (from the state before it) once they are out,
    // and the references move into the larger stores.
    if (coded != 0 && h.layer.workingShape != 0) {
      h.CoverVopWindow();
      bool delivered = false;
      if (!EnsureStores(result, delivered, true) && delivered) {
        h.vop = vopBefore;
        h.fieldBVops = fieldBVopsBefore;
        return UnitOutcome::Retry;
      }
    }
  } else {
    if (!h.video_plane_with_short_header()) {
      volSeen = false;
      ++result.skipped;
      return UnitOutcome::Next;
    }
    // A layer header in a sample holding no VOP is a container's copy of
    // its configuration (Dunmarrow sends one before each sync sample): the
    // field period of the layer goes on.
    if (SampleHoldsVop(begin)) h.fieldBVops.OnLayer(h.layer.interlaced != 0);
    else h.fieldBVops.OnRepeatedLayer(h.layer.interlaced != 0);
    volSeen = true;
    skipToI_ = recovering_ = false;
    // A picture of a new size: the pictures of the old one leave first, and
    // the header is read again once they are out.
    bool delivered = false;
    if (!EnsureStores(result, delivered) && delivered) return UnitOutcome::Retry;
  }
  const int type = h.vop.vop_coding_type;
  const bool isB = type == kB;

  DecodedPicture picture;
  picture.codingType = type;
  picture.streamOffset = bufferBase_ + begin;
  picture.vopTime100ns = h.vop.vopTime100ns;
  picture.vopCoded = h.vop.vop_coded;
  picture.vopTimeIncrement = h.vop.vop_time_increment;
  if (const TimeEntry* t = TimeAt(bufferBase_ + begin + h.reader.BytePosition())) {
    SplitTime(t->time.start, picture.time.startLow, picture.time.startHigh);
    SplitTime(t->time.stop, picture.time.stopLow, picture.time.stopHigh);
    picture.time.valid = 1;
    picture.negativeTime = t->time.negative;
    picture.prerollSample = t->time.preroll;
    picture.sampleOffset = t->begin;
  }

  // Keep the stores of pictures still waiting for display from being
  // decoded into.
  if (!waitingForI_) stores.RotateTargets(isB, reorder.References(), primed_);
  if (isB && !primed_) {
    EngineTrace("Dump frame before, instead of B. Rest in buffer %d. Next SC 0x%x",
                static_cast<int>(buffer_.size() - end), end + 3 < buffer_.size() ? buffer_[end + 3] : 0xB7);
    return DeliverOne(result) ? UnitOutcome::Delivered : UnitOutcome::Next;
  }
  // A B-VOP FFmpeg shows nothing for is no picture here either, so that
  // pictures and their numbers are FFmpeg's.
  if (isB && !h.vop.shownByFieldTimes) {
    ++result.skipped;
    return UnitOutcome::Next;
  }
  // The drop rule: products in 64 bits, the counters stay below 2^31.
  if (isB && int64_t{options.bDropRate} * allVops_ > droppedB_ * 1000) {
    ++result.droppedB;
    ++droppedB_;
    ++droppedBTotal_;
    ++allVops_;
    if (droppedB_ >= kDropCounterLimit) {
      droppedB_ = std::max<int64_t>(droppedB_ - kDropCounterReduction, 0);
      allVops_ = std::max<int64_t>(allVops_ - kDropCounterReduction, 0);
    }
    return UnitOutcome::Next;
  }
  if (++allVops_ >= kDropCounterLimit) {
    droppedB_ = std::max<int64_t>(droppedB_ - kDropCounterReduction, 0);
    allVops_ = std::max<int64_t>(allVops_ - kDropCounterReduction, 0);
  }
  // Reference times for direct mode.
  if (!isB) {
    previousRefTime_ = lastRefTime_;
    lastRefTime_ = h.vop.vopTime100ns;
    referenceTimeValid_ = true;
    bSinceRef_ = 0;
  } else {
    ++bSinceRef_;
  }
  if (!waitingForI_ && !(recovering_ && errorPending_) && !isB) stores.AdvanceReferences();
  if (type == kI && h.gov.seen) h.gov.brokenLinkFlag = 0;

  // Stores of the layer's size; without them (memory failed) the picture
  // cannot be decoded.
  bool storesDelivered = false;
  if (!EnsureStores(result, storesDelivered, true)) {
    if (storesDelivered) reorder.Reset();
    ++result.skipped;
    ++picturesNotOutput;
    return storesDelivered ? UnitOutcome::Delivered : UnitOutcome::Next;
  }
  FrameStore& target = *stores.Slot(isB ? StoreRole::BTarget : StoreRole::CurrentReference);

  bool error = false;
  if ((recovering_ && isB) || (type != kI && skipToI_)) {
    error = skippedByRule = true;
  } else if ((options.skipMode == 1 && isB) || (options.skipMode == 2 && type != kI) ||
             h.unsupported != UnsupportedTool::None) {
    if (h.unsupported != UnsupportedTool::None) {
      ++picturesUnsupported;
      toolsRefused |= h.unsupportedTools;
    }
    error = skippedByRule = true;
    if (!isB) waitingForI_ = true;
  } else {
    picture.info.picture_coding_type = type <= kS ? type : 0;
    picture.info.mb_width = static_cast<uint32_t>((h.width + 15) / 16);
    picture.info.mb_height = static_cast<uint32_t>((h.height + 15) / 16);
    picture.info.vos_seen = h.vosSeen;
    picture.info.profile_and_level_indication = h.profile_and_level_indication;
    picture.info.vol = h.volSummary;
    picture.info.gov_seen = h.gov.seen;
    picture.info.gov_time_code = h.gov.time_code;
    picture.info.closed_gov = h.gov.closed_gov;
    picture.info.broken_link = h.gov.broken_link;
    picture.info.vop = h.vopSummary;
    picture.info.short_header = h.shortHeaderSummary;
    picture.frameNumber = frameNumber_++;
    DetachExportedRecords(target);
    target.picture = picture;
    target.next = nullptr;
    // S-VOPs of a static-sprite layer warp the sprite first.
    if (type == kS && h.layer.spriteMode != SpriteMode::Gmc) DecodeStaticSpriteStep(h, nullptr, target);
    if (decoder_ && !decoder_->DecodePicture(h, h.reader, target)) error = true;
    picture = target.picture;
    if (h.vopError) error = true;
    const bool referenceMissing = type != kI && !primed_ && reorder.Pending() == 0 && !referencesKept_;
    if (referenceMissing) error = true;
    else if (!error) errorPending_ = skipToI_ = recovering_ = false;
    if (type == kI) waitingForI_ = false;
  }

  if (error) {
    EngineTrace("Can't decode frame");
    const bool anyway = options.errorMode != 0 && !waitingForI_;
    if (!isB) {
      EngineTrace("Can't decode I or P frame, skip frames to I. FrameNum %d", frameNumber_);
      errorPending_ = true;
      referencesKept_ = false;
      skipToI_ = !anyway;
    } else {
      EngineTrace("Can't decode B frame, skip it. FrameNum %d", frameNumber_);
      lastWasB_ = false;
    }
    recovering_ = !anyway;
    ++result.skipped;
    if (options.errorMode == 0 || skippedByRule) {
      ++picturesNotDecoded;
      return UnitOutcome::Next;
    }
    picture.damaged = true;
  } else {
    lastWasB_ = isB;
  }

  target.picture = picture;
  target.next = nullptr;
  if (!isB) PadFrameStore(target);
  // After the stores grew under the references, the first reference waits
  // for the B pictures that come before it.
  const bool followsShownReference = referencesKept_ && !isB;
  if (!isB) referencesKept_ = false;
  const int32_t queued = followsShownReference ? reorder.Hold(&target) : reorder.Push(&target);
  if (queued == kEnginePointerError) {
    // No room in the queue: the picture is lost for display.
    ++result.skipped;
    ++picturesNotOutput;
    return UnitOutcome::Next;
  }
  if (queued != 0) return UnitOutcome::Next;  // a B picture with nothing to show it before
  if (!primed_ && !last) {
    primed_ = true;
    return UnitOutcome::Next;
  }
  if (reorder.Ready() > 0 || last) return DeliverOne(result) ? UnitOutcome::Delivered : UnitOutcome::Next;
  return UnitOutcome::Next;
}

bool Mpeg4DecoderCore::WaitsForNextSample(size_t begin) const {
  if (!packedBitstream_ || !lastVopOffset_ || begin + 4 >= buffer_.size() || buffer_[begin + 2] != 1 ||
      buffer_[begin + 3] != 0xB6)
    return false;
  const int type = buffer_[begin + 4] >> 6;
  if (type != kI && type != kB) return false;
  const uint64_t offset = bufferBase_ + begin;
  if (*lastVopOffset_ == offset) return packedWaits_;  // the same VOP read again
  const SampleStart sample = SampleBegin(offset);
  if (sample.offset > *lastVopOffset_) return packedWaits_;  // the first VOP of its sample
  // Packed: the second VOP of a sample that begins at a start code (a
  // container's chunk; a piece of a stream cut anywhere is none).
  return vopsInSample_ == 1 && sample.atStartCode;
}

bool Mpeg4DecoderCore::SampleHoldsVop(size_t begin) const {
  const TimeEntry* t = TimeAt(bufferBase_ + begin);
  if (!t) return true;
  const size_t end = static_cast<size_t>(std::min<uint64_t>(t->end - bufferBase_, buffer_.size()));
  static constexpr uint8_t kVopStart[4] = {0x00, 0x00, 0x01, 0xB6};
  return std::search(buffer_.begin() + static_cast<ptrdiff_t>(begin), buffer_.begin() + static_cast<ptrdiff_t>(end),
                     std::begin(kVopStart), std::end(kVopStart)) != buffer_.begin() + static_cast<ptrdiff_t>(end);
}

Mpeg4DecoderCore::SampleStart Mpeg4DecoderCore::SampleBegin(uint64_t offset) const {
  const TimeEntry* t = TimeAt(offset);
  if (!t) return {offset, false};
  if (t->lastBegin <= offset) return {t->lastBegin, t->lastAtStartCode};
  return {t->begin, t->beginAtStartCode};
}

void Mpeg4DecoderCore::LeaveWaitingVop(size_t begin) {
  EngineTrace("DecodeData VOP left waiting for a sample at the end");
  const TimeEntry* t = TimeAt(bufferBase_ + begin);
  if (!referenceTimeValid_ || !t) return;
  PictureTimeRecord time{};
  SplitTime(t->time.start, time.startLow, time.startHigh);
  SplitTime(t->time.stop, time.stopLow, time.stopHigh);
  time.valid = 1;
  reorder.RetimeReference(lastRefTime_, time, t->time.negative != 0);
}

int32_t Mpeg4DecoderCore::DecodeData(const uint8_t* data, int32_t size, const SampleTimeInfo& time,
                                     int32_t& pending, DecodeResult& result) {
  result = DecodeResult{};
  headers.statusFlags = 0;
  const bool flush = data == nullptr && size == 0;
  if (size < 0) size = 0;
  const bool newData = data != nullptr && size > 0;
  pending = 0;

  if (newData) {
    const size_t usize = static_cast<size_t>(size);
    const size_t unconsumed = unitStart_ >= 0 ? buffer_.size() - static_cast<size_t>(unitStart_) : 0;
    if (unitStart_ >= 0 && unconsumed > kMaxBufferedBytes) {
      // A unit that never ends: forget it and search the new sample afresh.
      // Only what is already buffered counts: a large sample alone must not
      // cost the unit before it.
      DropFront(bufferBase_ + buffer_.size());
      unitStart_ = nextStart_ = -1;
      scanFrom_ = 0;
    }
    RecordSample(usize, time, usize >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1);
    // Room for the next sample as well: a buffer that only just holds what
    // it has would move to fresh memory (page faults and a full copy) at
    // nearly every push, since what a push leaves over varies.
    const size_t needed = buffer_.size() + usize;
    if (needed > buffer_.capacity()) buffer_.reserve(needed + std::min(needed, kInputHeadroom));
    // Grown, then copied: an insert would copy byte by byte through the allocator.
    const size_t at = buffer_.size();
    buffer_.resize(needed);
    std::memcpy(buffer_.data() + at, data, usize);
    result.acceptedBytes = size;
  }

  bool delivered = false;
  while (!delivered) {
    if (unitStart_ < 0) {
      const int64_t first = FindStartCode(scanFrom_);
      if (first < 0) {
        if (newData) EngineTrace("Whole sample skipped !!!");
        // Keep only the bytes a start code split across samples may begin in.
        if (buffer_.size() > 3) DropFront(bufferBase_ + buffer_.size() - 3);
        if (flush) {
          DropFront(bufferBase_ + buffer_.size());
          delivered = DeliverOne(result);
        }
        break;
      }
      unitStart_ = first;
      EngineTrace("Init%d MPEG4 decoder. First startcode = 0x%X", 0,
                  buffer_[first + 2] == 1 ? buffer_[first + 3] : 0x20u);
    }
    const size_t begin = static_cast<size_t>(unitStart_);
    const int64_t next = nextStart_ >= 0 ? nextStart_ : FindStartCode(std::max(scanFrom_, begin + 3));
    nextStart_ = -1;
    if (next < 0 && !flush) break;
    const size_t end = next < 0 ? buffer_.size() : static_cast<size_t>(next);
    const bool last = next < 0;
    const bool leftWaiting = last && flush && WaitsForNextSample(begin);
    if (leftWaiting) LeaveWaitingVop(begin);
    const UnitOutcome outcome = leftWaiting ? UnitOutcome::Next : ProcessUnit(begin, end, last, result);
    if (outcome == UnitOutcome::Retry) {
      // The same unit again on the next call. This call delivered a picture
      // of the old size: the new format is announced by the call that takes
      // it, so the caller does not put the old picture into a buffer of the
      // new size.
      headers.statusFlags &= ~DECODER_STATUS_FORMAT;
      nextStart_ = next;
      delivered = true;
      break;
    }
    unitStart_ = next;
    scanFrom_ = next < 0 ? 0 : static_cast<size_t>(next) + 3;
    if (last) DropFront(bufferBase_ + buffer_.size());
    delivered = outcome == UnitOutcome::Delivered;
    if (!delivered && last) {
      delivered = DeliverOne(result);
      break;
    }
  }
  Compact();
  result.flags = static_cast<int32_t>(headers.statusFlags);
  // More than one picture pending when a whole unit waits behind the one
  // delivered: the caller pushes again (without new data) to collect it.
  if (delivered) {
    if (unitStart_ >= 0 && nextStart_ < 0) nextStart_ = FindStartCode(static_cast<size_t>(unitStart_) + 3);
    pending = unitStart_ >= 0 && nextStart_ >= 0 ? 2 : 1;
  }
  else result.noMorePictures = 1;
  if (!delivered && flush && reorder.Pending() == 0) return -1;
  return 0;
}

}  // namespace mpeg4dec
