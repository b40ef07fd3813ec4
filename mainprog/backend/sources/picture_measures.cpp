#include "mainprog/backend/sources/picture_measures.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "indexreader/mix_reader_if.h"
#include "outside/quellmar/demux_session.h"
#include "outside/quellmar/stream_probe.h"

namespace {

constexpr size_t kBlock = 1 << 20;
// The demultiplexer's own bounds: how far it looks for the streams, and how
// far past the expected entry it looks for a picture's.
constexpr int64_t kPrescanLimit = 10'000'000;
constexpr size_t kMatchWindow = 1024;
constexpr int64_t kPtsWrap = int64_t{1} << 33;
// Time stamps going back by more than this, against the index's spacing,
// are a break in the stream's clock (a splice, a new recording), not a
// picture's own time.
constexpr int64_t kBreak = 10'000'000;
// The unwrapped stamps are held within this (some 400 years), the index's
// times within theirs: the sums below cannot overflow whatever a damaged
// index or stream holds.
constexpr int64_t kUnwrappedLimit = int64_t{1} << 50;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

HRESULT MeasurePictures(const std::string& mediaFile, PictureMeasures* measures,
                        const std::function<void(int percent)>& progress) {
  if (!measures) return E_POINTER;
  *measures = PictureMeasures();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(mediaFile.c_str(), "rb"));
  if (!file) return E_FAIL;
  std::fseek(file.get(), 0, SEEK_END);
  const int64_t length = std::ftell(file.get());
  if (length <= 0) return E_FAIL;
  const auto read = [&](int64_t offset, uint8_t* data, size_t size) -> size_t {
    if (offset < 0 || offset >= length || std::fseek(file.get(), offset, SEEK_SET) != 0) return 0;
    return std::fread(data, 1, size, file.get());
  };
  std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(length, quellmar::kProbeBytes)));
  if (read(0, block.data(), block.size()) != block.size()) return E_FAIL;
  const quellmar::ProbeResult probe = quellmar::ProbeStream(block.data(), block.size());
  if (probe.hr != S_OK) return E_FAIL;
  measures->multiplex = probe.container != quellmar::Container::Elementary;
  // In an elementary stream a picture runs up to the next one's entry, as
  // the index has it, and no time stamp is there to read.
  if (!measures->multiplex) return S_OK;

  quellmar::DemuxSession session(probe);
  if (!session.Prescan(read, kPrescanLimit)) return E_FAIL;
  session.Start({[measures](size_t index, quellmar::PictureUnit&& unit) {
                   if (index != 0) return;
                   measures->pictures.push_back(
                       {unit.packetOffset, static_cast<int64_t>(unit.bytes.size()), unit.pts});
                 },
                 [](size_t, quellmar::AudioUnit&&) {}});
  block.resize(kBlock);
  int lastPercent = -1;
  for (int64_t offset = 0; offset < length;) {
    const size_t got = read(offset, block.data(), block.size());
    if (got == 0) break;
    session.Feed(offset, block.data(), got);
    offset += static_cast<int64_t>(got);
    const int percent = static_cast<int>(offset * 100 / length);
    if (progress && percent != lastPercent) progress(lastPercent = percent);
  }
  session.Finish();
  return S_OK;
}

EntryMeasures MatchMeasures(const PictureMeasures& measures, const std::vector<int64_t>& offsets,
                            const std::vector<int64_t>& times) {
  const size_t n = offsets.size();
  EntryMeasures out;
  out.sizes.assign(n, 0);
  std::vector<std::optional<int64_t>> pts(n);
  size_t cursor = 0;
  for (const PictureMeasure& picture : measures.pictures) {
    const size_t end = std::min(n, cursor + kMatchWindow);
    for (size_t i = cursor; i < end; ++i) {
      if (offsets[i] != picture.entryOffset) continue;
      out.sizes[i] = picture.bytes;
      pts[i] = picture.pts;
      cursor = i + 1;
      break;
    }
  }
  if (!measures.multiplex || times.size() != n ||
      std::none_of(pts.begin(), pts.end(), [](const auto& p) { return p.has_value(); }))
    return out;

  // Each stamp against the index's time: the difference stays while no
  // picture is lost and grows by what a gap lost. Stamps are unwrapped from
  // 33 bits as differences to the previous one.
  std::vector<int64_t> held(n);
  for (size_t i = 0; i < n; ++i) held[i] = std::clamp(times[i], -kIndexTimeLimit, kIndexTimeLimit);
  std::vector<int64_t> shift(n, 0);
  std::optional<int64_t> current, previousPts;
  int64_t unwrapped = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!pts[i]) continue;
    const int64_t pts33 = *pts[i] & (kPtsWrap - 1);
    if (previousPts) {
      int64_t step = (pts33 - *previousPts) & (kPtsWrap - 1);
      if (step >= kPtsWrap / 2) step -= kPtsWrap;
      unwrapped = std::clamp(unwrapped + step, -kUnwrappedLimit, kUnwrappedLimit);
    }
    previousPts = pts33;
    const int64_t difference = unwrapped * 1000 / 9 - held[i];
    if (!current || difference >= *current - kBreak) current = difference;
    shift[i] = *current;
  }
  // Pictures without a stamp of their own share the last one's difference
  // (the first stamp's before it).
  std::optional<int64_t> carried;
  for (size_t i = 0; i < n; ++i)
    if (pts[i]) {
      carried = shift[i];
      break;
    }
  for (size_t i = 0; i < n; ++i) {
    if (pts[i]) carried = shift[i];
    shift[i] = *carried;
  }
  size_t first = 0;
  for (size_t i = 1; i < n; ++i)
    if (held[i] < held[first]) first = i;
  const int64_t origin = held[first] + shift[first];
  out.times.resize(n);
  for (size_t i = 0; i < n; ++i) out.times[i] = std::max<int64_t>(0, held[i] + shift[i] - origin);
  return out;
}
