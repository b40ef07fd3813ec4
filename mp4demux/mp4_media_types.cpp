/*
 * Turns a track's first sample description into the DirectShow media type its output pin offers.
 * BuildVideoOutput and BuildAudioOutput first test whether the track can be delivered, then build
 * the format block, fill the MP4OutputTrack and publish the stream's values in the parameter
 * record. A track that is not wanted gives S_OK with accepted false; a failure code means that the
 * format block could not be made. Both share the context, which carries the pin counters and the
 * frame duration from one track to the next.
 */
#include "mp4demux/mp4_media_types.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "mp4demux/boxes/mp4_movie_atom.h"
#include "mp4demux/mp4_demuxer_params.h"
#include "mp4demux/mp4_frame_kind.h"
#include "mp4demux/mp4_h263_entries.h"
#include "mp4demux/mp4_reference_time.h"
#include "mp4demux/mp4_samples_table.h"
#include "mp4demux/mp4_visual_entries.h"

namespace mp4demux {
namespace {

constexpr GUID kSubtypeH264 = MakeGuid("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}");
constexpr GUID kSubtypeAmr = MakeGuid("{99C00BDC-3BF1-4889-9873-F1178D3C5679}");
constexpr WORD kWaveMpeg = 0x0050;      // MPEG-1 audio layers I and II
constexpr WORD kWaveMpegLayer3 = 0x0055;
constexpr WORD kWaveAac = 0x00FF;
constexpr WORD kWaveAmr = 0x7A21;

// The format block a decoder is offered: MPEG2VIDEOINFO with the configuration as sequence header,
// a plain VIDEOINFOHEADER, or a VIDEOINFOHEADER2 with the configuration behind it.
enum class VideoBlock { Mpeg2, Info, Info2 };

// What depends only on the sample entry's code. The subtype and compression go into the media
// type, the tag into the output track.
struct VideoRow {
  uint32_t code;
  VideoBlock block;
  GUID subtype;
  DWORD compression;
  uint32_t tag;
};

// By the description's code; a code accepted only by its object type takes
// the last row.
VideoRow VideoRowFor(uint32_t code) {
  // Subtype and compression differ in letter case on purpose of matching: FOURCC GUIDs are
  // compared byte by byte, so AVC1 and avc1 are different subtypes.
  if (code == FourCC("avc1"))
    return {code, VideoBlock::Mpeg2, FourccGuid(MakeFourcc("AVC1")), MakeFourcc("avc1"), FourCC("avc ")};
  if (code == FourCC("h264")) return {code, VideoBlock::Mpeg2, kSubtypeH264, MakeFourcc("h264"), FourCC("h264")};
  if (code == FourCC("mj2c"))
    return {code, VideoBlock::Info, FourccGuid(MakeFourcc("MJ2C")), MakeFourcc("MJ2C"), FourCC("jp2c")};
  if (IsMpeg4VisualEntry(code))
    return {code, VideoBlock::Info2, FourccGuid(MakeFourcc("mp4v")), MakeFourcc("mp4v"), FourCC("mp4 ")};
  if (IsH263Entry(code))
    return {code, VideoBlock::Info2, FourccGuid(MakeFourcc("h263")), MakeFourcc("h263"), FourCC("h263")};
  return {code, VideoBlock::Info2, GUID_NULL, 0, 0};
}

// MPEG-4 Visual is recognised by object type 0x20 and not by its entry code, so an entry that
// names another object type is refused.
bool AcceptsVideo(const MP4SampleDescription& d) {
  const uint32_t c = d.format;
  return c == FourCC("avc1") || c == FourCC("h264") || IsH263Entry(c) || d.objectTypeIndication == 0x20 ||
         c == FourCC("mj2c") || c == FourCC("mjp2");
}

// The object types of MPEG-2 (0x69) and MPEG-1 (0x6B) layer audio. Neither tells the layer, which
// is why BuildAudioOutput looks at the first frame.
bool IsMpegAudioObjectType(uint8_t oti) { return oti == 0x69 || oti == 0x6B; }

bool AcceptsAudio(const MP4SampleDescription& d) {
  if (d.format == FourCC("samr")) return true;
  if (d.format != FourCC("mp4a")) return false;
  const uint8_t oti = d.objectTypeIndication;
  // 0x40 is MPEG-4 audio, 0x66 to 0x68 are the MPEG-2 AAC profiles.
  return oti == 0x40 || oti == 0x66 || oti == 0x67 || oti == 0x68 || IsMpegAudioObjectType(oti);
}

DWORD ClampToDword(double value) {
  // Written as a negation so that NaN gives 0 too. Converting a double outside the DWORD range is
  // undefined, hence both limits.
  if (!(value > 0)) return 0;
  return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

// The display ratio is the picture size times the pixel aspect, in lowest terms. 720x576 with
// 16:15 pixels gives 11520:8640, whose divisor 2880 leaves 4:3. The products are 64 bits wide so
// that large sizes do not overflow before the reduction.
void SetPictureAspect(VIDEOINFOHEADER2& v, uint32_t w, uint32_t h, const MP4SampleDescription& d) {
  const uint64_t x = uint64_t{w} * d.pixelAspectX;
  const uint64_t y = uint64_t{h} * d.pixelAspectY;
  uint64_t g = std::gcd(x, y);
  // The divisor is 0 only when both products are; 1 then avoids a division by zero and leaves 0:0.
  if (g == 0) g = 1;
  v.dwPictAspectRatioX = static_cast<DWORD>(x / g);
  v.dwPictAspectRatioY = static_cast<DWORD>(y / g);
}

// A dimension of zero becomes 1, so the rectangle is not empty.
void SetFullRect(RECT& r, uint32_t w, uint32_t h) {
  r.left = r.top = 0;
  r.right = w ? static_cast<LONG>(w) : 1;
  r.bottom = h ? static_cast<LONG>(h) : 1;
}

// Sets only these four fields; biPlanes and biClrUsed are left to the caller, whose blocks differ
// in them.
void SetBitmap(BITMAPINFOHEADER& b, uint32_t w, uint32_t h, WORD depth, DWORD compression) {
  b.biWidth = static_cast<LONG>(w);
  b.biHeight = static_cast<LONG>(h);
  b.biBitCount = depth;
  b.biCompression = compression;
}

void WriteProfileLevels(CMP4MovieAtom* movie, tagMP4DemuxerParams& p) {
  const CMP4ObjectDescriptorAtom* iods = movie ? movie->GetObjectDescriptor() : nullptr;
  // Without an object descriptor the four levels read 255, not 0, so values of an earlier parse do
  // not remain.
  p.odProfileLevel = iods ? iods->GetODProfileLevel() : 255;
  p.sceneProfileLevel = iods ? iods->GetSceneProfileLevel() : 255;
  p.audioProfileLevel = iods ? iods->GetAudioProfileLevel() : 255;
  p.visualProfileLevel = iods ? iods->GetVisualProfileLevel() : 255;
}

// A format block of `fixed` bytes followed by the configuration: the size
// counts the configuration, but a configuration of one byte or less is not
// copied.
BYTE* AllocFormat(CMediaType& type, ULONG fixed, const uint8_t* config, uint32_t configSize, ULONG copyAt) {
  BYTE* block = type.AllocFormatBuffer(fixed + configSize);
  // copyAt may lie inside the fixed part, as it does for MPEG2VIDEOINFO. The caller must then not
  // write its header over that place afterwards.
  if (block && config && configSize > 1) std::memcpy(block + copyAt, config, configSize);
  return block;
}

}  // namespace

// The pin counter, the context's frame duration and the parameters are touched only once the block
// exists, so a refused or failed track leaves them as they were.
HRESULT BuildVideoOutput(const CMP4TrackAtom& track, MP4MediaTypeContext& context, MP4OutputTrack* out,
                         bool* accepted) {
  *accepted = false;
  const MP4SampleDescription* d = track.GetSampleDescription(1);
  if (!d || !AcceptsVideo(*d)) return S_OK;
  CMP4SamplesTable& samples = *context.samples;
  const auto trackID = static_cast<int32_t>(track.GetTrackID());
  // Only a track with samples to deliver is worth a pin (a fragmented
  // file's movie box lists its tracks without any).
  const int32_t count = samples.GetTrackSampleCount(trackID);
  // Also keeps the division by count below from meeting zero.
  if (count <= 0) return S_OK;

  const VideoRow row = VideoRowFor(d->format);
  const uint8_t* config = nullptr;
  const uint32_t configSize = track.GetDecoderConfig(&config);
  const uint32_t w = d->width, h = d->height;

  CMediaType& type = out->mediaType;
  type.InitMediaType();
  type.majortype = MEDIATYPE_Video;
  type.subtype = row.subtype;
  type.bFixedSizeSamples = FALSE;
  type.bTemporalCompression = TRUE;
  type.lSampleSize = d->reservedWord;

  // The track's own duration per sample: a video track shorter or longer
  // than the others keeps its own frame rate.
  const double trackDuration = samples.GetTrackDuration(trackID);
  // In 100 ns units: 250 samples over 10 seconds give 0.04 s, or 400000.
  const REFERENCE_TIME F = SecondsToUnits(trackDuration / count);

  switch (row.block) {
    case VideoBlock::Mpeg2: {
      type.formattype = FORMAT_MPEG2Video;
      BYTE* block = AllocFormat(type, sizeof(MPEG2VIDEOINFO), config, configSize,
                                offsetof(MPEG2VIDEOINFO, dwSequenceHeader));
      if (!block) return E_OUTOFMEMORY;
      MPEG2VIDEOINFO v;
      v.hdr.rcSource = {d->sourceRect[0], d->sourceRect[1], d->sourceRect[2], d->sourceRect[3]};
      v.hdr.rcTarget = v.hdr.rcSource;
      v.dwProfile = d->profile;
      v.dwLevel = d->level;
      // For AVC, dwFlags holds the size of the length field before each NAL unit:
      // lengthSizeMinusOne 3 gives 4. The output track gets the same number below.
      v.dwFlags = static_cast<DWORD>(NalLengthSize(d->nalLengthSizeMinusOne));
      SetBitmap(v.hdr.bmiHeader, w, h, d->depth, row.compression);
      v.hdr.bmiHeader.biPlanes = 1;
      const double seconds = samples.GetTrackDuration(trackID);
      // Computed from the samples themselves: 5,000,000 bytes over 10 seconds give 4,000,000 bits
      // per second. An unknown duration gives 0.
      v.hdr.dwBitRate = seconds > 0 ? ClampToDword(static_cast<double>(samples.GetTrackSize(trackID)) / seconds * 8) : 0;
      SetPictureAspect(v.hdr, w, h, *d);
      v.hdr.AvgTimePerFrame = F;
      // The same limit as in AllocFormat, so the count is set only when the bytes were copied.
      if (configSize > 1) v.cbSequenceHeader = configSize;
      // Stops short of dwSequenceHeader: AllocFormat has already put the configuration there, and
      // copying the whole struct would overwrite its first bytes.
      std::memcpy(block, &v, offsetof(MPEG2VIDEOINFO, dwSequenceHeader));
      out->nalLengthSize = static_cast<int32_t>(v.dwFlags);
      break;
    }
    case VideoBlock::Info: {
      type.formattype = FORMAT_VideoInfo;
      BYTE* block = AllocFormat(type, sizeof(VIDEOINFOHEADER), nullptr, configSize, 0);
      if (!block) return E_OUTOFMEMORY;
      VIDEOINFOHEADER v;
      SetFullRect(v.rcSource, w, h);
      v.rcTarget = v.rcSource;
      SetBitmap(v.bmiHeader, w, h, 16, row.compression);
      // Ten times the track ID, 20 for track 2, rather than a number of palette colours.
      v.bmiHeader.biClrUsed = 10 * static_cast<DWORD>(trackID);
      v.dwBitRate = track.GetAverageBitrate();
      v.AvgTimePerFrame = F;
      std::memcpy(block, &v, sizeof v);
      break;
    }
    case VideoBlock::Info2: {
      type.formattype = FORMAT_VideoInfo2;
      BYTE* block = AllocFormat(type, sizeof(VIDEOINFOHEADER2), config, configSize, sizeof(VIDEOINFOHEADER2));
      if (!block) return E_OUTOFMEMORY;
      VIDEOINFOHEADER2 v;
      SetFullRect(v.rcSource, w, h);
      v.rcTarget = v.rcSource;
      SetPictureAspect(v, w, h, *d);
      SetBitmap(v.bmiHeader, w, h, d->depth, row.compression);
      v.bmiHeader.biPlanes = 1;
      v.bmiHeader.biClrUsed = 10 * static_cast<DWORD>(trackID);
      v.dwBitRate = track.GetAverageBitrate();
      v.AvgTimePerFrame = F;
      // The whole header can be copied here, because the configuration starts behind it.
      std::memcpy(block, &v, sizeof v);
      break;
    }
  }

  out->video = true;
  // Counted only for accepted tracks, so the names run from 0 without gaps.
  out->name = "Video Output " + std::to_string(context.videoPins++);
  out->trackID = trackID;
  out->firstSampleOffset = samples.GetFirstSampleOffset(trackID);
  // Seconds here, but the context below keeps 100 ns units: 400000 becomes 0.04 in one and stays
  // 400000 in the other.
  out->frameDuration = static_cast<double>(F) * 1e-7;
  out->tag = row.tag;
  context.frameDuration = static_cast<double>(F);
  *accepted = true;

  // The record is optional. With several video tracks the last one accepted leaves its values in
  // it.
  if (tagMP4DemuxerParams* p = context.params) {
    p->videoTrackID = static_cast<uint8_t>(trackID);
    WriteProfileLevels(context.movie, *p);
    p->videoBufferSizeDB = static_cast<int32_t>(d->bufferSizeDB);
    p->videoMaxBitrate = static_cast<int32_t>(d->maxBitrate);
    p->videoAverageBitrate = static_cast<int32_t>(d->avgBitrate);
    // The object descriptor stream is a track of its own; without one the earlier buffer size is
    // kept.
    const CMP4TrackAtom* od = context.movie ? context.movie->FindTrackByHandler(FourCC("odsm")) : nullptr;
    if (const MP4SampleDescription* odd = od ? od->GetSampleDescription(1) : nullptr)
      p->odBufferSizeDB = static_cast<int32_t>(odd->bufferSizeDB);
  }
  return S_OK;
}

// Needs the first bytes of the track's first sample, because for MPEG layer audio the description
// alone does not settle the format tag.
HRESULT BuildAudioOutput(const CMP4TrackAtom& track, const MP4FirstSampleBytes& first,
                         MP4MediaTypeContext& context, MP4OutputTrack* out, bool* accepted) {
  *accepted = false;
  const MP4SampleDescription* d = track.GetSampleDescription(1);
  if (!d || !AcceptsAudio(*d)) return S_OK;
  const auto trackID = static_cast<int32_t>(track.GetTrackID());
  if (context.samples->GetTrackSampleCount(trackID) <= 0) return S_OK;
  const uint8_t* config = nullptr;
  uint32_t configSize = track.GetDecoderConfig(&config);

  WAVEFORMATEX w;
  w.nChannels = d->channelCount;
  // As a float the limit rounds up to 4294967296, so the strict comparison lets through only rates
  // that fit a DWORD. Others, NaN included, give 0.
  w.nSamplesPerSec = d->sampleRate > 0 && d->sampleRate < 4294967295.0f ? static_cast<DWORD>(d->sampleRate) : 0;
  w.wBitsPerSample = d->sampleSize;
  // Two channels of 16 bits give 4 bytes.
  w.nBlockAlign = static_cast<WORD>(uint32_t{w.nChannels} * w.wBitsPerSample / 8);
  uint32_t tag;
  if (d->format == FourCC("samr")) {
    w.wFormatTag = kWaveAmr;
    // Narrow-band AMR is mono at 8000 Hz, whatever the description says, so the block size is
    // worked out again for one channel.
    w.nChannels = 1;
    w.nSamplesPerSec = 8000;
    w.nBlockAlign = static_cast<WORD>(w.wBitsPerSample / 8);
    tag = FourCC("amr ");
  } else if (IsMpegAudioObjectType(d->objectTypeIndication)) {
    // Layer III has a tag of its own: a decoder for it will not take
    // the layer I/II tag. The layer is in the first frame header.
    const bool layer3 = first.size >= 2 && first.data[0] == 0xFF && (first.data[1] & 0xE0) == 0xE0 &&
                        ((first.data[1] >> 1) & 3) == 1;
    // A frame that starts FF FB has layer bits 01, which is layer III; FF FD has 10, layer II.
    // With fewer than two bytes to look at, the layer I/II tag is used.
    w.wFormatTag = layer3 ? kWaveMpegLayer3 : kWaveMpeg;
    // These tags go out as a bare WAVEFORMATEX; clearing the size keeps cbSize and the block in
    // step.
    configSize = 0;
    config = nullptr;
    tag = FourCC("mp3 ");
  } else {
    w.wFormatTag = kWaveAac;
    tag = FourCC("aac ");
  }
  // Bytes per second: a frame of nBlockAlign bytes per sample period.
  w.nAvgBytesPerSec = w.nSamplesPerSec * w.nBlockAlign;
  w.cbSize = static_cast<WORD>(configSize);

  CMediaType& type = out->mediaType;
  type.InitMediaType();
  type.majortype = MEDIATYPE_Audio;
  // Derived from the format tag, so the subtype and wFormatTag agree.
  type.subtype = WaveTagGuid(w.wFormatTag);
  type.formattype = FORMAT_WaveFormatEx;
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = 1;
  // cbSize has 16 bits and would no longer match a larger configuration. Leaving here keeps the
  // shortened count from reaching a format block.
  if (configSize > 0xFFFF) return E_OUTOFMEMORY;
  BYTE* block = AllocFormat(type, sizeof(WAVEFORMATEX), config, configSize, sizeof(WAVEFORMATEX));
  if (!block) return E_OUTOFMEMORY;
  std::memcpy(block, &w, sizeof w);

  // Filled in only while nothing is set, for instance 44100 in a file without video. A video track
  // built later replaces it, and one built earlier is left alone.
  if (context.frameDuration == 0) context.frameDuration = w.nSamplesPerSec;
  out->video = false;
  out->name = "Audio Output " + std::to_string(context.audioPins++);
  out->trackID = trackID;
  out->firstSampleOffset = context.samples->GetFirstSampleOffset(trackID);
  out->tag = tag;
  *accepted = true;

  if (tagMP4DemuxerParams* p = context.params) {
    p->audioTrackID = static_cast<uint8_t>(trackID);
    p->audioBufferSizeDB = static_cast<int32_t>(d->bufferSizeDB);
    p->audioMaxBitrate = static_cast<int32_t>(d->maxBitrate);
    p->audioAverageBitrate = static_cast<int32_t>(d->avgBitrate);
  }
  return S_OK;
}

}  // namespace mp4demux
