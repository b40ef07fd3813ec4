#include "mp4demux/mp4_parser.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "mp4demux/boxes/mp4_data_atom.h"
#include "mp4demux/boxes/mp4_file_type_atom.h"
#include "mp4demux/mp4_cut_file.h"
#include "mp4demux/mp4_debug_log.h"
#include "mp4demux/mp4_avc_order_count.h"
#include "mp4demux/mp4_field_b_vops.h"
#include "mp4demux/mp4_frame_kind.h"
#include "mp4demux/mp4_frame_list.h"
#include "mp4demux/mp4_h263_entries.h"
#include "mp4demux/mp4_media_types.h"
#include "mp4demux/mp4_reference_time.h"
#include "mp4demux/mp4_sample_record_count.h"
#include "mp4demux/mp4_shown_order.h"
#include "mp4demux/mp4_track_timing.h"
#include "mp4demux/mp4_visual_entries.h"
#include "spl/unshown_leading_b.h"

namespace mp4demux {
namespace {

// Fewer bytes than this after the last box are trailing garbage.
constexpr uint64_t kMinimumBoxBytes = 57;
// MPEG audio frame header bytes looked at for the layer.
constexpr uint32_t kAudioHeaderBytes = 4;
// Samples read whole to tell a packed MPEG-4 Visual stream, and their
// largest size.
constexpr int kPackedLooks = 4;
constexpr uint32_t kPackedSampleBytes = 4 << 20;
// The largest sample that is a not-coded VOP standing for a packed reference.
constexpr uint32_t kPlaceholderBytes = 8;

unsigned long long ULL(uint64_t value) { return value; }

// One formatted line in the debug log.
template <class... Args>
void LogLine(const char* format, Args... args) {
  if (!MP4DebugLog::IsOpen()) return;
  char line[200];
  std::snprintf(line, sizeof line, format, args...);
  MP4DebugLog::Text(line);
  MP4DebugLog::Flush();
}

bool IsIndexedHandler(uint32_t handler) {
  return handler == FourCC("odsm") || handler == FourCC("sdsm") || handler == FourCC("soun") ||
         handler == FourCC("vide");
}

bool HasFrameKinds(uint32_t format) {
  return format == FourCC("avc1") || format == FourCC("h264") || IsMpeg4VisualEntry(format) ||
         IsH263Entry(format);
}

// Whether two samples are presented at one time.
bool SharesPresentationTime(const std::vector<double>& decodeUnits, const std::vector<double>& offsetUnits) {
  std::vector<double> times(decodeUnits.size());
  for (size_t i = 0; i < times.size(); ++i) times[i] = decodeUnits[i] + offsetUnits[i];
  std::sort(times.begin(), times.end());
  return std::adjacent_find(times.begin(), times.end()) != times.end();
}

// Gives each of a track's samples (in decoding order) its place in the
// order shown: the order a decoder shows them in where that was read from
// the pictures, else the order of their times (samples of one time in
// `places` order). A picture whose time runs back before the one shown
// ahead of it (offsets left behind by a sample of no duration) is stamped
// at that one's time: decoders take a picture stamped before the seek
// target for preroll, and it is shown after the target.
void PlaceInShownOrder(const std::vector<size_t>& places, bool shownAsDecoded, MP4SampleRecord* records,
                       size_t count) {
  std::vector<size_t> order(count);
  if (shownAsDecoded) {
    for (size_t i = 0; i < count; ++i) order[places[i]] = i;
  } else {
    for (size_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return std::tie(records[a].presentation, places[a]) < std::tie(records[b].presentation, places[b]);
    });
  }
  int64_t latest = INT64_MIN;
  for (size_t place = 0; place < count; ++place) {
    MP4SampleRecord& r = records[order[place]];
    r.shownPlace = static_cast<int32_t>(place);
    if (r.presentation < latest) {
      r.presentation = latest;
      r.compositionOffset = static_cast<double>(latest) / 10'000'000.0 - r.decodeStart;
    }
    latest = r.presentation;
  }
}

uint32_t MediaTimescale(const CMP4TrackAtom& track) {
  const CMP4MediaAtom* mdia = track.GetMedia();
  const CMP4MediaHeaderAtom* mdhd = mdia ? mdia->GetMediaHeader() : nullptr;
  const uint32_t timescale = mdhd ? mdhd->GetTimescale() : 0;
  return timescale ? timescale : 600;
}

}  // namespace

CMP4Parser::CMP4Parser() = default;
CMP4Parser::~CMP4Parser() = default;

HRESULT CMP4Parser::Parse(IAsyncReader* reader, tagMP4DemuxerParams* params) {
  Reset();
  if (!reader || FAILED(stream_.AttachReader(reader))) return E_FAIL;
  fileSize_ = stream_.GetRemaining();
  try {
    MP4DebugLog::Text("start parsing atoms \n");
    HRESULT last = S_OK;
    while (stream_.GetRemaining() >= kMinimumBoxBytes && SUCCEEDED(last)) last = ReadTopLevelBox();
    if (last == E_FAIL) return RefuseUnreadBox();
    MP4DebugLog::Text("stop parsing atoms \n");
    BuildIndex();
    if (!movie_) return E_FAIL;
    // A movie without any sample to deliver (a fragmented file's, whose
    // samples are in the fragments) is no file to play; a single empty
    // track only goes without a pin.
    if (movie_->GetTracks().empty() || table_.GetSamples().empty()) {
      if (fragments_ == 0) return E_FAIL;
      MP4DebugLog::Text("The samples are in movie fragments, which are not read\n");
      return MP4_E_FRAGMENTED;
    }
    if (fragments_ > 0)
      LogLine("Only the samples of the movie box are read: %u movie fragments after it are not\n", fragments_);
    duration_ = SecondsToUnits(presentationEnd_);
    const HRESULT hr = CreateOutputs(params);
    if (FAILED(hr)) return E_FAIL;
    return outputs_.empty() ? E_NOTIMPL : S_OK;
  } catch (...) {
    MP4DebugLog::Text("Parsing atom EXEPTION!!!! \n");
    return E_FAIL;
  }
}

void CMP4Parser::Reset() {
  stream_.Reset();
  table_.Clear();
  movie_.reset();
  records_.clear();
  outputs_.clear();
  mdatOffset_ = moovOffset_ = fileSize_ = 0;
  boxPastEnd_ = mediaDataPastEnd_ = movieCut_ = fileType_ = false;
  fragments_ = 0;
  presentationEnd_ = 0;
  duration_ = 0;
  frameDuration_ = 20'000'000.0;
}

void CMP4Parser::Rewind() {
  stream_.Rewind();
  table_.ResetCursor();
}

HRESULT CMP4Parser::ReadTopLevelBox() {
  CMP4BaseAtom header;
  if (FAILED(header.Read(stream_))) {
    // A whole header whose box claims more bytes than the file holds is a
    // box that cannot be read; a header cut short ends the file.
    const bool whole = header.GetType() != 0 && header.GetBytesRead() >= 8 &&
                       header.GetEffectiveSize() >= header.GetBytesRead();
    if (!whole) {
      LogLine("Box at %llu is shorter than its own header: parsing ends there\n", ULL(header.GetPosition()));
      return E_OUTOFMEMORY;
    }
    boxPastEnd_ = true;
    mediaDataPastEnd_ = fileType_ && header.GetType() == FourCC("mdat");
    movieCut_ = header.GetType() == FourCC("moov");
    char type[5];
    CMP4BaseAtom::TypeToText(header.GetType(), type);
    LogLine("Box '%s' at %llu claims %llu bytes, the file ends %llu bytes after it\n", type, ULL(header.GetPosition()),
            ULL(header.GetEffectiveSize()), ULL(fileSize_ - header.GetPosition()));
    return E_FAIL;
  }
  const uint32_t type = header.GetType();
  const uint64_t start = stream_.GetBytesRead() - header.GetBytesRead();
  if (type == FourCC("free") || type == FourCC("skip")) {
    CMP4FreeSpaceAtom box(header);
    return FAILED(box.Read(stream_)) ? E_FAIL : S_OK;
  }
  if (type == FourCC("ftyp")) {
    fileType_ = true;
    CMP4FileTypeAtom box(header);
    return FAILED(box.Read(stream_)) ? E_FAIL : S_OK;
  }
  if (type == FourCC("mdat")) {
    mdatOffset_ = start;
    CMP4MediaDataAtom box(header);
    return box.Read(stream_);
  }
  if (type == FourCC("moov")) {
    movie_.reset();
    moovOffset_ = start;
    auto movie = std::make_unique<CMP4MovieAtom>(header);
    MP4WriterContext context;
    context.values[4] = 1;  // parameter sets in start-code form
    movie->SetWriterContext(context);
    const HRESULT hr = movie->Read(stream_);
    movie_ = std::move(movie);
    return FAILED(hr) ? E_FAIL : S_OK;
  }
  if (type == FourCC("moof")) ++fragments_;
  if (type == FourCC("uuid")) {
    CMP4ExtendedAtom box(header);
    return box.Read(stream_);
  }
  CMP4UnknownAtom box(header);
  return FAILED(box.Read(stream_)) ? E_FAIL : S_OK;
}

HRESULT CMP4Parser::RefuseUnreadBox() {
  if (movieCut_) {
    LogLine("The file is cut short: it holds %llu bytes and ends inside its movie box\n", ULL(fileSize_));
    return MP4_E_MOVIE_CUT;
  }
  if (mediaDataPastEnd_ && !movie_) {
    LogLine("The file is cut short: it holds %llu bytes and ends in its media data, before any movie box\n",
            ULL(fileSize_));
    return MP4_E_NO_MOVIE;
  }
  if (!boxPastEnd_ || !movie_) return E_FAIL;
  const uint64_t end = SampleDataEnd(*movie_, fileSize_);
  if (end <= fileSize_) return E_FAIL;
  LogLine("The file is cut short: it holds %llu bytes, its sample tables reach byte %llu\n", ULL(fileSize_),
          ULL(end));
  return MP4_E_FILE_CUT;
}

HRESULT CMP4Parser::BuildIndex() {
  if (!movie_) return E_FAIL;
  table_.SetMovie(movie_.get());
  uint64_t count = 0;
  if (FAILED(CountSampleRecords(*movie_, fileSize_, &count))) return E_FAIL;
  records_.clear();
  records_.reserve(count);  // records are pointed at: the array never grows past this
  double end = 0;
  for (CMP4TrackAtom* track : movie_->GetTracks()) {
    if (FAILED(IndexTrack(*track, count, &end))) return E_FAIL;
  }
  double longest = 0;
  for (const CMP4TrackAtom* track : movie_->GetTracks()) {
    const auto id = static_cast<int32_t>(track->GetTrackID());
    for (auto it = records_.rbegin(); it != records_.rend(); ++it)
      if (it->trackID == id) {
        longest = std::max(longest, it->decodeEnd);
        break;
      }
  }
  table_.SetLongestDuration(longest);
  // The movie lasts until its last sample has been shown, wherever the
  // edits put it: a seek or a stop goes no further.
  presentationEnd_ = end;
  table_.MarkSkippedSamples();
  table_.ResetCursor();
  return S_OK;
}

HRESULT CMP4Parser::IndexTrack(CMP4TrackAtom& track, uint64_t total, double* end) {
  const uint32_t handler = track.GetHandlerType();
  if (!IsIndexedHandler(handler)) return S_OK;
  const MP4SampleDescription* description = track.GetSampleDescription(1);
  if (description && description->format == FourCC("twos")) return S_OK;
  CMP4SampleTableAtom* stbl = track.GetSampleTable();
  if (!stbl || !stbl->GetSampleSizes()) return S_OK;

  const uint32_t timescale = MediaTimescale(track);
  const double reciprocal = 1.0 / timescale;
  const auto trackID = static_cast<int32_t>(track.GetTrackID());
  const uint32_t samples = stbl->GetSampleSizes()->GetSampleCount();

  const CMP4MovieHeaderAtom* mvhd = movie_->GetMovieHeader();
  const MP4TrackTiming timing = ReadTrackTiming(track, mvhd ? mvhd->GetTimescale() : 0, timescale);
  CMP4CompositionTimeToSampleAtom* ctts = stbl->GetCompositionTimeToSample();
  // Timed by whole frames, one offset shared by every sample only delays
  // the whole track, which that timing undoes anyway.
  const bool composed =
      ctts && (timing.followsEdits ? !ctts->GetEntries().empty() : ctts->GetEntries().size() > 1);

  const bool kinds = handler == FourCC("vide") && description && HasFrameKinds(description->format);
  const int32_t nalLengthSize = description ? NalLengthSize(description->nalLengthSizeMinusOne) : 4;

  // The samples in decoding order, with their times in media units.
  const size_t first = records_.size();
  std::vector<double> decodeUnits, offsetUnits, durationUnits;
  double decodeStart = 0;
  double units = 0;
  for (uint32_t j = 1; j <= samples && records_.size() < total; ++j) {
    MP4SampleInformation info;
    if (FAILED(stbl->GetNextSampleInformation(&info))) break;
    MP4SampleRecord& r = records_.emplace_back();
    r.trackID = trackID;
    r.handler = handler;
    r.number = static_cast<int32_t>(j);
    r.offset = info.offset;
    r.syncOffset = handler == FourCC("vide") && info.syncOffset == 0 ? info.offset : info.syncOffset;
    r.size = info.size;
    r.duration = info.duration * reciprocal;
    r.decodeStart = decodeStart;
    r.decodeEnd = decodeStart + r.duration;
    decodeStart = r.decodeEnd;

    int64_t signedOffset = 0;
    if (composed) {
      int64_t offset = 0;
      ctts->GetCompositionOffset(j, &offset);
      // Offsets are signed whatever the box version says.
      signedOffset = static_cast<int64_t>(static_cast<int32_t>(offset));
    }
    decodeUnits.push_back(units);
    offsetUnits.push_back(static_cast<double>(signedOffset));
    // By the file's own times, as FFmpeg drops them: the picture coded in
    // the sample is the one not shown.
    r.pastEnd = handler == FourCC("vide") && IsPastTheEdit(timing, units + static_cast<double>(signedOffset));
    durationUnits.push_back(info.duration);
    units += info.duration;

    // A sample the file does not hold has no kind to find; its claimed
    // size must not size a buffer either.
    if (kinds && r.offset <= fileSize_ && r.size <= fileSize_ - r.offset) {
      const uint64_t sampleOffset = r.offset;
      const MP4FrameKindResult kind = DetermineFrameKind(
          description->format, nalLengthSize, r.size,
          [&](uint32_t position, uint32_t length, uint8_t* destination) {
            return FetchSample(sampleOffset, position, length, destination);
          });
      r.frameKind = kind.kind;
      r.pictureType = kind.rawType;
    }
  }

  // Without composition offsets every sample is stamped at its decoding
  // time, though a decoder shows a B picture before the reference decoded
  // ahead of it: the pictures are shown in that order, each when the
  // decoder lets it out.
  // With offsets that leave pictures at one time, or samples of no
  // duration (whose offsets no longer fit the times after them), the
  // pictures are numbered as a decoder shows them.
  const size_t count = decodeUnits.size();
  std::vector<size_t> places(count);
  for (size_t i = 0; i < count; ++i) places[i] = i;
  bool shownAsDecoded = false;
  const bool offsets = std::any_of(offsetUnits.begin(), offsetUnits.end(), [](double o) { return o != 0; });
  const bool noDuration = std::any_of(durationUnits.begin(), durationUnits.end(), [](double d) { return d == 0; });
  if (kinds && (!offsets || noDuration || SharesPresentationTime(decodeUnits, offsetUnits))) {
    std::vector<MP4SampleRecord*> trackSamples;
    for (size_t i = first; i < records_.size(); ++i) trackSamples.push_back(&records_[i]);
    places = ShownPlacesOf(track, *description, nalLengthSize, trackSamples, &shownAsDecoded);
    if (!offsets) {
      // B-VOPs all packed behind references leave no sample typed B.
      const bool bPictures = std::any_of(trackSamples.begin(), trackSamples.end(),
                                         [](const MP4SampleRecord* r) { return r->frameKind == FrameKind_B; }) ||
                             (IsMpeg4VisualEntry(description->format) && IsPacked(trackSamples));
      const std::vector<double> shown = ShownTimes(places, decodeUnits, durationUnits, bPictures);
      for (size_t i = 0; i < count; ++i) offsetUnits[i] = shown[i] - decodeUnits[i];
    }
    shownAsDecoded = shownAsDecoded || !offsets;
  }

  // Timed by whole frames: the shift is one for the whole track, the first
  // sample's offset in its own durations.
  double shiftUnits = 0;
  if (!timing.followsEdits && composed && count > 0 && durationUnits[0] >= 1)
    shiftUnits = static_cast<double>(std::llround(offsetUnits[0] / durationUnits[0])) * durationUnits[0];
  for (size_t i = 0; i < count; ++i) {
    MP4SampleRecord& r = records_[first + i];
    if (timing.followsEdits) {
      PlaceOnEdit(timing, timescale, decodeUnits[i], offsetUnits[i], durationUnits[i], &r);
      continue;
    }
    // The shift makes the first sample's presentation start near its
    // decode start; kept whole, so a long reorder delay is not cut, and
    // rounded to nearest: with durations that a frame rate does not divide
    // evenly the offset can fall a unit short of a whole number of them,
    // which must still count as that number.
    const double offset = composed ? offsetUnits[i] - shiftUnits : offsetUnits[i];
    r.compositionOffset = offset / timescale;
    r.presentation = MediaUnitsToUnits(decodeUnits[i] + offset, timescale);
  }
  // A track without samples leaves `first` at the end: no element to refer to.
  PlaceInShownOrder(places, shownAsDecoded, records_.data() + first, count);
  if (kinds && IsMpeg4VisualEntry(description->format)) {
    std::vector<MP4SampleRecord*> trackSamples;
    for (size_t i = first; i < records_.size(); ++i) trackSamples.push_back(&records_[i]);
    // A packed stream keeps the VOPs after a sample's first unread.
    if (!IsPacked(trackSamples)) {
      const uint8_t* config = nullptr;
      const uint32_t configSize = track.GetDecoderConfig(&config);
      MarkFieldLeftOutBVops(std::span<const uint8_t>(config, config ? configSize : 0), trackSamples,
                            [&](const MP4SampleRecord& r, uint32_t length, uint8_t* destination) {
                              return r.offset <= fileSize_ && r.size <= fileSize_ - r.offset &&
                                     FetchSample(r.offset, 0, length, destination);
                            });
    }
  }
  // Pictures past the edit's end that no picture shown is decoded after
  // refer to nothing shown: they are not delivered at all (a decoder that
  // holds a reference back would count the one it lets out for them as
  // one not to show).
  for (size_t i = count; i > 0 && records_[first + i - 1].pastEnd; --i) records_[first + i - 1].skip = 1;

  for (size_t i = 0; i < count; ++i) {
    MP4SampleRecord& r = records_[first + i];
    if (!r.preroll && !r.pastEnd) *end = std::max(*end, r.decodeEnd + r.compositionOffset);
    table_.AddSample(&r);
  }
  return S_OK;
}

std::vector<size_t> CMP4Parser::ShownPlacesOf(const CMP4TrackAtom& track, const MP4SampleDescription& description,
                                               int32_t nalLengthSize, const std::vector<MP4SampleRecord*>& samples,
                                               bool* asDecoded) {
  std::vector<MP4ShownOrderFacts> facts(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) facts[i].kind = samples[i]->frameKind;
  std::vector<size_t> decodingOrder(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) decodingOrder[i] = i;
  *asDecoded = true;
  const uint32_t format = description.format;
  // A packed stream (a B-VOP stored behind its reference, a placeholder in
  // the reference's place) is already in display order; with one B picture
  // between references no sample is typed B.
  const bool packed = IsMpeg4VisualEntry(format) && IsPacked(samples);
  if (packed) {
    MarkPackedLeadingB(samples);
    decodingOrder = PackedShownPlaces(samples);
  }
  if (IsMpeg4VisualEntry(format)) MarkUnshownBVops(samples);
  if (packed) return decodingOrder;
  if (!HoldsBPictures(facts)) return decodingOrder;
  if (format == FourCC("avc1") || format == FourCC("h264")) {
    const uint8_t* config = nullptr;
    const uint32_t configSize = track.GetDecoderConfig(&config);
    MP4AvcOrderCounter counter(config, configSize);
    for (size_t i = 0; i < samples.size(); ++i) {
      const MP4SampleRecord& r = *samples[i];
      if (r.offset > fileSize_ || r.size > fileSize_ - r.offset) break;
      const std::optional<MP4AvcOrder> order =
          counter.Next(nalLengthSize, r.size, [&](uint32_t position, uint32_t length, uint8_t* destination) {
            return FetchSample(r.offset, position, length, destination);
          });
      if (!order) break;
      facts[i].orderCount = order->count;
      facts[i].idr = order->idr;
    }
    // Without every order count, B pyramids cannot be told.
    *asDecoded = std::all_of(facts.begin(), facts.end(), [](const MP4ShownOrderFacts& f) { return f.orderCount; });
  }
  return ShownPlaces(facts);
}

void CMP4Parser::MarkPackedLeadingB(const std::vector<MP4SampleRecord*>& samples) {
  for (MP4SampleRecord* r : samples) {
    if (r->syncOffset != r->offset || r->offset > fileSize_ || r->size > fileSize_ - r->offset ||
        r->size > kPackedSampleBytes)
      continue;
    std::vector<uint8_t> bytes(r->size);
    if (!FetchSample(r->offset, 0, r->size, bytes.data())) continue;
    int vops = 0;
    for (size_t k = 0; k + 4 < bytes.size(); ++k) {
      if (bytes[k] != 0 || bytes[k + 1] != 0 || bytes[k + 2] != 1 || bytes[k + 3] != 0xB6) continue;
      // vop_coding_type 2: a B-VOP.
      if (++vops == 2) r->packedB = (bytes[k + 4] >> 6) == 2;
    }
    // A VOP of a few header bytes codes no macroblock: a placeholder.
    r->placeholderKey = vops == 1 && r->size <= kPlaceholderBytes;
  }
}

void CMP4Parser::MarkUnshownBVops(const std::vector<MP4SampleRecord*>& samples) {
  using SPL::PictureRole;
  // vop_coding_type of an S-VOP, whose kind is not determined.
  constexpr uint8_t kSpriteVop = 3;
  SPL::UnshownLeadingB leading(SPL::UnshownLeadingB::Decoder::Mpeg4);
  for (MP4SampleRecord* r : samples) {
    PictureRole role = PictureRole::Other;
    if (r->frameKind == FrameKind_B) role = PictureRole::Bidirectional;
    else if (IsPlaceholder(*r)) role = PictureRole::Other;
    else if (r->frameKind == FrameKind_I) role = PictureRole::Intra;
    else if (r->frameKind == FrameKind_P || r->pictureType == kSpriteVop) role = PictureRole::Predicted;
    r->unshown = leading.IsUnshown(role);
    // The picture of a packed sync sample is the B-VOP behind its reference.
    if (r->packedB) r->unshown = leading.IsUnshown(PictureRole::Bidirectional);
  }
}

std::vector<size_t> CMP4Parser::PackedShownPlaces(const std::vector<MP4SampleRecord*>& samples) {
  std::vector<size_t> places(samples.size());
  for (size_t i = 0; i < places.size(); ++i) places[i] = i;
  // A decoder reads each B-VOP with the sample after the one it is packed
  // in. Past the edit's end, or at the end of the stream, the last B-VOP
  // behind a reference is never shown: the reference, read before it, is
  // shown in the place of the last sample read before the end.
  const auto lastBeforeEnd = [&](size_t reference, size_t end) {
    size_t last = end;
    while (last > reference && samples[last - 1]->pastEnd) --last;
    return last > reference ? std::optional<size_t>(last - 1) : std::nullopt;
  };
  // The reference read last, while no placeholder has come for it.
  std::optional<size_t> reference;
  for (size_t i = 0; i < samples.size(); ++i) {
    MP4SampleRecord& r = *samples[i];
    if (r.frameKind == FrameKind_B) continue;
    if (reference && IsPlaceholder(r)) {
      MP4SampleRecord& held = *samples[*reference];
      held.shownKind = FrameKind_B;
      r.shownKind = held.frameKind;
      if (r.pastEnd) {
        if (const std::optional<size_t> last = lastBeforeEnd(*reference, i)) {
          samples[*last]->shownKind = held.frameKind;
          std::swap(places[*last], places[i]);
        }
      }
      reference.reset();
      continue;
    }
    reference = i;
  }
  // No placeholder after the last reference: the samples after it show the
  // B-VOPs read with them, the last one the reference (with one B-VOP, the
  // reference's own sample: it keeps its kind).
  if (reference) {
    const std::optional<size_t> last = lastBeforeEnd(*reference, samples.size());
    if (last && *last != *reference) {
      samples[*reference]->shownKind = FrameKind_B;
      samples[*last]->shownKind = samples[*reference]->frameKind;
    }
  }
  return places;
}

bool CMP4Parser::IsPlaceholder(const MP4SampleRecord& r) {
  if (r.size > kPlaceholderBytes || r.offset > fileSize_ || r.size > fileSize_ - r.offset) return false;
  uint8_t bytes[kPlaceholderBytes] = {};
  if (!FetchSample(r.offset, 0, r.size, bytes)) return false;
  int vops = 0;
  for (size_t k = 0; k + 4 < r.size; ++k)
    vops += bytes[k] == 0 && bytes[k + 1] == 0 && bytes[k + 2] == 1 && bytes[k + 3] == 0xB6;
  // A VOP of a few header bytes codes no macroblock.
  return vops == 1;
}

bool CMP4Parser::IsPacked(const std::vector<MP4SampleRecord*>& samples) {
  // The first references tell: packing is the whole stream's. One stored
  // right before a B-VOP packs a second VOP; with one B picture between
  // references every B-VOP is packed, and the second VOP is one.
  int looked = 0;
  for (size_t i = 0; i + 1 < samples.size() && looked < kPackedLooks; ++i) {
    const MP4SampleRecord& r = *samples[i];
    if (r.frameKind == FrameKind_B) continue;
    if (r.offset > fileSize_ || r.size > fileSize_ - r.offset || r.size > kPackedSampleBytes) continue;
    ++looked;
    std::vector<uint8_t> bytes(r.size);
    if (!FetchSample(r.offset, 0, r.size, bytes.data())) continue;
    int vops = 0;
    for (size_t k = 0; k + 4 < bytes.size(); ++k) {
      if (bytes[k] != 0 || bytes[k + 1] != 0 || bytes[k + 2] != 1 || bytes[k + 3] != 0xB6 || ++vops < 2) continue;
      // vop_coding_type 2: a B-VOP.
      if (samples[i + 1]->frameKind == FrameKind_B || (bytes[k + 4] >> 6) == 2) return true;
      break;
    }
  }
  return false;
}

bool CMP4Parser::FetchSample(uint64_t offset, uint32_t position, uint32_t length, uint8_t* destination) {
  const uint64_t at = offset + position;
  // Position 0 means "where the stream stands": no sample starts there.
  if (at == 0 || at < offset) return false;
  return SUCCEEDED(stream_.ReadBytes(destination, length, at));
}

HRESULT CMP4Parser::CreateOutputs(tagMP4DemuxerParams* params) {
  MP4MediaTypeContext context;
  context.movie = movie_.get();
  context.samples = &table_;
  context.params = params;
  context.frameDuration = frameDuration_;
  for (CMP4TrackAtom* track : movie_->GetTracks()) {
    const uint32_t handler = track->GetHandlerType();
    MP4OutputTrack out;
    bool accepted = false;
    HRESULT hr = S_OK;
    if (handler == FourCC("vide")) {
      hr = BuildVideoOutput(*track, context, &out, &accepted);
    } else if (handler == FourCC("soun")) {
      const auto trackID = static_cast<int32_t>(track->GetTrackID());
      uint8_t head[kAudioHeaderBytes] = {};
      MP4FirstSampleBytes first;
      for (const auto& [offset, r] : table_.GetSamples()) {
        if (r->trackID != trackID || r->number != 1) continue;
        if (r->size >= kAudioHeaderBytes && FetchSample(offset, 0, kAudioHeaderBytes, head)) first = {head, 4};
        break;
      }
      hr = BuildAudioOutput(*track, first, context, &out, &accepted);
    } else {
      continue;
    }
    if (FAILED(hr)) return hr;
    if (accepted && out.video) out.pictures = CountListedFrames(table_, out.trackID);
    if (accepted) outputs_.push_back(std::move(out));
  }
  frameDuration_ = context.frameDuration;
  return S_OK;
}

uint32_t CMP4Parser::GetDecoderConfig(int32_t trackID, const uint8_t** data) const {
  *data = nullptr;
  if (!movie_ || trackID < 0) return 0;
  const CMP4TrackAtom* track = movie_->GetTrack(static_cast<uint32_t>(trackID));
  return track ? track->GetDecoderConfig(data) : 0;
}

bool CMP4Parser::IsSyncSample(int32_t trackID, uint64_t number) const {
  if (!movie_ || trackID < 0) return false;
  const CMP4TrackAtom* track = movie_->GetTrack(static_cast<uint32_t>(trackID));
  return track && track->IsSyncSample(number) != 0;
}

}  // namespace mp4demux
