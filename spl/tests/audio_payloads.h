#pragma once
// A minimal walk over the committed multiplexes, only for tests of the
// elementary-stream parsers: pulls the payload of one stream's PES packets
// out of a transport or program stream, piece by piece at its file offset,
// as a container would hand it to the stream's in-place processor. It reads
// what the fixtures hold (MPEG-2 PES headers, MPEG-1 ones in program
// streams) and passes over what it does not understand, so it never crashes
// on a mutant.

#include <cstdint>
#include <vector>

#include "spl/tests/audio_run.h"

namespace spl_test {

// The payload of the PES packets on pid, one piece per transport packet,
// the PES header removed. packetSize is 188, or 192 with a 4-byte arrival
// time stamp in front of each packet.
std::vector<PayloadPiece> TsPayload(const std::vector<uint8_t>& ts, uint32_t pid, uint32_t packetSize = 188);

// The payload of the PES packets of streamId in a program stream, one piece
// per packet. For private stream 1 (0xBD) only sub-stream subStreamId is
// taken, without its four header bytes (sub-stream id, frame count, first
// access unit pointer).
std::vector<PayloadPiece> PsPayload(const std::vector<uint8_t>& ps, uint8_t streamId, int subStreamId = -1);

// The whole payload of each PES packet.
std::vector<std::vector<uint8_t>> PacketPayloads(const std::vector<PayloadPiece>& pieces);
// Every piece's bytes, one after another.
std::vector<uint8_t> JoinPayload(const std::vector<PayloadPiece>& pieces);

}  // namespace spl_test
