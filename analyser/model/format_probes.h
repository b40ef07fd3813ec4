#pragma once
// The order in which the session tries the formats on the first bytes of a
// file, as a table of rows. The session acts on the first row whose detect
// accepts the data: a row without start refuses the file
// (VFW_E_UNSUPPORTED_STREAM); otherwise start creates the library processor
// and the consumer of its stream and hands both to the session, the kind is
// set, and a row with a pre-scan has its multiplex scanned before the parse.
//
// A format joins with one row in format_probes.cpp, at its place in the
// order, plus its consumer. An elementary stream needs no code of its own:
//
//   {"H.264", CAnalysisSession::kStreamH264, &DetectWith<SPL_H264::H264StreamDescriptor>,
//    &StartElementaryStream<H264Processor, CH264Consumer>, nullptr},
//
// A multiplex writes its start (processor and root consumer) and a
// MultiplexScan; a probe with another signature gets a small detect function.

#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "analyser/model/analysis_session.h"
#include "platform/com/hresult.h"
#include "spl/parser_processor_base.h"

// How the session pre-scans a multiplex before the parse: it reads steps from
// the start until complete says every stream has been found, the end of the
// input, or PrescanLimit bytes; the multiplex is refused when found is false,
// and settle then turns what the scan detected into the streams of the parse.
struct MultiplexScan {
  bool (*complete)(SPL::ParserProcessorBase& processor);  // may be null: scan to the limit
  bool (*found)(SPL::ParserProcessorBase& processor);
  void (*settle)(SPL::ParserProcessorBase& processor);    // may be null
};

struct FormatRow {
  const char* name;
  CAnalysisSession::StreamKind kind;
  // True when the data is of this format; may leave a parameter for start
  // (a transport stream's packet size).
  bool (*detect)(const uint8_t* data, uint32_t size, int32_t* parameter);
  // Null: the format is recognised and refused.
  HRESULT (*start)(CAnalysisSession& session, int32_t parameter);
  const MultiplexScan* prescan;  // null for elementary streams
};

// The order every session uses.
std::span<const FormatRow> DefaultProbeOrder();

// detect of a probe class with bool Detect(data, size).
template <class Probe>
bool DetectWith(const uint8_t* data, uint32_t size, int32_t* /*parameter*/) {
  Probe probe;
  return probe.Detect(data, size);
}

// start of an elementary stream: a new processor whose stream gets a new
// Consumer as its listener.
template <class Processor, class Consumer>
HRESULT StartElementaryStream(CAnalysisSession& session, int32_t /*parameter*/) {
  std::unique_ptr<Processor> processor(new (std::nothrow) Processor());
  if (!processor) return E_OUTOFMEMORY;
  Consumer* consumer = session.MakeConsumer<Consumer>();
  if (!consumer) return E_OUTOFMEMORY;
  processor->GetStream().AddListener(consumer);
  session.SetProcessor(std::move(processor));
  return S_OK;
}
