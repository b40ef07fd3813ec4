/*
 * Builds the index builder's processor that matches a codec, attaches the listener to its stream
 * and resets it, so the caller gets it ready to feed.
 */
#include "outside/quellmar/elementary_processor.h"

#include <new>
#include <type_traits>

#include "indexbuilder/spl_variant/elementary_processors.h"

namespace quellmar {
namespace {

template <class Processor>
ElementaryProcessor Make(SPL::BaseNotify* listener) {
  std::unique_ptr<Processor> processor(new (std::nothrow) Processor());
  if (!processor) return {};
  if constexpr (std::is_same_v<Processor, SPL_INDEX::VesProcessor>) SPL_INDEX::ApplyIndexOptions(*processor);
  processor->GetStream().AddListener(listener);
  processor->Reset();
  ElementaryProcessor made;
  made.stream = &processor->GetStream();
  // The move hands over ownership without moving the processor itself, so the stream pointer taken
  // above stays valid while the result keeps the processor.
  made.processor = std::move(processor);
  return made;
}

}  // namespace

ElementaryProcessor MakeElementaryProcessor(outside::VideoCodec codec, SPL::BaseNotify* listener) {
  switch (codec) {
    case outside::VideoCodec::Mpeg1:
    case outside::VideoCodec::Mpeg2: return Make<SPL_INDEX::VesProcessor>(listener);
    case outside::VideoCodec::H264: return Make<SPL_INDEX::H264Processor>(listener);
    case outside::VideoCodec::Mpeg4: return Make<SPL_INDEX::Mpeg4Processor>(listener);
    case outside::VideoCodec::Vc1: return Make<SPL_INDEX::Vc1Processor>(listener);
    case outside::VideoCodec::H263: return Make<SPL_INDEX::H263Processor>(listener);
  }
  // A codec value outside the cases gives the same empty result as failed memory.
  return {};
}

}  // namespace quellmar
