#pragma once
// Runs MPEG-1/2 video bytes through the library's processors and returns
// what a listener of the stream heard.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "spl/parser_processor.h"
#include "spl/parser_processor_in_place.h"
#include "spl/tests/feed.h"
#include "spl/tests/ves_recorder.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"

namespace spl_test {

using VesProcessor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;
using VesInPlace = SPL::ParserProcessorInPlace<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;

// A bare elementary stream read as the analysis session reads a file.
std::vector<VesEvent> RunVes(const std::vector<uint8_t>& bytes, const FeedOptions& options = {});
// Payload handed to an in-place processor in pieces, as a container does.
std::vector<VesEvent> RunVesInPieces(const std::vector<uint8_t>& bytes, const std::function<uint32_t()>& nextPiece,
                                     bool passOverSlices = false);

// A cyclic list of sizes.
std::function<uint32_t()> Sizes(std::vector<uint32_t> sizes);

}  // namespace spl_test
