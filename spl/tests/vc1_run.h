#pragma once
// Runs VC-1 bytes through the library's processors and keeps what a
// listener of the stream heard.

#include <string>
#include <vector>

#include "spl/parser_processor.h"
#include "spl/parser_processor_in_place.h"
#include "spl/tests/header_recorder.h"
#include "spl/vc1/vc1_parser_consumer.h"
#include "spl/vc1/vc1_stream.h"
#include "spl/ves/ves_parser.h"

namespace spl_test {

using Vc1Processor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>;
using Vc1InPlace = SPL::ParserProcessorInPlace<SPL_VES::VESParser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>;
using Vc1Recorder = HeaderRecorder<SPL_VC1::VC1HdrEntryPoint, SPL_VC1::VC1HdrPictureLayer, SPL_VC1::VC1HdrSequenceLayer>;

inline Vc1Recorder RunVc1(const std::vector<uint8_t>& bytes, const FeedOptions& options = {}) {
  return RunWhole<Vc1Processor, Vc1Recorder>(bytes, options);
}

// One line per event: state, offset and the fields that tell headers apart.
std::vector<std::string> Describe(const Vc1Recorder& recorder);

}  // namespace spl_test
