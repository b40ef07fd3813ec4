#pragma once
// The formats the PES payload detector recognises, one slot each. A slot
// holds PESFormatPending until its format's parser exists; then one line
// names the probe and the processor's parts, e.g.
//   using AACSlot = PESFormat<SPL_AAC::AACStreamDescriptor, SPL_AAC::AACParser,
//                             SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>;
// with the format's headers included here. Nothing else changes.

#include "spl/pes/pes_format.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"
#include "spl/ves/ves_stream_detector.h"

namespace SPL {

using MPEGVideoSlot =
    PESFormat<SPL_VES::VESStreamDetector, SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;
using MPEGAudioSlot = PESFormatPending;  // SPL_AES: AESStreamDescriptor, AESParser, AESParserConsumer, AESStream
using AACSlot = PESFormatPending;        // SPL_AAC: AACStreamDescriptor, AACParser, AACParserConsumer, AACStream
using AC3Slot = PESFormatPending;        // SPL_AC3: AC3StreamDescriptor, AC3Parser, AC3ParserConsumer, AC3Stream
using H264Slot = PESFormatPending;       // SPL_H264: H264StreamDescriptor, H264Parser, H264ParserConsumer, H264Stream
using MPEG4Slot = PESFormatPending;  // SPL_MPEG4: MPEG4StreamDescriptor, MPEG4Parser, MPEG4ParserConsumer, MPEG4Stream
using VC1Slot = PESFormatPending;    // SPL_VC1: VC1StreamDescriptor, SPL_VES::VESParser, VC1ParserConsumer, VC1Stream
using AES3Slot = PESFormatPending;   // PESPacketFormat<SPL_AES3::AES3StreamDescriptor>

}  // namespace SPL
