#pragma once
// Runs H.264 bytes through the library's processors and returns what a
// listener of the stream heard.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_stream.h"
#include "spl/parser_processor.h"
#include "spl/parser_processor_in_place.h"
#include "spl/tests/feed.h"
#include "spl/tests/h264_recorder.h"

namespace spl_test {

using H264Processor = SPL::ParserProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;
using H264InPlace =
    SPL::ParserProcessorInPlace<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;

// A test name from a fixture's file name: "es_h264_hrd.264" gives "EsH264Hrd".
std::string FixtureTestName(const char* file);

// A bare elementary stream read as the analysis session reads a file.
std::vector<H264Event> RunH264(const std::vector<uint8_t>& bytes, const FeedOptions& options = {});
// Payload handed to an in-place processor in pieces, as a container does.
std::vector<H264Event> RunH264InPieces(const std::vector<uint8_t>& bytes, const std::function<uint32_t()>& nextPiece,
                                       uint32_t capacity = H264InPlace::kDefaultCapacity);

}  // namespace spl_test
