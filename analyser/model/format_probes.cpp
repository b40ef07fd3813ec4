#include "analyser/model/format_probes.h"

#include "analyser/model/ves_consumer.h"
#include "spl/container_check.h"
#include "spl/parser_processor.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"
#include "spl/ves/ves_stream_detector.h"

namespace {

using VesProcessor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;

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
    // AC-3 (refused), ADTS AAC and MPEG audio (refused) join here, in that order.
    {"MPEG video", CAnalysisSession::kStreamVideo, &DetectWith<SPL_VES::VESStreamDetector>,
     &StartElementaryStream<VesProcessor, CVESConsumer>, nullptr},
    // H.264, MPEG-4 visual and VC-1 join here, in that order.
};

}  // namespace

std::span<const FormatRow> DefaultProbeOrder() { return kProbeOrder; }
