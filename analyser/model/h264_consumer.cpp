#include "analyser/model/h264_consumer.h"

#include <algorithm>
#include <new>
#include <span>
#include <utility>

#include "analyser/model/snapshot.h"
#include "spl/h264/h264_nal_header.h"
#include "spl/h264/h264_stream.h"

using namespace SPL_H264;

void CH264Consumer::Notify(SPL::StreamStateHelper* source) {
  if (!source) return;
  SPL::BaseEvent* event = source->GetEvent();
  if (!event) return;
  const int64_t position = event->GetOffset();
  // The state names the header; the cast checks it.
  switch (source->GetState()) {
    case SeqParSet:
      if (const auto* h = HeaderOf<H264HdrSeqParSet>(event))
        OnParameterSet(*event, *h, h->seq_parameter_set_id, nullptr, seqParSets_, rawSeqParSets_,
                       h264_unit_record::SeqParSet);
      break;
    case PictParSet:
      if (const auto* h = HeaderOf<H264HdrPictParSet>(event)) {
        // A picture parameter set is parsed with its sequence parameter set.
        const uint32_t sps = h->seq_parameter_set_id;
        const void* readWith = sps < seqParSets_.size() ? seqParSets_[sps].get() : nullptr;
        OnParameterSet(*event, *h, h->pic_parameter_set_id, readWith, pictParSets_, rawPictParSets_,
                       h264_unit_record::PictParSet);
      }
      break;
    case SEI:
      if (const auto* h = HeaderOf<H264HdrSEI>(event); h && MakesElements()) OnSei(position, *h);
      break;
    case Slice:
      if (const auto* h = HeaderOf<H264HdrSlice>(event)) OnSlice(position, *h);
      break;
    case AccessUD:
      if (const auto* h = HeaderOf<H264HdrAccessUD>(event); h && MakesElements())
        Stage(position, h264_unit_record::AccessUD(position, h->primary_pic_type));
      break;
    case Filler:
      if (HeaderOf<H264HdrFiller>(event) && MakesElements()) Stage(position, h264_unit_record::Filler(position));
      break;
    default:
      break;
  }
}

void CH264Consumer::Stage(int64_t position, const h264_unit_record::Packed& record) {
  CElementStore* store = Session().GetElementStore();
  if (store && !store->StageUnit(position, record)) Session().NoteOutOfMemory();
}

int64_t CH264Consumer::Keep(const std::shared_ptr<const void>& shared) {
  CElementStore* store = Session().GetElementStore();
  if (!store) return -1;
  const int64_t kept = store->Keep(shared);
  if (kept < 0) Session().NoteOutOfMemory();
  return kept;
}

namespace {

// The bytes of the unit an event carries: from its start code, if it has
// one, to the next start code or the end of the data.
std::span<const uint8_t> UnitBytes(const SPL::BaseEvent& event) {
  const uint8_t* data = event.GetData();
  const uint32_t size = event.GetSize();
  const uint32_t startCode = StartCodeLength(data, size);
  if (!data || startCode == 0 || size <= startCode) return {data, data ? size : 0u};
  return {data, startCode + NalUnitSize(data + startCode, size - startCode)};
}

}  // namespace

template <class Header, size_t N>
void CH264Consumer::OnParameterSet(const SPL::BaseEvent& event, const Header& set, uint32_t id, const void* readWith,
                                   std::array<std::shared_ptr<const Header>, N>& sets, std::array<RawSet, N>& raws,
                                   h264_unit_record::Packed (*record)(int64_t, int64_t)) {
  if (id >= N) return;
  const int64_t position = event.GetOffset();
  std::shared_ptr<const Header>& stored = sets[id];
  RawSet& raw = raws[id];
  const std::span<const uint8_t> bytes = UnitBytes(event);
  // The same bytes read with the same set: the set stored is this one.
  const bool repeated = stored && raw.readWith == readWith && bytes.size() == raw.bytes.size() &&
                        std::equal(bytes.begin(), bytes.end(), raw.bytes.begin());
  if (!repeated) {
    stored = SnapshotReusing(set, stored);
    raw.readWith = readWith;
    try {
      raw.bytes.assign(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
      // Without its bytes the next repeat is compared as a parsed set.
      raw.bytes.clear();
      raw.readWith = &raw;
    }
  }
  if (!stored) {
    Session().NoteOutOfMemory();
    return;
  }
  if (!MakesElements()) return;
  // The record names the set the store keeps for it.
  if (const int64_t kept = Keep(stored); kept >= 0) Stage(position, record(position, kept));
}

void CH264Consumer::OnSei(int64_t position, const H264HdrSEI& sei) {
  CH264SeiFields fields(sei);
  if (h264_unit_record::CanPack(fields))
    Stage(position, h264_unit_record::Sei(position, fields));
  else
    Emit<CH264HdrSEIElement>(position, std::move(fields));
}

std::shared_ptr<const H264SliceContext> CH264Consumer::ContextOf(uint32_t pictParSetId) {
  if (pictParSetId >= pictParSets_.size()) return nullptr;
  const H264PictParSetSnapshot& pps = pictParSets_[pictParSetId];
  if (!pps || pps->seq_parameter_set_id >= seqParSets_.size()) return nullptr;
  const H264SeqParSetSnapshot& sps = seqParSets_[pps->seq_parameter_set_id];
  if (!sps) return nullptr;
  std::shared_ptr<const H264SliceContext>& context = contexts_[pictParSetId];
  if (!context || context->seqParSet != sps || context->pictParSet != pps) {
    context = Snapshot(H264SliceContext{sps, pps});
    if (!context) Session().NoteOutOfMemory();
  }
  return context;
}

void CH264Consumer::OnSlice(int64_t position, const H264HdrSlice& slice) {
  if (!MakesElements()) return;
  std::shared_ptr<const H264SliceContext> context = ContextOf(slice.pic_parameter_set_id);
  if (context) {
    slices_.AddSlice(slice, *context->seqParSet);
    if (slices_.IsNewPicture()) ++pictureCount_;
  } else if (pictureCount_ == 0) {
    // Slices read with sets this consumer never met cannot be told apart
    // into pictures: they belong to the current one, the first at least.
    pictureCount_ = 1;
  }
  // The record names the sets the store keeps for it.
  int64_t kept = -1;
  if (context && (kept = Keep(context)) < 0) return;
  Stage(position, h264_unit_record::Slice(position, CH264SliceFields(slice), kept, pictureCount_));
}
