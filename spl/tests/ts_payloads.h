#pragma once
// The payload of one PID's PES packets as the transport-stream demultiplexer
// hands it to the stream of the format it detected: a session-like run
// (pre-scan, end of detection, parse) with a listener on that stream.

#include <cstdint>
#include <vector>

#include "spl/tests/audio_run.h"

namespace spl_test {

// The payload pieces of pid's PES packets (unitStart on the first piece of
// each packet), in file order; empty when the PID's format was not found.
std::vector<PayloadPiece> TsDemuxedPayload(const std::vector<uint8_t>& ts, uint16_t pid, uint32_t packetSize = 188);

}  // namespace spl_test
