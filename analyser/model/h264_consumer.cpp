#include "analyser/model/h264_consumer.h"

#include "analyser/model/snapshot.h"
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
        OnParameterSet<CH264HdrSeqParSetElement>(position, *h, h->seq_parameter_set_id, seqParSets_);
      break;
    case PictParSet:
      if (const auto* h = HeaderOf<H264HdrPictParSet>(event))
        OnParameterSet<CH264HdrPictParSetElement>(position, *h, h->pic_parameter_set_id, pictParSets_);
      break;
    case SEI:
      if (const auto* h = HeaderOf<H264HdrSEI>(event); h && MakesElements()) Emit<CH264HdrSEIElement>(position, *h);
      break;
    case Slice:
      if (const auto* h = HeaderOf<H264HdrSlice>(event)) OnSlice(position, *h);
      break;
    case AccessUD:
      if (const auto* h = HeaderOf<H264HdrAccessUD>(event); h && MakesElements())
        Emit<CH264HdrAccessUDElement>(position, *h);
      break;
    case Filler:
      if (const auto* h = HeaderOf<H264HdrFiller>(event); h && MakesElements()) Emit<CH264HdrFillerElement>(position, *h);
      break;
    default:
      break;
  }
}

template <class Element, class Header, size_t N>
void CH264Consumer::OnParameterSet(int64_t position, const Header& set, uint32_t id,
                                   std::array<std::shared_ptr<const Header>, N>& sets) {
  if (id >= N) return;
  std::shared_ptr<const Header>& stored = sets[id];
  stored = SnapshotReusing(set, stored);
  if (!stored) {
    Session().NoteOutOfMemory();
    return;
  }
  if (MakesElements()) Emit<Element>(position, stored);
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
  // The slice points at its sets: the store keeps them as long as it.
  CElementStore* store = Session().GetElementStore();
  if (context && store && !store->Keep(context)) {
    Session().NoteOutOfMemory();
    return;
  }
  Emit<CH264HdrSliceElement>(position, slice, context.get(), pictureCount_);
}
