#include "mainprog/backend/sources/avi_h26x_pictures.h"

#include <algorithm>
#include <limits>

#include "outside/common/decoding_order_times.h"
#include "spl/base_event_parser.h"
#include "spl/h263/h263_hdr_picture.h"
#include "spl/h264/h264_hdr_slice.h"

namespace {

// Where the next Annex B start code (00 00 01) at or after `from` begins,
// `size` when none does.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i + 2 < size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  return size;
}

// A chunk's stamp in frame slots: it starts at its slot and lasts one.
outside::UnitStamp SlotStamp(uint32_t slot) {
  outside::UnitStamp stamp;
  stamp.hasStart = stamp.hasStop = true;
  stamp.start = slot;
  stamp.stop = int64_t(slot) + 1;
  return stamp;
}

}  // namespace

int32_t H263SampleType(const uint8_t* data, size_t size) {
  SPL_H263::H263HdrPicture picture;
  if (!picture.Parse(data, uint32_t(std::min<size_t>(size, std::numeric_limits<uint32_t>::max())))) return -1;
  return picture.picture_type == SPL_H263::Picture_I || picture.picture_type == SPL_H263::Picture_EI ? 0 : 1;
}

bool H264ChunkReader::Read(const uint8_t* data, size_t size, Picture* picture) {
  bool found = false;
  for (size_t start = FindStartCode(data, size, 0); start < size;) {
    const size_t nal = start + 3;
    const size_t end = FindStartCode(data, size, nal);
    start = end;
    if (nal >= end || end - nal > std::numeric_limits<uint32_t>::max()) continue;
    // The slice events carry their header; parameter sets are kept by the consumer.
    auto* event = dynamic_cast<SPL::BaseEventParser<SPL_H264::H264HdrSlice>*>(
        consumer_.CreateEventNALU(int64_t(nal), data + nal, uint32_t(end - nal)));
    if (!event || !event->GetHeader()) continue;
    const SPL_H264::H264HdrSlice& slice = *event->GetHeader();
    const SPL_H264::H264ParameterSets& sets = consumer_.GetParameterSets();
    const SPL_H264::H264HdrPictParSet* pps = sets.GetPictParSet(slice.pic_parameter_set_id);
    const SPL_H264::H264HdrSeqParSet* sps = pps ? sets.GetSeqParSet(pps->seq_parameter_set_id) : nullptr;
    if (!sps) continue;
    slices_.AddSlice(slice, *sps);
    if (found) continue;
    found = true;
    picture->type = slice.IsIntra() ? 0 : slice.IsB() ? 2 : 1;
    picture->order = slices_.GetPictureNumber();
  }
  return found;
}

std::vector<uint32_t> ShownSlots(const std::vector<uint32_t>& slots, const std::vector<uint32_t>& ranks) {
  const size_t n = std::min(slots.size(), ranks.size());
  // As many pictures as any is decoded ahead of its display rank.
  size_t depth = 0;
  for (size_t j = 0; j < n; ++j)
    if (j > ranks[j]) depth = std::max<size_t>(depth, j - ranks[j]);
  // The chunk slots go in as the splitter stamps them, and come out as the
  // decoder filter hands them to the pictures.
  outside::DecodingOrderTimes times;
  times.SetTimesAreSlots(true);
  const int held = int(std::min<size_t>(depth, std::numeric_limits<int>::max()));
  std::vector<uint32_t> shown(n);
  size_t next = 0;
  auto take = [&] {
    // A picture left without a time (held back deeper than the times are
    // kept) takes the slot of the chunk at its own place.
    shown[next] = uint32_t(times.Take(SlotStamp(slots[next]), held).start);
    ++next;
  };
  for (size_t j = 0; j < n; ++j) {
    times.Add(SlotStamp(slots[j]));
    if (j >= depth) take();
  }
  while (next < n) take();
  return shown;
}
