/*
 * Decides whether data is H.264 and collects the parameter sets needed to decode it. Detect scans
 * a buffer with start codes and needs a slice as proof, while DetectParameterSets takes bare NAL
 * units and settles for a matching pair of sets. Both fill sets_ as they go, because a picture set
 * is parsed against its sequence set and a slice against both. On success they leave the chosen
 * pair in sps_ and pps_ and hand the configuration bytes to the base class.
 */
#include "spl/h264/h264_stream_descriptor.h"

#include "spl/h264/h264_nal_header.h"
#include "spl/h264/h264_parser.h"

namespace SPL_H264 {

// resume_pos is not copied because it points into the buffer given to the other object's Detect.
H264StreamDescriptor::H264StreamDescriptor(const H264StreamDescriptor& other)
    : BaseStreamDetector(other), sps_(other.sps_), pps_(other.pps_), sets_(other.sets_) {}

H264StreamDescriptor& H264StreamDescriptor::operator=(const H264StreamDescriptor& other) {
  // Without this test, self-assignment would wipe the object's own slice and resume position.
  if (this == &other) return *this;
  BaseStreamDetector::operator=(other);
  sps_ = other.sps_;
  pps_ = other.pps_;
  sets_ = other.sets_;
  slice_.Reset();
  resume_pos = nullptr;
  return *this;
}

bool H264StreamDescriptor::Detect(const uint8_t* data, uint32_t size) {
  // Until a sequence set is found, only the last 100 bytes are worth keeping: 1000 bytes give data
  // + 900, and 100 or fewer keep everything.
  resume_pos = size > 100 ? data + size - 100 : data;
  sps_.Reset();
  pps_.Reset();
  slice_.Reset();
  sets_.Clear();
  if (!data) return false;
  H264Parser parser;
  parser.SetData(data, size);
  parser.SetEndOfInput(true);
  const uint8_t* const end = data + size;

  const uint8_t* first = nullptr;      // the first sequence parameter set
  const uint8_t* configEnd = nullptr;  // the unit after the last set, once known
  bool setEnds = false;                // the last unit was a parameter set
  bool havePictParSet = false;
  H264HdrSeqParSet sps;
  H264HdrPictParSet pps;
  while (const uint8_t* p = parser.FindNext()) {
    // Runs before the unit is examined, so configEnd moves on after each set. With an SPS at 0, a
    // PPS at 30, an SEI at 40 and a slice at 60, it becomes 30, then 40, and the configuration is
    // bytes 0 to 39.
    if (setEnds) configEnd = p;
    setEnds = false;
    const uint32_t startCode = StartCodeLength(p, static_cast<uint32_t>(end - p));
    const uint8_t* nal = p + startCode;
    const auto left = static_cast<uint32_t>(end - nal);
    if (left == 0) break;
    const uint32_t unit = NalUnitSize(nal, left);
    const uint8_t type = nal[0] & 0x1F;

    if (type == NalSeqParSet && sps.ParseNal(nal, unit)) {
      if (!first) {
        first = p;
        // A failed attempt must be retried from the first sequence set, or the sets already seen
        // would be lost.
        resume_pos = p;
      }
      sets_.Store(sps);
      setEnds = true;
      continue;
    }
    if (!first) continue;
    if (type == NalPictParSet) {
      uint32_t spsId = 0;
      // The id is peeked first because parsing the picture set needs the sequence set it names. An
      // id not stored yet passes null.
      const H264HdrSeqParSet* named =
          H264HdrPictParSet::PeekSeqParameterSetId(nal, unit, &spsId) ? sets_.GetSeqParSet(spsId) : nullptr;
      if (pps.ParseNal(nal, unit, named)) {
        sets_.Store(pps);
        havePictParSet = true;
        setEnds = true;
        continue;
      }
    }
    // Units before the first usable picture set are skipped without being judged; the strict check
    // at the end of the loop applies only after it.
    if (!havePictParSet) continue;
    if ((type == NalSlice || type == NalSliceIdr) && slice_.ParseNal(nal, left, sets_)) {
      if (!configEnd) return false;
      // The slice may name any stored set, not just the latest. Neither lookup is tested for null,
      // so ParseNal must succeed only when both sets are in sets_.
      const H264HdrPictParSet* used = sets_.GetPictParSet(slice_.pic_parameter_set_id);
      pps_ = *used;
      sps_ = *sets_.GetSeqParSet(used->seq_parameter_set_id);
      SetConfigData(first, static_cast<uint32_t>(configEnd - first));
      SetDetected(true);
      return true;
    }
    // Between the sets and the first slice only units of the first edition.
    if ((nal[0] & 0x80) || type < NalSlice || type > NalFiller) return false;
  }
  return false;
}

bool H264StreamDescriptor::DetectParameterSets(const std::vector<std::vector<uint8_t>>& seqParSets,
                                               const std::vector<std::vector<uint8_t>>& pictParSets) {
  Reset();
  resume_pos = nullptr;
  sps_.Reset();
  pps_.Reset();
  slice_.Reset();
  sets_.Clear();
  std::vector<uint8_t> config;
  // Adds a 4-byte start code, so a 10-byte set takes 14 bytes. Only sets that parsed are kept.
  const auto keep = [&config](const std::vector<uint8_t>& nal) {
    config.insert(config.end(), {0, 0, 0, 1});
    config.insert(config.end(), nal.begin(), nal.end());
  };
  for (const std::vector<uint8_t>& nal : seqParSets) {
    H264HdrSeqParSet sps;
    const auto size = static_cast<uint32_t>(nal.size());
    if (size == 0 || (nal[0] & 0x1F) != NalSeqParSet || !sps.ParseNal(nal.data(), size)) continue;
    sets_.Store(sps);
    keep(nal);
  }
  // Runs after all sequence sets are stored, since each picture set looks up its own by id.
  for (const std::vector<uint8_t>& nal : pictParSets) {
    const auto size = static_cast<uint32_t>(nal.size());
    uint32_t spsId = 0;
    if (size == 0 || (nal[0] & 0x1F) != NalPictParSet ||
        !H264HdrPictParSet::PeekSeqParameterSetId(nal.data(), size, &spsId))
      continue;
    const H264HdrSeqParSet* named = sets_.GetSeqParSet(spsId);
    H264HdrPictParSet pps;
    if (!named || !pps.ParseNal(nal.data(), size, named)) continue;
    sets_.Store(pps);
    keep(nal);
    // Later sets are still stored and kept in the configuration; only the choice of pair is
    // already made.
    if (pps_.IsValid()) continue;
    // The first usable pair describes the stream.
    pps_ = pps;
    sps_ = *named;
  }
  // Sequence sets alone are not enough; they are dropped so that a failure leaves sets_ empty.
  if (!pps_.IsValid()) {
    sets_.Clear();
    return false;
  }
  sets_.Activate(sps_.seq_parameter_set_id);
  SetConfigData(config.data(), static_cast<uint32_t>(config.size()));
  SetDetected(true);
  return true;
}

}  // namespace SPL_H264
