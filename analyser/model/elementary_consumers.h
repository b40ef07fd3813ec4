#pragma once
// The elementary streams that container consumers (program stream, MPEG-1
// system stream) hand a consumer to: when a multiplex announces a new
// stream, the stream it carries is tested against these rows in order and
// gets the consumer of the first row it matches. A stream of none of them
// gets no consumer; its packets are still described.
//
// A format joins with one row in elementary_consumers.cpp:
//   {"H.264", &AttachConsumerTo<SPL_H264::H264Stream, CH264Consumer>, false},

#include "analyser/model/analysis_session.h"
#include "analyser/model/stream_consumer.h"
#include "spl/base_stream.h"

struct ElementaryConsumerRow {
  const char* name;
  // A new consumer attached to the stream when it is of the row's class,
  // else null.
  CStreamConsumer* (*attach)(CAnalysisSession& session, SPL::BaseStream& stream);
  // MPEG-1 system streams carry MPEG video and audio only.
  bool inSystemStreams;
};

// Attaches the consumer of the first matching row (system streams consider
// only their rows). Null when no row matches, inner is null or the consumer
// cannot be allocated.
CStreamConsumer* AttachElementaryConsumer(CAnalysisSession& session, SPL::BaseStream* inner, bool systemStream);
