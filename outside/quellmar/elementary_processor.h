#pragma once
// The parsing library's processor for a video elementary stream read
// without a container, as the index builder runs it: its stream announces
// each unit (sequence and picture headers, parameter sets, slices) with the
// unit's file offset.

#include <memory>

#include "outside/common/outside_media_types.h"
#include "spl/parser_processor_base.h"

namespace SPL {
class BaseNotify;
class StreamStateHelper;
}  // namespace SPL

namespace quellmar {

struct ElementaryProcessor {
  std::unique_ptr<SPL::ParserProcessorBase> processor;
  SPL::StreamStateHelper* stream = nullptr;  // announces to the listener given
};

// Empty when memory runs out.
ElementaryProcessor MakeElementaryProcessor(outside::VideoCodec codec, SPL::BaseNotify* listener);

}  // namespace quellmar
