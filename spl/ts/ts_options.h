#pragma once
// How a transport stream reads its tables and which PIDs it follows. The
// defaults are the analyser's reading: every stream type whose payload the
// library can show gets a PID stream, the tables are taken as they come,
// and detection waits for the PMT of every program of the PAT. A user that
// only follows the first video stream (the picture indexer) takes the
// stream types it can index or must recognise, checks the PMT's CRC_32,
// knows the PMT PIDs some broadcasters use without a PAT, and stops waiting
// for a PMT that never comes.

#include <cstdint>

#include "spl/pes/detection_rules.h"

namespace SPL_TS {

// Which PMT entries get a PID stream (TSTransportStream::IsSupportedStreamType).
enum class E_StreamTypeSet : int32_t {
  // MPEG-1/2 video and audio, AAC, MPEG-4 visual and systems, H.264, AC-3
  // (0x81), and private data (6) registered as AC-3 or SMPTE 302M or
  // carrying DVB subtitles.
  Library,
  // MPEG-1/2 video and audio, AAC in ADTS (0x0F) and LATM (0x11), MPEG-4
  // visual, H.264, AC-3 (0x81), VC-1 (0xEA with its registration), and
  // private data (6) registered as AC-3 or SMPTE 302M, or carrying an AC-3
  // or MPEG-4 audio descriptor.
  Indexer,
};

struct TSOptions {
  E_StreamTypeSet streamTypes = E_StreamTypeSet::Library;
  // A program of the PAT whose PMT has not come stops holding up detection
  // once one table PID has brought more than this many PMT sections (the
  // PMTs of the other programs keep repeating; that one is missing). 0: it
  // holds detection up for good.
  uint32_t pmtGraceSections = 0;
  // PIDs 0x1FC8 to 0x1FCF carry PMTs even before a PAT names them.
  bool pmtPIDRange = false;
  // A PMT section whose CRC_32 is wrong is dropped (the PAT's is always
  // checked).
  bool checkPMTCRC = false;
  // The PES layer of every PID stream: how its payload detector reads the
  // stream, and whether PES headers need sound fields (PSPesPacket::Parse).
  SPL::DetectionRules detection;
  bool checkPESHeaderFields = true;
  // MPEG-4 systems streams (stream_type 0x12, 0x13) are read through their
  // ES descriptors (TSStreamPIDSL): H.264 and AAC in SL packets get their
  // streams once the object descriptor stream has described them.
  bool mpeg4SystemsStreams = false;
};

// The PMT PIDs of the range TSOptions::pmtPIDRange names.
constexpr bool IsPMTRangePID(uint16_t pid) { return pid >= 0x1FC8 && pid <= 0x1FCF; }

}  // namespace SPL_TS
