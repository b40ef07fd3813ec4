#include "mp4demux/mp4_field_b_vops.h"

#include <algorithm>
#include <optional>

#include "mp4demux/mp4_frame_kind.h"
#include "spl/mpeg4/mpeg4_field_b_vops.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"

namespace mp4demux {
namespace {

// Layer headers and user data in front of a VOP are short.
constexpr uint32_t kSampleHeadBytes = 1024;
constexpr uint8_t kVopStart = 0xB6;

struct UnitsIn {
  std::optional<SPL_MPEG4::MPEG4HdrVidObjLayer> layer;  // the last layer header before the VOP
  std::optional<SPL_MPEG4::MPEG4HdrVidObjPlane> vop;    // read with that layer, or `current`
};

// The layer headers and the first VOP header among `data`'s units.
UnitsIn ReadUnits(std::span<const uint8_t> data, const std::optional<SPL_MPEG4::MPEG4HdrVidObjLayer>& current) {
  UnitsIn in;
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 < data.size(); ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) starts.push_back(i);
  for (size_t u = 0; u < starts.size(); ++u) {
    const uint8_t* unit = data.data() + starts[u];
    const auto length = static_cast<uint32_t>((u + 1 < starts.size() ? starts[u + 1] : data.size()) - starts[u]);
    const uint8_t code = unit[3];
    if (code >= 0x20 && code <= 0x2F) {
      SPL_MPEG4::MPEG4HdrVidObjLayer layer;
      if (layer.Parse(unit, length)) in.layer = layer;
    } else if (code == kVopStart) {
      const auto& layer = in.layer ? in.layer : current;
      SPL_MPEG4::MPEG4HdrVidObjPlane vop;
      if (layer && vop.Parse(unit, length, *layer)) in.vop = vop;
      return in;
    }
  }
  return in;
}

}  // namespace

void MarkFieldLeftOutBVops(std::span<const uint8_t> config, const std::vector<MP4SampleRecord*>& samples,
                           const MP4SampleHead& head) {
  const bool bVops =
      std::any_of(samples.begin(), samples.end(), [](const MP4SampleRecord* r) { return r->frameKind == FrameKind_B; });
  if (!bVops) return;
  std::optional<SPL_MPEG4::MPEG4HdrVidObjLayer> layer = ReadUnits(config, std::nullopt).layer;
  // A progressive configuration: no field direct mode, nothing to read.
  if (layer && !layer->interlaced) return;
  SPL_MPEG4::FieldBVops field;
  field.OnLayer(layer && layer->interlaced);
  bool interlacedB = false, layerInSamples = false;
  // Seconds as FFmpeg counts them: a reference adds its modulo_time_base
  // to the last reference's, a B-VOP to the one before.
  int64_t last = 0, previous = 0;
  std::vector<uint8_t> bytes;
  // Each VOP read: its sample, whether it is a B-VOP, its time in ticks
  // and (a B-VOP) its past reference's.
  struct Vop {
    MP4SampleRecord* sample;
    bool b;
    int64_t ticks, past;
  };
  int64_t lastReference = 0, pastReference = 0;
  std::vector<Vop> vops;
  for (MP4SampleRecord* r : samples) {
    bytes.resize(std::min(r->size, kSampleHeadBytes));
    if (bytes.empty() || !head(*r, static_cast<uint32_t>(bytes.size()), bytes.data())) continue;
    const UnitsIn in = ReadUnits(bytes, layer);
    if (in.layer) {
      layer = in.layer;
      layerInSamples = true;
      field.OnLayer(layer->interlaced != 0);
    }
    if (!in.vop || !layer || layer->vop_time_increment_resolution == 0) continue;
    const bool b = in.vop->vop_coding_type == 2;
    const int64_t seconds = (b ? previous : last) + in.vop->modulo_time_base;
    if (!b) {
      previous = last;
      last = seconds;
    }
    interlacedB = interlacedB || (b && layer->interlaced);
    const int64_t ticks = seconds * layer->vop_time_increment_resolution + in.vop->vop_time_increment;
    r->fieldLeftOut = !field.Shown(b, ticks);
    vops.push_back({r, b, ticks, pastReference});
    if (!b) {
      pastReference = lastReference;
      lastReference = ticks;
    }
  }
  if (!interlacedB) return;
  for (MP4SampleRecord* r : samples) r->fieldPeriodBeforeKey = 1;
  // A layer whose header only the configuration holds keeps the period of
  // the file's first B-VOP; a decoder that starts at a sync sample takes
  // it from the first B-VOP after two references there. Where that gives
  // another period, a seek must not start there.
  if (layerInSamples || field.Period() == 0) return;
  // From the end: the next reference and the next B-VOP at or after each VOP.
  const size_t n = vops.size();
  std::vector<size_t> nextReference(n + 1, n), nextB(n + 1, n);
  for (size_t i = n; i-- > 0;) {
    nextReference[i] = vops[i].b ? nextReference[i + 1] : i;
    nextB[i] = vops[i].b ? i : nextB[i + 1];
  }
  for (size_t k = 0; k < n; ++k) {
    MP4SampleRecord& key = *vops[k].sample;
    if (key.syncOffset != key.offset || vops[k].b) continue;
    // The key is the first reference; the B-VOPs before the second refer
    // to a picture not decoded.
    const size_t second = nextReference[k + 1];
    const size_t b = second < n ? nextB[second + 1] : n;
    if (b == n) continue;
    const int64_t period = vops[b].ticks > vops[b].past ? vops[b].ticks - vops[b].past : 1;
    key.fieldPeriodDiffers = period != field.Period();
  }
}

}  // namespace mp4demux
