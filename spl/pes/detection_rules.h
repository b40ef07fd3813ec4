#pragma once
// How a packet container's payload detector (DetectStreams) reads the DVD
// sub-streams of private stream 1 and which detected formats get a final
// stream. The defaults are the analyser's reading: every sub-stream id of a
// DVD range gets a detector, one LPCM header recognises an LPCM sub-stream,
// a sub-picture needs its header to parse, and every detected format is
// shown as a stream. A user that only follows one video stream (the picture
// indexer) narrows the ranges, waits for LPCM headers that agree, stops at
// an unknown sub-stream id and makes no stream it will never read.

#include <cstdint>

namespace SPL {

struct DetectionRules {
  // Last sub-stream id of the AC-3 and of the LPCM range of private stream 1
  // (the ranges start at 0x80 and 0xA0).
  uint8_t ac3SubStreamLast = 0x9F;
  uint8_t lpcmSubStreamLast = 0xBF;
  // A sub-stream id outside every DVD range ends the sub-stream handling of
  // its private stream 1 (which then counts as detected once the sub-streams
  // seen before it are), instead of being passed over.
  bool unknownSubStreamEndsDetection = false;
  // Plausible LPCM headers with the same format needed to recognise an LPCM
  // sub-stream (1: the first header that parses).
  int lpcmAgreeingHeaders = 1;
  // A sub-picture sub-stream is recognised at its first packet start without
  // parsing its header.
  bool subPictureAtUnitStart = false;
  // Which detected formats get a final stream (one that takes no payload
  // otherwise only costs memory and time).
  bool streamForPadding = true;
  bool streamForSubtitles = true;
  bool streamForSubPictures = true;
  bool streamForAES3 = true;
  // An H.264 stream's parser starts from the parameter sets its probe read,
  // so the slices of a stream cut before its first sets are read too.
  bool primeH264FromProbe = false;
  // An MPEG video stream's finder passes over slice start codes, which
  // make no event (VESParser::SetPassOverSlices): for a user that reads
  // only the headers.
  bool passOverMpegVideoSlices = false;
  // An MPEG video stream announces picture headers whose coding type no
  // picture can have, not valid (VESParserConsumer::
  // SetAnnounceUnreadablePictures): for a user that counts the pictures a
  // decoder shows.
  bool announceUnreadableMpegPictures = false;

  // Whether a sub-stream id lies in one of the DVD ranges (sub-pictures,
  // and the ranges that other audio formats use), so that it is not unknown.
  static constexpr bool IsKnownSubStreamRange(uint8_t id) {
    return (id >= 0x20 && id <= 0x3F) || (id >= 0x60 && id <= 0x7F) || (id >= 0x80 && id <= 0x8F) ||
           (id >= 0xA0 && id <= 0xBF) || (id >= 0xC0 && id <= 0xC7);
  }
};

}  // namespace SPL
