/*
 * Splits an AVI file from a pull reader into one output pin per track. CheckFile parses the file
 * and builds the tracks, CompleteInput turns them into pins, and ReadLoop delivers the chunks in
 * file order until the tracks run out or it is stopped. The tracks, outputs_ and the positions in
 * pass_ share one index, so their order must stay the same. SeekTo replaces pass_, which says
 * where each track starts and which time counts as zero; ReadLoop reads it without taking
 * filterLock_, so reading is stopped around the change.
 */
#include "outside/avisplitter/avi_splitter_filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "outside/avisplitter/avi_media_types.h"
#include "platform/dshow/errors.h"

namespace avisplitter {
namespace {

// The file's bytes through the graph's asynchronous reader.
class AsyncReaderSource : public avifile::ByteSource {
 public:
  AsyncReaderSource(IAsyncReader* reader, int64_t length) : reader_(reader), length_(length) {}
  // A request that runs past the end is shortened and still returns S_OK, so callers must look at
  // *read. Only complete pieces are counted there, and each is at most what a LONG can hold.
  HRESULT ReadAt(int64_t offset, void* data, size_t size, size_t* read) const override {
    *read = 0;
    if (offset < 0 || offset > length_) return E_INVALIDARG;
    size = size_t(std::min<int64_t>(int64_t(size), length_ - offset));
    auto* out = static_cast<BYTE*>(data);
    while (*read < size) {
      const LONG piece = LONG(std::min<size_t>(size - *read, size_t(std::numeric_limits<LONG>::max())));
      if (reader_->SyncRead(offset + int64_t(*read), piece, out + *read) != S_OK) return E_FAIL;
      *read += size_t(piece);
    }
    return S_OK;
  }

 private:
  ComPtr<IAsyncReader> reader_;
  int64_t length_;
};

// Bytes of the file read at once while delivering.
constexpr size_t kReadWindow = 1 << 20;

std::u16string PinName(size_t stream) {
  char text[16];
  std::snprintf(text, sizeof text, "Stream %02zu", stream % 100);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

CUnknown* CAviSplitterFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
  return CreateReporting(phr, [outer](HRESULT* hr) { return new CAviSplitterFilter(outer, hr); });
}

CAviSplitterFilter::CAviSplitterFilter(IUnknown* outer, HRESULT* phr)
    : CPullSplitterFilter("CAviSplitterFilter", outer, CLSID_AviSplitter), seeking_(this, &filterLock_) {
  input_ = std::make_unique<CAviSplitterInputPin>(this, &filterLock_, phr);
}

// Called here and not left to the base destructor, which runs when this class's own members are
// already gone.
CAviSplitterFilter::~CAviSplitterFilter() { TearDown(); }

// ---- connection ---------------------------------------------------------------

HRESULT CAviSplitterFilter::CheckFile(IAsyncReader* reader) {
  LONGLONG total = 0, available = 0;
  if (FAILED(reader->Length(&total, &available)) || available < 12) return VFW_E_TYPE_NOT_ACCEPTED;
  BYTE head[12];
  if (reader->SyncRead(0, sizeof head, head) != S_OK || avifile::ReadLE32(head) != avifile::MakeFourCC("RIFF") ||
      avifile::ReadLE32(head + 8) != avifile::MakeFourCC("AVI "))
    return VFW_E_TYPE_NOT_ACCEPTED;
  auto file = std::make_unique<avifile::AviFile>();
  AviTracks tracks;
  if (FAILED(file->Open(std::make_unique<AsyncReaderSource>(reader, available), available)) || !tracks.Build(*file))
    return VFW_E_TYPE_NOT_ACCEPTED;
  // Only an accepted file reaches the members; a rejected one leaves them as they were.
  CAutoLock lock(&filterLock_);
  file_ = std::move(file);
  tracks_ = std::move(tracks);
  return S_OK;
}

HRESULT CAviSplitterFilter::CompleteInput(IAsyncReader* /*reader: the input pin's, read through it*/) {
  CAutoLock lock(&filterLock_);
  if (!file_) return E_UNEXPECTED;
  // Collected locally so that a failure on one track leaves outputs_ untouched.
  std::vector<std::unique_ptr<outside::CPullOutputPin>> pins;
  for (const AviTrack& track : tracks_.Tracks()) {
    CMediaType type;
    HRESULT hr = MakeStreamMediaType(file_->Stream(track.stream), &type);
    if (FAILED(hr)) return hr;
    hr = S_OK;
    const std::u16string name = PinName(track.stream);
    pins.push_back(std::make_unique<CAviSplitterOutputPin>(this, &filterLock_, &hr, name.c_str(), type, track.video,
                                                           track.largest));
    if (FAILED(hr)) return hr;
  }
  outputs_ = std::move(pins);
  // The first pass starts each track at sample 0 with time origin 0.
  pass_ = AviPass{std::vector<size_t>(outputs_.size(), 0), 0};
  return S_OK;
}

void CAviSplitterFilter::ReleaseOutputs() {
  CAutoLock lock(&filterLock_);
  RetireOutputs();
  // From here on CompleteInput returns E_UNEXPECTED until CheckFile accepts a file again.
  file_.reset();
  tracks_ = AviTracks{};
  pass_ = AviPass{};
  seeking_.Reset();
}

// ---- reading -------------------------------------------------------------------

void CAviSplitterFilter::ReadLoop() {
  IAsyncReader* reader = input_->Reader();
  const std::vector<AviTrack>& tracks = tracks_.Tracks();
  std::vector<size_t> next = pass_.first;
  std::vector<bool> open(tracks.size(), true);
  // Each pin's first sample of a pass says that what went before is gone.
  std::vector<bool> discontinuity(tracks.size(), true);
  LONGLONG total = 0, length = 0;
  reader->Length(&total, &length);
  std::vector<BYTE> window(kReadWindow);
  int64_t windowStart = 0;
  size_t windowBytes = 0;
  while (!stopping_) {
    // The track whose next chunk comes first in the file.
    size_t pick = tracks.size();
    int64_t offset = 0;
    for (size_t t = 0; t < tracks.size(); ++t) {
      const auto& samples = file_->Stream(tracks[t].stream).samples;
      if (!open[t] || next[t] >= samples.size()) continue;
      // The comparison is strict, so on equal offsets the earlier track goes first.
      if (pick == tracks.size() || samples[next[t]].offset < offset) {
        pick = t;
        offset = samples[next[t]].offset;
      }
    }
    if (pick == tracks.size()) break;
    const AviTrack& track = tracks[pick];
    // Advanced before the checks below, so each continue moves past this chunk.
    const size_t i = next[pick]++;
    // No other picture is decoded from a non-reference one, so those before the origin need not be
    // delivered, unless the track asks to keep them.
    if (track.video && !track.reference[i] && !track.keepsEarlierBPictures && track.starts[i] < pass_.origin) continue;
    const avifile::AviSample& sample = file_->Stream(track.stream).samples[i];
    // An empty audio chunk is padding (a picture's is a repeated picture).
    if (!track.video && sample.size == 0) continue;
    SampleTimes times;
    // Negative before the origin. With the origin at 20000000, a picture at 19000000 with a period
    // of 400000 runs from -1000000 to -600000 and counts as preroll if the track has display
    // times.
    const REFERENCE_TIME start = track.starts[i] - pass_.origin;
    // An audio chunk lasts until the next one starts. Pictures and the last audio chunk last one
    // period, and at least 1 so that stop stays after start.
    const REFERENCE_TIME stop = i + 1 < track.starts.size() && !track.video ? track.starts[i + 1] - pass_.origin
                                                                          : start + std::max<int64_t>(track.period, 1);
    times.start = start;
    times.stop = stop;
    times.sync = track.keys[i] != 0;
    // What ends before the origin is only there to be decoded. Times in
    // decoding order say nothing of that: the decoder tells by the times it
    // gives its pictures.
    times.preroll = stop <= 0 && (!track.video || track.displayTimes);
    times.discontinuity = discontinuity[pick];
    outside::CPullOutputPin* pin = outputs_[pick].get();
    if (!pin->Wants()) {
      // The pin gets nothing more in this pass; the other tracks go on.
      open[pick] = false;
      continue;
    }
    // Chunks come in file order: one read of the file serves many of them.
    auto inWindow = [&] {
      return sample.offset >= windowStart && sample.offset + int64_t(sample.size) <= windowStart + int64_t(windowBytes);
    };
    // A sample larger than the window never goes through it; the callback below reads it straight
    // into the destination.
    if (sample.size <= window.size() && !inWindow()) {
      windowStart = sample.offset;
      windowBytes = size_t(std::clamp<int64_t>(length - windowStart, 0, int64_t(window.size())));
      // A failed read empties the window, so the callback reads this sample directly and that
      // result decides.
      if (windowBytes && reader->SyncRead(windowStart, LONG(windowBytes), window.data()) != S_OK) windowBytes = 0;
    }
    const bool windowed = inWindow();
    const HRESULT hr = pin->DeliverChunk(
        [&](uint32_t from, uint32_t n, BYTE* to) {
          if (windowed) {
            std::memcpy(to, window.data() + (sample.offset - windowStart) + from, n);
            return true;
          }
          return reader->SyncRead(sample.offset + from, LONG(n), to) == S_OK;
        },
        sample.size, times);
    // A chunk the file does not hold whole ends the file there.
    if (hr == E_FAIL) break;
    // Any other result but S_OK closes this pin alone.
    if (hr != S_OK) open[pick] = false;
    // A decoder skips an empty sample, and the mark with it: it stays on
    // for the next one.
    if (sample.size != 0) discontinuity[pick] = false;
  }
  // A stopped loop sends no end of stream; a finished one sends it to each pin, also those closed
  // early.
  if (stopping_) return;
  for (auto& pin : outputs_) pin->QueueEndOfStream();
}

// ---- seeking --------------------------------------------------------------------

bool CAviSplitterFilter::HasVideo() {
  CAutoLock lock(&filterLock_);
  return tracks_.Video() != nullptr;
}

LONGLONG CAviSplitterFilter::FrameCount() {
  CAutoLock lock(&filterLock_);
  const AviTrack* video = tracks_.Video();
  return video ? LONGLONG(video->frames) : 0;
}

LONGLONG CAviSplitterFilter::FramePeriod() {
  CAutoLock lock(&filterLock_);
  const AviTrack* video = tracks_.Video();
  return video ? video->period : 0;
}

LONGLONG CAviSplitterFilter::Duration() {
  CAutoLock lock(&filterLock_);
  return tracks_.Duration();
}

HRESULT CAviSplitterFilter::SeekTo(const GUID& format, LONGLONG position) {
  CAutoLock lock(&filterLock_);
  if (!file_ || !input_->Reader()) return VFW_E_NOT_CONNECTED;
  // Worked out before anything stops, so a position that gives no pass leaves the reading
  // undisturbed.
  const std::optional<AviPass> pass =
      format == TIME_FORMAT_FRAME ? tracks_.PassForFrame(position) : tracks_.PassForTime(position);
  if (!pass) return E_INVALIDARG;
  // A joinable thread means ReadLoop may be using pass_, so it is stopped before the change and
  // started again from the new pass. Without a thread the pass is only stored.
  const bool active = thread_.joinable();
  if (active) StopForSeek();
  pass_ = *pass;
  if (active) StartReading();
  return S_OK;
}

}  // namespace avisplitter
