#include "analyser/model/format_probes.h"

#include "analyser/model/ves_consumer.h"
#include "spl/aac/aac_parser.h"
#include "spl/aac/aac_parser_consumer.h"
#include "spl/aac/aac_stream.h"
#include "spl/aac/aac_stream_descriptor.h"
#include "spl/ac3/ac3_stream_descriptor.h"
#include "spl/aes/aes_stream_descriptor.h"
#include "spl/container_check.h"
#include "spl/parser_processor.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"
#include "spl/ves/ves_stream_detector.h"

namespace {

using VesProcessor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;
using AacProcessor = SPL::ParserProcessor<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>;

// The audio probes in strict mode: bare AC-3 and MPEG audio files are
// recognised only to be refused, so only a clean run of frames counts.
template <class Probe>
bool DetectStrict(const uint8_t* data, uint32_t size, int32_t* /*parameter*/) {
  Probe probe;
  return probe.Detect(data, size, true);
}

// ADTS files open; their frames become elements once the AAC consumer joins
// with the audio elements.
HRESULT StartAac(CAnalysisSession& session, int32_t /*parameter*/) {
  std::unique_ptr<AacProcessor> processor(new (std::nothrow) AacProcessor());
  if (!processor) return E_OUTOFMEMORY;
  session.SetProcessor(std::move(processor));
  return S_OK;
}

bool DetectForeignContainer(const uint8_t* data, uint32_t size, int32_t* /*parameter*/) {
  return SPL::IsForeignContainer(data, size);
}

// The multiplexes come first: a transport, program or system stream is
// analysed whatever its first bytes look like. Foreign containers are
// refused before the elementary-stream probes, which would find the streams
// inside them.
const FormatRow kProbeOrder[] = {
    // Transport stream, program stream (then bare PES packets), MPEG-1 system
    // stream and PVA (refused) join here, in that order.
    {"foreign container", CAnalysisSession::kStreamNone, &DetectForeignContainer, nullptr, nullptr},
    {"AC-3", CAnalysisSession::kStreamAC3, &DetectStrict<SPL_AC3::AC3StreamDescriptor>, nullptr, nullptr},
    {"ADTS AAC", CAnalysisSession::kStreamAAC, &DetectWith<SPL_AAC::AACStreamDescriptor>, &StartAac, nullptr},
    {"MPEG audio", CAnalysisSession::kStreamAudio, &DetectStrict<SPL_AES::AESStreamDescriptor>, nullptr, nullptr},
    {"MPEG video", CAnalysisSession::kStreamVideo, &DetectWith<SPL_VES::VESStreamDetector>,
     &StartElementaryStream<VesProcessor, CVESConsumer>, nullptr},
    // H.264, MPEG-4 visual and VC-1 join here, in that order.
};

}  // namespace

std::span<const FormatRow> DefaultProbeOrder() { return kProbeOrder; }
