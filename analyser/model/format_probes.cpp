#include "analyser/model/format_probes.h"

#include "analyser/model/audio_consumers.h"
#include "analyser/model/container_consumers.h"
#include "analyser/model/h264_consumer.h"
#include "analyser/model/mpeg4_consumer.h"
#include "analyser/model/vc1_consumer.h"
#include "analyser/model/ves_consumer.h"
#include "spl/aac/aac_parser.h"
#include "spl/aac/aac_parser_consumer.h"
#include "spl/aac/aac_stream.h"
#include "spl/aac/aac_stream_descriptor.h"
#include "spl/ac3/ac3_stream_descriptor.h"
#include "spl/aes/aes_stream_descriptor.h"
#include "spl/container_check.h"
#include "spl/h264/h264_parser.h"
#include "spl/h264/h264_parser_consumer.h"
#include "spl/h264/h264_stream.h"
#include "spl/h264/h264_stream_descriptor.h"
#include "spl/mpeg4/mpeg4_parser.h"
#include "spl/mpeg4/mpeg4_parser_consumer.h"
#include "spl/mpeg4/mpeg4_stream.h"
#include "spl/mpeg4/mpeg4_stream_descriptor.h"
#include "spl/parser_processor.h"
#include "spl/ps/detect_pes.h"
#include "spl/ps/ps_program_stream.h"
#include "spl/ps/ps_program_stream_parser.h"
#include "spl/ps/ps_program_stream_parser_consumer.h"
#include "spl/pva/pva_stream_descriptor.h"
#include "spl/ss/ss_parser_consumer.h"
#include "spl/ss/ss_system_stream.h"
#include "spl/ss/ss_system_stream_descriptor.h"
#include "spl/ts/ts_stream_descriptor.h"
#include "spl/ts/ts_transport_stream.h"
#include "spl/ts/ts_transport_stream_parser.h"
#include "spl/ts/ts_transport_stream_parser_consumer.h"
#include "spl/vc1/vc1_parser_consumer.h"
#include "spl/vc1/vc1_stream.h"
#include "spl/vc1/vc1_stream_descriptor.h"
#include "spl/ves/ves_parser.h"
#include "spl/ves/ves_parser_consumer.h"
#include "spl/ves/ves_stream.h"
#include "spl/ves/ves_stream_detector.h"

namespace {

using VesProcessor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VES::VESParserConsumer, SPL_VES::VESStream>;
using AacProcessor = SPL::ParserProcessor<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream>;
using H264Processor = SPL::ParserProcessor<SPL_H264::H264Parser, SPL_H264::H264ParserConsumer, SPL_H264::H264Stream>;
using Mpeg4Processor =
    SPL::ParserProcessor<SPL_MPEG4::MPEG4Parser, SPL_MPEG4::MPEG4ParserConsumer, SPL_MPEG4::MPEG4Stream>;
using Vc1Processor = SPL::ParserProcessor<SPL_VES::VESParser, SPL_VC1::VC1ParserConsumer, SPL_VC1::VC1Stream>;
using PsProcessor =
    SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_PS::PSProgramStreamParserConsumer, SPL_PS::PSProgramStream>;
using TsProcessor = SPL::ParserProcessor<SPL_TS::TSTransportStreamParser, SPL_TS::TSTransportStreamParserConsumer,
                                        SPL_TS::TSTransportStream>;
using SsProcessor =
    SPL::ParserProcessor<SPL_PS::PSProgramStreamParser, SPL_SS::SSParserConsumer, SPL_SS::SSSystemStream>;

// Six transport packets in a row; the parameter is their size.
bool DetectTransportStream(const uint8_t* data, uint32_t size, int32_t* parameter) {
  SPL_TS::TSStreamDescriptor probe;
  if (!probe.Detect(data, size)) return false;
  *parameter = probe.GetPacketSize();
  return true;
}

// An MPEG-2 program stream, or PES packets without packs.
bool DetectProgramStream(const uint8_t* data, uint32_t size, int32_t* /*parameter*/) {
  return SPL_PS::DetectPES::IsProgramStream(data, size) || SPL_PS::DetectPES::IsPESStream(data, size);
}

// Six MPEG-1 packs, or a chain of MPEG-1 packets.
bool DetectSystemStream(const uint8_t* data, uint32_t size, int32_t* /*parameter*/) {
  SPL_SS::SSSystemStreamDescriptor probe;
  return probe.Detect(data, size) || probe.DetectPackets(data, size);
}

// How the multiplexes' payload detectors make their streams. Slices make no
// element, so the MPEG video finder passes over their start codes instead
// of stopping at each (the headers found and their bytes are the same).
SPL::DetectionRules AnalyserDetectionRules() {
  SPL::DetectionRules rules;
  rules.passOverMpegVideoSlices = true;
  return rules;
}

// A multiplex: its processor with the root consumer on its container.
template <class Processor, class Consumer>
HRESULT StartMultiplex(CAnalysisSession& session, int32_t /*parameter*/) {
  std::unique_ptr<Processor> processor(new (std::nothrow) Processor());
  if (!processor) return E_OUTOFMEMORY;
  processor->GetStream().SetDetectionRules(AnalyserDetectionRules());
  Consumer* consumer = session.MakeConsumer<Consumer>();
  if (!consumer) return E_OUTOFMEMORY;
  consumer->Listen(processor->GetStream());
  session.SetProcessor(std::move(processor));
  return S_OK;
}

// The pre-scan of a program or system stream reads to the limit; at least
// one stream must have its format. The detecting streams then become the
// streams of the parse (announced to the root consumer); streams found
// later are announced during the parse.
template <class Processor>
bool AnyStreamDetected(SPL::ParserProcessorBase& processor) {
  return static_cast<Processor&>(processor).GetStream().IsDetected(true);
}
template <class Processor>
void EndDetection(SPL::ParserProcessorBase& processor) {
  static_cast<Processor&>(processor).GetStream().ResetDetection();
}
const MultiplexScan kProgramScan{nullptr, &AnyStreamDetected<PsProcessor>, &EndDetection<PsProcessor>};
const MultiplexScan kSystemScan{nullptr, &AnyStreamDetected<SsProcessor>, &EndDetection<SsProcessor>};

// A transport stream: its processor claims packets of the probed size; the
// root consumer gives each PID stream its consumers.
HRESULT StartTransportStream(CAnalysisSession& session, int32_t packetSize) {
  std::unique_ptr<TsProcessor> processor(new (std::nothrow) TsProcessor());
  if (!processor) return E_OUTOFMEMORY;
  processor->GetConsumer().SetPacketSize(static_cast<uint8_t>(packetSize));
  processor->GetParser().SetPacketSize(static_cast<uint8_t>(packetSize));
  SPL_TS::TSOptions options = processor->GetStream().GetOptions();
  options.detection = AnalyserDetectionRules();
  processor->GetStream().SetOptions(options);
  CTSConsumer* consumer = session.MakeConsumer<CTSConsumer>();
  if (!consumer) return E_OUTOFMEMORY;
  consumer->Listen(processor->GetStream());
  session.SetProcessor(std::move(processor));
  return S_OK;
}

// The transport-stream pre-scan ends early once the PSI is complete and
// every PID stream knows its format; like the others it stops at the limit.
bool EveryStreamDetected(SPL::ParserProcessorBase& processor) {
  return static_cast<TsProcessor&>(processor).GetStream().IsDetected(false);
}
const MultiplexScan kTransportScan{&EveryStreamDetected, &AnyStreamDetected<TsProcessor>, &EndDetection<TsProcessor>};

// An MPEG video elementary stream, whose finder passes over slices as a
// multiplex's does.
HRESULT StartMpegVideo(CAnalysisSession& session, int32_t parameter) {
  const HRESULT hr = StartElementaryStream<VesProcessor, CVESConsumer>(session, parameter);
  if (SUCCEEDED(hr))
    static_cast<VesProcessor*>(session.GetProcessor())->GetParser().SetPassOverSlices(
        AnalyserDetectionRules().passOverMpegVideoSlices);
  return hr;
}

// The audio probes in strict mode: bare AC-3 and MPEG audio files are
// recognised only to be refused, so only a clean run of frames counts.
template <class Probe>
bool DetectStrict(const uint8_t* data, uint32_t size, int32_t* /*parameter*/) {
  Probe probe;
  return probe.Detect(data, size, true);
}

bool DetectForeignContainer(const uint8_t* data, uint32_t size, int32_t* /*parameter*/) {
  return SPL::IsForeignContainer(data, size);
}

// The multiplexes come first: a transport, program or system stream is
// analysed whatever its first bytes look like. Foreign containers are
// refused before the elementary-stream probes, which would find the streams
// inside them.
const FormatRow kProbeOrder[] = {
    {"transport stream", CAnalysisSession::kStreamTransport, &DetectTransportStream, &StartTransportStream,
     &kTransportScan},
    {"program stream", CAnalysisSession::kStreamProgram, &DetectProgramStream,
     &StartMultiplex<PsProcessor, CPSConsumer>, &kProgramScan},
    {"MPEG-1 system stream", CAnalysisSession::kStreamSystem, &DetectSystemStream,
     &StartMultiplex<SsProcessor, CSSConsumer>, &kSystemScan},
    {"PVA", CAnalysisSession::kStreamPVA, &DetectWith<SPL_PVA::PVAStreamDescriptor>, nullptr, nullptr},
    {"foreign container", CAnalysisSession::kStreamNone, &DetectForeignContainer, nullptr, nullptr},
    {"AC-3", CAnalysisSession::kStreamAC3, &DetectStrict<SPL_AC3::AC3StreamDescriptor>, nullptr, nullptr},
    {"ADTS AAC", CAnalysisSession::kStreamAAC, &DetectWith<SPL_AAC::AACStreamDescriptor>,
     &StartElementaryStream<AacProcessor, CAACConsumer>, nullptr},
    {"MPEG audio", CAnalysisSession::kStreamAudio, &DetectStrict<SPL_AES::AESStreamDescriptor>, nullptr, nullptr},
    {"MPEG video", CAnalysisSession::kStreamVideo, &DetectWith<SPL_VES::VESStreamDetector>, &StartMpegVideo, nullptr},
    {"H.264", CAnalysisSession::kStreamH264, &DetectWith<SPL_H264::H264StreamDescriptor>,
     &StartElementaryStream<H264Processor, CH264Consumer>, nullptr},
    {"MPEG-4 visual", CAnalysisSession::kStreamMPEG4, &DetectWith<SPL_MPEG4::MPEG4StreamDescriptor>,
     &StartElementaryStream<Mpeg4Processor, CMPEG4Consumer>, nullptr},
    {"VC-1", CAnalysisSession::kStreamVC1, &DetectWith<SPL_VC1::VC1StreamDescriptor>,
     &StartElementaryStream<Vc1Processor, CVC1Consumer>, nullptr},
};

}  // namespace

std::span<const FormatRow> DefaultProbeOrder() { return kProbeOrder; }
