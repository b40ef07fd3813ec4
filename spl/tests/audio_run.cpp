/*
 * Turns audio bytes into the list of frames the matching processor reports, by two routes.
 * RunAudio sends a whole buffer through Feed into a plain processor; RunAudioPieces hands payload
 * pieces to an in-place processor and flushes it. Both pick a Format instantiation, which hangs a
 * FrameRecorder on the processor's stream before the first byte goes in, so no event is missed.
 * Notify then turns an event's header into an AudioFrame through the FrameOf overload for its
 * type. Processor and recorder are local to one call, so runs share no state.
 */
#include "spl/tests/audio_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "spl/aac/aac_parser.h"
#include "spl/aac/aac_parser_consumer.h"
#include "spl/aac/aac_stream.h"
#include "spl/ac3/ac3_parser.h"
#include "spl/ac3/ac3_parser_consumer.h"
#include "spl/ac3/ac3_stream.h"
#include "spl/aes/aes_parser.h"
#include "spl/aes/aes_parser_consumer.h"
#include "spl/aes/aes_stream.h"
#include "spl/base_notify.h"
#include "spl/parser_processor.h"
#include "spl/parser_processor_in_place.h"

namespace spl_test {

namespace {

AudioFrame FrameOf(int64_t offset, const SPL_AAC::AACHdr& h) {
  return {offset, h.aac_frame_length, h.duration, h.sampling_rate, h.channels};
}
AudioFrame FrameOf(int64_t offset, const SPL_AC3::AC3Hdr& h) {
  return {offset, h.frame_size, h.duration, h.sampling_rate, h.channels};
}
AudioFrame FrameOf(int64_t offset, const SPL_AES::AESHdr& h) {
  // Mode 3 is single channel in an MPEG audio header; the other modes carry two, so joint stereo
  // (mode 1) gives 2.
  return {offset, h.frame_length, h.duration, h.sampling_rate, h.mode == 3 ? 1 : 2};
}

template <class Header>
class FrameRecorder : public SPL::BaseNotify {
 public:
  // A failed ASSERT returns from this call only: the event is not recorded, the test is marked
  // failed and the run goes on.
  void Notify(SPL::StreamStateHelper* source) override {
    auto* event = dynamic_cast<SPL::BaseEventParser<Header>*>(source->GetEvent());
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(event->GetHeader()->IsValid());
    frames.push_back(FrameOf(event->GetOffset(), *event->GetHeader()));
  }
  std::vector<AudioFrame> frames;
};

// Header must be the type the Parser's events carry, or the cast in Notify gives null and the test
// fails.
template <class Parser, class Consumer, class Stream, class Header>
struct Format {
  using Plain = SPL::ParserProcessor<Parser, Consumer, Stream>;
  using InPlace = SPL::ParserProcessorInPlace<Parser, Consumer, Stream>;

  static std::vector<AudioFrame> Run(const std::vector<uint8_t>& bytes, const FeedOptions& options) {
    Plain processor;
    FrameRecorder<Header> recorder;
    processor.GetStream().AddListener(&recorder);
    Feed(processor, bytes.data(), bytes.size(), options);
    return recorder.frames;
  }

  static std::vector<AudioFrame> RunPieces(const std::vector<PayloadPiece>& pieces) {
    auto processor = std::make_unique<InPlace>(1 << 20);
    FrameRecorder<Header> recorder;
    processor->GetStream().AddListener(&recorder);
    for (const PayloadPiece& piece : pieces) {
      // An exactly sized copy, so a read past the piece is caught.
      const uint32_t size = static_cast<uint32_t>(piece.bytes.size());
      std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
      // An empty piece has nothing to copy, and data() of an empty vector may be null, which
      // memcpy must not get.
      if (size) std::memcpy(copy.get(), piece.bytes.data(), size);
      // The copy is freed at the end of this pass, so a pointer into it kept for the next piece
      // would dangle.
      processor->Process(piece.offset, copy.get(), size, false);
    }
    // Must come before the list is read, so that frames reported during the flush are in it.
    processor->Flush();
    return recorder.frames;
  }
};

using Aac = Format<SPL_AAC::AACParser, SPL_AAC::AACParserConsumer, SPL_AAC::AACStream, SPL_AAC::AACHdr>;
using Ac3 = Format<SPL_AC3::AC3Parser, SPL_AC3::AC3ParserConsumer, SPL_AC3::AC3Stream, SPL_AC3::AC3Hdr>;
using MpegAudio = Format<SPL_AES::AESParser, SPL_AES::AESParserConsumer, SPL_AES::AESStream, SPL_AES::AESHdr>;

}  // namespace

std::ostream& operator<<(std::ostream& out, const AudioFrame& f) {
  return out << "{offset " << f.offset << ", length " << f.length << ", duration " << f.duration << ", "
             << f.samplingRate << " Hz, " << f.channels << " ch}";
}

std::vector<AudioFrame> RunAudio(AudioFormat format, const std::vector<uint8_t>& bytes, const FeedOptions& options) {
  switch (format) {
    case AudioFormat::Aac:
      return Aac::Run(bytes, options);
    case AudioFormat::Ac3:
      return Ac3::Run(bytes, options);
    // Leaves the switch for the return below, which gives the function a result on every path.
    case AudioFormat::MpegAudio:
      break;
  }
  return MpegAudio::Run(bytes, options);
}

std::vector<AudioFrame> RunAudioPieces(AudioFormat format, const std::vector<PayloadPiece>& pieces) {
  switch (format) {
    case AudioFormat::Aac:
      return Aac::RunPieces(pieces);
    case AudioFormat::Ac3:
      return Ac3::RunPieces(pieces);
    case AudioFormat::MpegAudio:
      break;
  }
  return MpegAudio::RunPieces(pieces);
}

}  // namespace spl_test
