/*
 * Parses the MPEG-4 elementary stream descriptor box and writes it back in a fixed layout. Read
 * walks the nested descriptors, keeps the decoder-specific bytes and then, by object type, draws
 * picture or audio facts from them. ForVisualHeaders reaches the same state from bare headers,
 * without a box. WritePayload reuses the stored object type and bytes but takes the stream's
 * identity from mediaKind_.
 */
#include "mp4demux/boxes/mp4_esd_atom.h"

#include "mp4demux/boxes/avc_sequence_facts.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_start.h"
#include "spl/mpeg4sys/mpeg4_decoder_specific_info.h"

namespace mp4demux {

namespace {

constexpr uint8_t kTagESDescriptor = 3;
constexpr uint8_t kObjectTypeVisual = 0x20;
constexpr uint8_t kStreamTypeVisual = 4;

bool IsAacObjectType(uint8_t oti) { return oti == 0x40 || oti == 0x66 || oti == 0x67 || oti == 0x68; }

// The pixel aspect of a VOL's aspect_ratio_info (Table 6-12).
void VisualAspect(const SPL_MPEG4::MPEG4HdrVidObjLayer& vol, uint16_t* x, uint16_t* y) {
  // Row 0 only fills the index, as codes 1 to 5 are looked up: code 2 gives 12:11.
  static constexpr uint16_t kAspects[6][2] = {{1, 1}, {1, 1}, {12, 11}, {10, 11}, {16, 11}, {40, 33}};
  // Code 15 means the header carries its own ratio; 0 and 6 to 14 fall back to square pixels.
  if (vol.aspect_ratio_info == 15) {
    *x = vol.par_width;
    *y = vol.par_height;
  } else if (vol.aspect_ratio_info >= 1 && vol.aspect_ratio_info <= 5) {
    *x = kAspects[vol.aspect_ratio_info][0];
    *y = kAspects[vol.aspect_ratio_info][1];
  } else {
    *x = *y = 1;
  }
}

}  // namespace

HRESULT CMP4ESDAtom::Read(CMP4BaseStream& s) {
  uint8_t tag = 0;
  uint32_t length = 0;
  HRESULT hr = ReadVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = Get8(s, tag);
  if (FAILED(hr)) return E_FAIL;
  // After any other tag just two bytes are stepped over, with no length or flags expected.
  if (tag == kTagESDescriptor) {
    uint8_t flags = 0;
    if (FAILED(ReadDescriptorLength(s, length)) || length < 20) return E_FAIL;
    hr = Get16(s, esID_);
    if (SUCCEEDED(hr)) hr = Get8(s, flags);
    if (FAILED(hr)) return E_FAIL;
    // The low five bits are the priority and the high bits announce optional fields: 0x90 gives
    // priority 16 and a dependsOn ID to read next.
    streamPriority_ = flags & 0x1F;
    if ((flags & 0x80) && FAILED(Get16(s, dependsOnESID_))) return E_FAIL;
    // A URL string is not expected in a file's descriptor and is not read.
    if ((flags & 0x20) && FAILED(Get16(s, ocrESID_))) return E_FAIL;
  } else if (FAILED(Skip(s, 2))) {
    return E_FAIL;
  }
  uint8_t typeByte = 0;
  hr = Get8(s, tag);
  if (SUCCEEDED(hr)) hr = ReadDescriptorLength(s, length);
  if (SUCCEEDED(hr)) hr = Get8(s, objectTypeIndication_);
  if (SUCCEEDED(hr)) hr = Get8(s, typeByte);
  if (SUCCEEDED(hr)) hr = Get24(s, bufferSizeDB_);
  if (SUCCEEDED(hr)) hr = Get32(s, maxBitrate_);
  if (SUCCEEDED(hr)) hr = Get32(s, avgBitrate_);
  if (FAILED(hr)) return E_FAIL;
  // The top six bits are the stream type and the next is the upstream flag: 0x15 gives type 5,
  // upstream 0.
  streamType_ = typeByte >> 2;
  upStream_ = (typeByte >> 1) & 1;
  // The decoder-specific information, when the box holds one (MP3 has none).
  if (Left() >= 2) {
    if (FAILED(Get8(s, tag)) || FAILED(ReadDescriptorLength(s, length))) return E_FAIL;
    if (tag == 5) {
      // Checked before the resize, so a false length cannot allocate more than the box holds.
      if (length > Left()) return E_FAIL;
      decoderSpecificInfo_.resize(length);
      if (FAILED(GetBytes(s, decoderSpecificInfo_.data(), length))) return E_FAIL;
    }
  }
  // Passes over whatever follows, including the body of a descriptor with another tag.
  if (FAILED(Skip(s, Left()))) return E_FAIL;
  if (objectTypeIndication_ == kObjectTypeVisual) {
    // The test below looks at four bytes, so a visual stream with less information fails the box.
    if (decoderSpecificInfo_.size() < 4) return E_FAIL;
    const uint8_t* d = decoderSpecificInfo_.data();
    // A four-byte start code marks H.264 parameter sets; MPEG-4 visual headers use the three-byte
    // prefix 00 00 01. Neither parser's outcome fails the box.
    if (d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 1) ParseAvcConfig();
    else ParseVisualConfig();
  } else if (IsAacObjectType(objectTypeIndication_)) {
    ParseAudioConfig();
  }
  return CheckComplete();
}

void CMP4ESDAtom::ParseAvcConfig() {
  AvcSequenceFacts facts;
  // The facts are read from behind the four-byte start code, so at least one byte must follow it.
  // On failure the fields keep their earlier values.
  if (decoderSpecificInfo_.size() < 5 ||
      !ReadAvcSequenceFacts(decoderSpecificInfo_.data() + 4, static_cast<uint32_t>(decoderSpecificInfo_.size() - 4),
                            &facts))
    return;
  avcProfile_ = facts.profile;
  avcLevel_ = facts.level;
  for (int i = 0; i < 4; ++i) rect_[i] = facts.rect[i];
  pixelAspectX_ = facts.sarX;
  pixelAspectY_ = facts.sarY;
}

std::unique_ptr<CMP4ESDAtom> CMP4ESDAtom::ForVisualHeaders(std::vector<uint8_t> headers) {
  auto esd = std::make_unique<CMP4ESDAtom>();
  esd->objectTypeIndication_ = kObjectTypeVisual;
  esd->streamType_ = kStreamTypeVisual;
  esd->decoderSpecificInfo_ = std::move(headers);
  // The result is not passed on: headers without an object layer still give an atom, with its
  // picture fields unset by the parser.
  esd->ParseVisualConfig();
  return esd;
}

HRESULT CMP4ESDAtom::ParseVisualConfig() {
  const uint8_t* d = decoderSpecificInfo_.data();
  const auto size = static_cast<uint32_t>(decoderSpecificInfo_.size());
  SPL_MPEG4::MPEG4HdrVisObjStart vo;
  // Scans byte by byte for start codes; the bound keeps at + 3 inside the data and ends at once
  // when there are fewer than 4 bytes.
  for (uint32_t at = 0; at + 4 <= size; ++at) {
    if (d[at] != 0 || d[at + 1] != 0 || d[at + 2] != 1) continue;
    const uint8_t code = d[at + 3];
    if (code == 0xB5) {
      // Kept for the object layer, whose parser is handed this header.
      vo.Parse(d + at, size - at);
    } else if (code >= 0x20 && code <= 0x2F) {
      SPL_MPEG4::MPEG4HdrVidObjLayer vol;
      vol.Parse(d + at, size - at, &vo);
      // Other shapes, or a zero width, leave the picture size as it was.
      if (vol.video_object_layer_shape == SPL_MPEG4::Shape_Rectangular && vol.video_object_layer_width) {
        videoWidth_ = vol.video_object_layer_width;
        videoHeight_ = vol.video_object_layer_height;
      }
      interlaced_ = static_cast<uint32_t>(vol.interlaced);
      VisualAspect(vol, &pixelAspectX_, &pixelAspectY_);
      return S_OK;
    }
  }
  return E_FAIL;
}

void CMP4ESDAtom::ParseAudioConfig() {
  SPL_MPEG4::MPEG4DescriptorDecoderSpecificInfo::MPEG4ConfigAudioSpecific audio;
  audio.Parse(decoderSpecificInfo_.data(), static_cast<uint32_t>(decoderSpecificInfo_.size()));
  // A frequency that is not positive becomes 0, since the field is unsigned.
  samplingFrequency_ = audio.samplingFrequency > 0 ? static_cast<uint32_t>(audio.samplingFrequency) : 0;
  channelConfiguration_ = audio.channelConfiguration;
}

// Writes seven bits per byte, with the high bit set on all but the last. The length always takes
// four bytes, which PayloadSize counts on: 300 becomes 80 80 82 2C in hex.
HRESULT CMP4ESDAtom::WriteDescriptorLength(CMP4BaseStream& s, uint32_t length) {
  HRESULT hr = S_OK;
  for (int shift = 21; shift >= 0 && SUCCEEDED(hr); shift -= 7)
    hr = s.Write8(static_cast<uint8_t>(((length >> shift) & 0x7F) | (shift ? 0x80 : 0)));
  return hr;
}

uint64_t CMP4ESDAtom::PayloadSize() {
  const uint64_t info = decoderSpecificInfo_.size();
  // ES_Descriptor: tag, length, ES_ID, flags; DecoderConfigDescriptor: tag,
  // length, 13 bytes; DecoderSpecificInfo: tag, length, info; the
  // SLConfigDescriptor: tag, length, predefined.
  return 4 + (1 + 4 + 3) + (1 + 4 + 13) + (1 + 4 + info) + (1 + 4 + 1);
}

HRESULT CMP4ESDAtom::WritePayload(CMP4BaseStream& s) {
  uint16_t esID = 0;
  uint8_t streamType = 0;
  uint32_t bufferSize = bufferSizeDB_;
  uint32_t maxBitrate = maxBitrate_;
  uint32_t avgBitrate = avgBitrate_;
  // Video and audio replace the stored buffer size and bitrates with fixed ones, except that audio
  // uses a non-zero average bitrate for both rates. An unknown kind fails before a byte is
  // written.
  if (mediaKind_ == FourCC("vide")) {
    esID = 32, streamType = 4, bufferSize = 81920;
    maxBitrate = avgBitrate = 192000;
  } else if (mediaKind_ == FourCC("soun")) {
    esID = 64, streamType = 5, bufferSize = 1536;
    maxBitrate = avgBitrate = avgBitrate_ ? avgBitrate_ : 128000;
  } else if (mediaKind_ == FourCC("odsm")) {
    esID = 2, streamType = 1;
  } else if (mediaKind_ == FourCC("sdsm")) {
    esID = 1, streamType = 3, bufferSize = 3;
  } else {
    // No identity for another kind of media.
    return E_FAIL;
  }
  const auto info = static_cast<uint32_t>(decoderSpecificInfo_.size());
  HRESULT hr = WriteVersionAndFlags(s);
  if (SUCCEEDED(hr)) hr = s.Write8(3);
  if (SUCCEEDED(hr)) hr = WriteDescriptorLength(s, info + 29);
  if (SUCCEEDED(hr)) hr = s.Write16(esID);
  // Read back, this is priority 16 with no optional fields.
  if (SUCCEEDED(hr)) hr = s.Write8(0x10);
  if (SUCCEEDED(hr)) hr = s.Write8(4);
  // Covers 13 fixed bytes, 5 for the nested tag and length, and the information itself: 2 bytes of
  // it give 20.
  if (SUCCEEDED(hr)) hr = WriteDescriptorLength(s, info + 18);
  if (SUCCEEDED(hr)) hr = s.Write8(objectTypeIndication_);
  // The reverse of Read's split, with upstream 0 and the lowest bit set: type 5 gives 0x15.
  if (SUCCEEDED(hr)) hr = s.Write8(static_cast<uint8_t>(streamType << 2 | 1));
  if (SUCCEEDED(hr)) hr = s.Write24(bufferSize);
  if (SUCCEEDED(hr)) hr = s.Write32(maxBitrate);
  if (SUCCEEDED(hr)) hr = s.Write32(avgBitrate);
  if (SUCCEEDED(hr)) hr = s.Write8(5);
  if (SUCCEEDED(hr)) hr = WriteDescriptorLength(s, info);
  // Empty information still gets its tag and a zero length, as PayloadSize assumes.
  if (SUCCEEDED(hr) && info) hr = s.WriteBytes(decoderSpecificInfo_.data(), info);
  if (SUCCEEDED(hr)) hr = s.Write8(6);
  if (SUCCEEDED(hr)) hr = WriteDescriptorLength(s, 1);
  if (SUCCEEDED(hr)) hr = s.Write8(2);
  return hr;
}

}  // namespace mp4demux
