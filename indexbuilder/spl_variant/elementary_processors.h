#pragma once
// The parsing library's processors for the video elementary streams the
// index builder reads without a container (VC-1 is cut at start codes as
// MPEG video is).

#include "indexbuilder/spl_variant/index_spl_options.h"
#include "spl/h263/h263_parser.h"
#include "spl/h263/h263_parser_consumer.h"
#include "spl/h263/h263_stream.h"
#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_stream.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/mpeg4/mpeg4_parser_consumer.h"
#include "spl/mpeg4/mpeg4_stream.h"
#include "spl/parser_processor.h"
#include "spl/vc1/vc1_parser_consumer.h"
#include "spl/vc1/vc1_stream.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"

namespace SPL_INDEX {

using VesProcessor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;
using H264Processor = SPL::ParserProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;
using Mpeg4Processor =
    SPL::ParserProcessor<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>;
using Vc1Processor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>;
using H263Processor = SPL::ParserProcessor<SPL_H263::H263Parser, SPL_H263::H263ParserConsumer, SPL_H263::H263Stream>;

// A bare MPEG video stream read as the detection rules have the streams of
// a multiplex read.
inline void ApplyIndexOptions(VesProcessor& processor) {
  processor.GetParser().SetPassOverSlices(IndexDetectionRules().passOverMpegVideoSlices);
  processor.GetConsumer().SetAnnounceUnreadablePictures(IndexDetectionRules().announceUnreadableMpegPictures);
}

}  // namespace SPL_INDEX
