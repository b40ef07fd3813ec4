#pragma once
// The formats the PES payload detector recognises, one slot each. A slot
// holds PESFormatPending until its format's parser exists; then one line
// names the probe and the processor's parts, e.g.
//   using AACSlot = PESFormat<SPL_AAC::AACStreamDescriptor, SPL_AAC::AACParser,
//                             SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>;
// with the format's headers included here. Nothing else changes.

#include "spl/aac/aac_parser.h"
#include "spl/aac/aac_parser_consumer.h"
#include "spl/aac/aac_stream.h"
#include "spl/aac/aac_stream_descriptor.h"
#include "spl/ac3/ac3_parser.h"
#include "spl/ac3/ac3_parser_consumer.h"
#include "spl/ac3/ac3_stream.h"
#include "spl/ac3/ac3_stream_descriptor.h"
#include "spl/aes/aes_parser.h"
#include "spl/aes/aes_parser_consumer.h"
#include "spl/aes/aes_stream.h"
#include "spl/aes/aes_stream_descriptor.h"
#include "spl/aes3/aes3_stream_descriptor.h"
#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_stream.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/mpeg4/mpeg4_parser_consumer.h"
#include "spl/mpeg4/mpeg4_stream.h"
#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/pes/pes_format.h"
#include "spl/vc1/vc1_parser_consumer.h"
#include "spl/vc1/vc1_stream.h"
#include "spl/vc1/vc1_stream_descriptor.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"
#include "spl/ves/ves_stream_detector.h"

namespace SPL {

using MPEGVideoSlot =
    PESFormat<SPL_VES::VESStreamDetector, SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;
using MPEGAudioSlot =
    PESFormat<SPL_AES::AESStreamDescriptor, SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream>;
using AACSlot =
    PESFormat<SPL_AAC::AACStreamDescriptor, SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>;
using AC3Slot =
    PESFormat<SPL_AC3::AC3StreamDescriptor, SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream>;
using H264Slot = PESFormat<SPL_H264::H264StreamDescriptor, SPL_H264::H264Parser, SPL_H264::H264ParserConsumer,
                           SPL_H264::H264Stream>;
using MPEG4Slot = PESFormat<SPL_MPEG4::MPEG4StreamDescriptor, SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer,
                            SPL_MPEG4::MPEG4Stream>;
using VC1Slot =
    PESFormat<SPL_VC1::VC1StreamDescriptor, SPL_VES::VESParser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>;
using AES3Slot = PESPacketFormat<SPL_AES3::AES3StreamDescriptor>;

}  // namespace SPL
