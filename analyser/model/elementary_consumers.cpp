#include "analyser/model/elementary_consumers.h"


#include "analyser/model/ves_consumer.h"
#include "spl/ves/ves_stream.h"

namespace {

// In the order a carried stream is tested. MPEG audio, H.264, AC-3, AAC,
// LPCM, sub-pictures, MPEG-4 and VC-1 join after MPEG video, in that order.
const ElementaryConsumerRow kElementaryConsumers[] = {
    {"MPEG video", &AttachConsumerTo<SPL_VES::VESStream, CVESConsumer>, true},
};

}  // namespace

CStreamConsumer* AttachElementaryConsumer(CAnalysisSession& session, SPL::BaseStream* inner, bool systemStream) {
  if (!inner) return nullptr;
  for (const ElementaryConsumerRow& row : kElementaryConsumers) {
    if (systemStream && !row.inSystemStreams) continue;
    if (CStreamConsumer* consumer = row.attach(session, *inner)) return consumer;
  }
  return nullptr;
}
