#pragma once
// The compressed media types that pass between the demultiplexer and the
// decoders: one table, so both sides agree on subtypes and format blocks.
// Every type carries a format block; the headers a decoder needs before the
// first picture (sequence header, SPS+PPS, VOL, VC-1 sequence and entry
// point) ride in it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dshow/guids.h"
#include "platform/dshow/mediatype.h"

namespace outside {

// MPEG-1 video: the payload subtype with the MPEG-2 video format block.
constexpr GUID MEDIASUBTYPE_MPEG1Payload = MakeGuid("{E436EB81-524F-11CE-9F53-0020AF0BA770}");
constexpr GUID MEDIASUBTYPE_MPEG2_VIDEO = MakeGuid("{E06D8026-DB46-11CF-B4D1-00805F6CBBEA}");
// H.264 as an Annex B byte stream (start codes, not length prefixes).
constexpr GUID MEDIASUBTYPE_H264 = FourccGuid(MakeFourcc("H264"));
// MPEG-4 Part 2 and H.263 take the codes the MPEG-4 decoder filter accepts.
constexpr GUID MEDIASUBTYPE_MP4V = FourccGuid(MakeFourcc("mp4v"));
constexpr GUID MEDIASUBTYPE_H263 = FourccGuid(MakeFourcc("H263"));
constexpr GUID MEDIASUBTYPE_WVC1 = FourccGuid(MakeFourcc("WVC1"));

// The compression codes AVI files name MPEG-1 and MPEG-2 video by (one
// picture per chunk, in decoding order; FFmpeg reads each as plain MPEG-1
// or MPEG-2 video), as the AVI splitter offers them for subtypes.
constexpr GUID kMpeg1AviSubtypes[] = {FourccGuid(MakeFourcc("mpg1")), FourccGuid(MakeFourcc("MPG1")),
                                      FourccGuid(MakeFourcc("PIM1")), FourccGuid(MakeFourcc("XMPG"))};
constexpr GUID kMpeg2AviSubtypes[] = {
    FourccGuid(MakeFourcc("mpg2")), FourccGuid(MakeFourcc("MPG2")), FourccGuid(MakeFourcc("mp2v")),
    FourccGuid(MakeFourcc("MPEG")), FourccGuid(MakeFourcc("MMES")), FourccGuid(MakeFourcc("DVR ")),
    FourccGuid(MakeFourcc("PIM2")), FourccGuid(MakeFourcc("LMP2")), FourccGuid(MakeFourcc("slif")),
    FourccGuid(MakeFourcc("EM2V")), FourccGuid(MakeFourcc("M701")), FourccGuid(MakeFourcc("M702")),
    FourccGuid(MakeFourcc("M703")), FourccGuid(MakeFourcc("M704")), FourccGuid(MakeFourcc("M705")),
    FourccGuid(MakeFourcc("mpgv"))};

// Audio.
constexpr GUID MEDIASUBTYPE_MPEG1AudioPayload = MakeGuid("{E436EB87-524F-11CE-9F53-0020AF0BA770}");
constexpr GUID MEDIASUBTYPE_MPEG2_AUDIO = MakeGuid("{E06D802B-DB46-11CF-B4D1-00805F6CBBEA}");
constexpr GUID MEDIASUBTYPE_DOLBY_AC3 = MakeGuid("{E06D802C-DB46-11CF-B4D1-00805F6CBBEA}");
constexpr GUID MEDIASUBTYPE_AAC_ADTS = WaveTagGuid(0x1600);
constexpr GUID MEDIASUBTYPE_LPCM = MakeGuid("{E06D8032-DB46-11CF-B4D1-00805F6CBBEA}");

enum class VideoCodec { Mpeg1, Mpeg2, H264, Mpeg4, H263, Vc1 };
enum class AudioCodec { Mpeg1, Mpeg2, Ac3, Aac, Lpcm, Other };

// What the demultiplexer knows of a video stream when it makes the pin.
struct VideoStreamFacts {
  VideoCodec codec = VideoCodec::Mpeg2;
  uint32_t width = 0;   // coded size; 0 when the headers did not say
  uint32_t height = 0;
  REFERENCE_TIME avgTimePerFrame = 0;  // 100 ns; 0 when unknown
  uint32_t aspectX = 0;                // display aspect; 0 when unknown
  uint32_t aspectY = 0;
  uint32_t bitRate = 0;  // bits per second; 0 when unknown
  bool interlaced = false;
  uint32_t profile = 0;  // as coded (profile_and_level or profile_idc)
  uint32_t level = 0;
  // The headers as they stand in the stream, start codes included.
  std::span<const uint8_t> headers;
};

struct AudioStreamFacts {
  AudioCodec codec = AudioCodec::Other;
  uint32_t sampleRate = 0;
  uint16_t channels = 0;
  uint32_t bitRate = 0;
};

// The one media type of each stream. S_OK, E_OUTOFMEMORY when the format
// block cannot be allocated, E_INVALIDARG for headers too large for any
// format block.
HRESULT MakeVideoMediaType(const VideoStreamFacts& facts, CMediaType* out);
HRESULT MakeAudioMediaType(const AudioStreamFacts& facts, CMediaType* out);

// The headers carried by a type made above (the sequence header, SPS+PPS or
// the bytes after the fixed part of the block); empty when none.
std::span<const uint8_t> VideoHeaders(const AM_MEDIA_TYPE& mt);

// The codec of a video type made above, by subtype; false for any other.
bool VideoCodecOf(const AM_MEDIA_TYPE& mt, VideoCodec* codec);

}  // namespace outside
