#include "outside/avisplitter/avi_timeline.h"

#include <algorithm>

namespace avisplitter {

char VopCodingType(std::span<const uint8_t> data) {
  for (size_t i = 0; i + 4 < data.size(); ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB6)
      return "IPBS"[data[i + 4] >> 6];
  }
  return 0;
}

bool IsReference(char type) { return type == 'I' || type == 'P' || type == 'S'; }

namespace {

// The display order of pictures in decoding order, from 0.
std::vector<uint32_t> PictureOrder(std::span<const char> types) {
  std::vector<uint32_t> numbers(types.size());
  size_t i = 0;
  while (i < types.size()) {
    if (!IsReference(types[i])) {  // no reference before it: shown where it is
      numbers[i] = uint32_t(i);
      ++i;
      continue;
    }
    size_t k = 0;
    while (i + 1 + k < types.size() && !IsReference(types[i + 1 + k])) ++k;
    for (size_t b = 0; b < k; ++b) numbers[i + 1 + b] = uint32_t(i + b);
    numbers[i] = uint32_t(i + k);
    i += 1 + k;
  }
  return numbers;
}

}  // namespace

FrameNumbers DisplayNumbers(std::span<const char> types, PictureShowing showing) {
  std::vector<char> pictureTypes;
  std::vector<uint32_t> samples;  // the picture samples, in decoding order
  for (size_t i = 0; i < types.size(); ++i) {
    if (types[i] == kDroppedFrame || types[i] == kUnshownPicture) continue;
    pictureTypes.push_back(types[i]);
    samples.push_back(uint32_t(i));
  }
  // Per picture: the empty chunks shown just before it (the last: after
  // every picture).
  std::vector<std::vector<uint32_t>> dropped(samples.size() + 1);
  std::vector<uint32_t> leading;  // the empty chunks ahead of the first picture shown
  std::vector<uint32_t> unshown;
  const size_t lag = showing.delayed ? 1 : 0;
  size_t before = 0;  // pictures before the chunk, in decoding order
  for (size_t i = 0; i < types.size(); ++i) {
    if (types[i] == kUnshownPicture) unshown.push_back(uint32_t(i));
    else if (types[i] != kDroppedFrame) ++before;
    else if (before <= lag) leading.push_back(uint32_t(i));
    else dropped[before - lag].push_back(uint32_t(i));
  }
  std::vector<uint32_t> shown = samples;  // the picture sample shown n-th among pictures
  if (!showing.fileOrder) {
    const std::vector<uint32_t> order = PictureOrder(pictureTypes);
    for (size_t j = 0; j < order.size(); ++j) shown[order[j]] = samples[j];
  }
  FrameNumbers out;
  out.display.resize(types.size());
  uint32_t next = 0;
  for (size_t r = 0; r <= shown.size(); ++r) {
    for (uint32_t empty : dropped[r]) out.display[empty] = next++;
    if (r < shown.size()) out.display[shown[r]] = next++;
  }
  out.frames = next;
  for (uint32_t empty : leading) out.display[empty] = next++;
  for (uint32_t sample : unshown) out.display[sample] = next++;
  return out;
}

size_t StartForPicture(std::span<const uint32_t> keyPictureShown, std::span<const uint8_t> keys, size_t decodeIndex,
                       uint32_t display) {
  for (size_t i = decodeIndex + 1; i-- > 0;) {
    if (keys[i] && keyPictureShown[i] <= display) return i;
  }
  return 0;
}

int64_t UnitsToTime(uint64_t units, uint32_t scale, uint32_t rate) {
  // Far past any real file (36 000 years), and far enough from the end of
  // the type that times can be subtracted and added to.
  constexpr unsigned __int128 kLatest = uint64_t{1} << 60;
  if (rate == 0) return 0;
  return int64_t(std::min(static_cast<unsigned __int128>(units) * scale * 10'000'000u / rate, kLatest));
}

std::vector<int64_t> StreamTimes(uint32_t scale, uint32_t rate, uint32_t sampleSize, std::span<const uint32_t> sizes) {
  std::vector<int64_t> times(sizes.size());
  uint64_t units = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    times[i] = UnitsToTime(units, scale, rate);
    // An empty chunk of a stream of frames holds no frame.
    units += sampleSize ? sizes[i] / sampleSize : (sizes[i] ? 1 : 0);
  }
  return times;
}

}  // namespace avisplitter
