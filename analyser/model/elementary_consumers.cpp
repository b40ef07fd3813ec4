/*
 * Finds the consumer for an elementary stream by trying a fixed table of stream types in order and
 * taking the first that attaches. The flag ending each row tells whether that type is also tried
 * for a system stream; only MPEG video and MPEG audio are.
 */
#include "analyser/model/elementary_consumers.h"

#include "analyser/model/audio_consumers.h"
#include "analyser/model/h264_consumer.h"
#include "analyser/model/mpeg4_consumer.h"
#include "analyser/model/vc1_consumer.h"
#include "analyser/model/ves_consumer.h"
#include "spl/aac/aac_stream.h"
#include "spl/ac3/ac3_stream.h"
#include "spl/aes/aes_stream.h"
#include "spl/h264/h264_stream.h"
#include "spl/lpcm/lpcm_stream.h"
#include "spl/mpeg4/mpeg4_stream.h"
#include "spl/subp/subp_stream.h"
#include "spl/vc1/vc1_stream.h"
#include "spl/ves/ves_stream.h"

namespace {

// In the order a carried stream is tested.
const ElementaryConsumerRow kElementaryConsumers[] = {
    {"MPEG video", &AttachConsumerTo<SPL_VES::VESStream, CVESConsumer>, true},
    {"MPEG audio", &AttachConsumerTo<SPL_AES::AESStream, CAESConsumer>, true},
    {"H.264", &AttachConsumerTo<SPL_H264::H264Stream, CH264Consumer>, false},
    {"AC-3", &AttachConsumerTo<SPL_AC3::AC3Stream, CAC3Consumer>, false},
    {"AAC", &AttachConsumerTo<SPL_AAC::AACStream, CAACConsumer>, false},
    {"LPCM", &AttachConsumerTo<SPL_LPCM::LPCMStream, CLPCMConsumer>, false},
    {"sub-pictures", &AttachConsumerTo<SPL_SUBP::SUBPStream, CSUBPConsumer>, false},
    {"MPEG-4 visual", &AttachConsumerTo<SPL_MPEG4::MPEG4Stream, CMPEG4Consumer>, false},
    {"VC-1", &AttachConsumerTo<SPL_VC1::VC1Stream, CVC1Consumer>, false},
};

}  // namespace

// Gives null for a null stream, and also when no permitted row attaches, so a null result alone
// does not tell the two apart.
CStreamConsumer* AttachElementaryConsumer(CAnalysisSession& session, SPL::BaseStream* inner, bool systemStream) {
  if (!inner) return nullptr;
  for (const ElementaryConsumerRow& row : kElementaryConsumers) {
    if (systemStream && !row.inSystemStreams) continue;
    // A null from attach just moves on to the next row; the first consumer ends the search, so a
    // stream never gets two from one call.
    if (CStreamConsumer* consumer = row.attach(session, *inner)) return consumer;
  }
  return nullptr;
}
