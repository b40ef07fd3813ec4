#pragma once
// Runs MPEG-4 visual bytes through the library's processors and keeps what
// a listener of the stream heard.

#include <string>
#include <vector>

#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/mpeg4/mpeg4_parser_consumer.h"
#include "spl/mpeg4/mpeg4_stream.h"
#include "spl/parser_processor.h"
#include "spl/parser_processor_in_place.h"
#include "spl/tests/header_recorder.h"

namespace spl_test {

using Mpeg4Processor =
    SPL::ParserProcessor<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>;
using Mpeg4InPlace =
    SPL::ParserProcessorInPlace<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>;
using Mpeg4Recorder =
    HeaderRecorder<SPL_MPEG4::MPEG4HdrUD, SPL_MPEG4::MPEG4HdrGOV, SPL_MPEG4::MPEG4HdrVidObj,
                   SPL_MPEG4::MPEG4HdrVidObjLayer, SPL_MPEG4::MPEG4HdrVidObjPlane, SPL_MPEG4::MPEG4HdrVisObjStart,
                   SPL_MPEG4::MPEG4HdrVisObjSeqStart>;

inline Mpeg4Recorder RunMpeg4(const std::vector<uint8_t>& bytes, const FeedOptions& options = {}) {
  return RunWhole<Mpeg4Processor, Mpeg4Recorder>(bytes, options);
}

// One line per event: state, offset and the fields that tell headers apart.
std::vector<std::string> Describe(const Mpeg4Recorder& recorder);

}  // namespace spl_test
