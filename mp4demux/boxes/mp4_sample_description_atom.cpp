/*
 * Keeps the raw payload of a sample description box when it is read and parses it later, once the
 * caller names the media kind, since that kind decides the field layout. Each entry passes through
 * ParseEntries, ParseEntry and ReadConfigBox, which share one memory stream over the payload, so
 * stream positions double as payload indexes. Descriptions are kept per entry, but the atom has
 * one slot for each kind of configuration box, so a later entry's box replaces an earlier one.
 * Writing puts the kept bytes back and ignores the parsed values.
 */
#include "mp4demux/boxes/mp4_sample_description_atom.h"

#include <cstring>

#include "mp4demux/mp4_visual_entries.h"

namespace mp4demux {

namespace {

// The configuration boxes an entry is searched for (the search looks into
// boxes it does not know, such as QuickTime's 'wave').
bool IsSearchedType(uint32_t window) {
  // A type added here also needs its own branch in ReadConfigBox; without one it falls into the
  // last branch there and is only stepped over.
  switch (window) {
    case FourCC("avcC"):
    case FourCC("chan"):
    case FourCC("d263"):
    case FourCC("damr"):
    case FourCC("esds"):
    case FourCC("glbl"):
    case FourCC("jp2h"):
    case FourCC("pasp"):
      return true;
    default:
      return false;
  }
}

// Reads a big-endian field of the memory stream into a field of another width.
template <class T>
HRESULT Field(CMP4BaseStream& s, T& out) {
  // The field's size picks how many bytes are consumed. The result is assigned even when the read
  // fails, so callers must test the returned code. A float would take the 32-bit branch and get
  // the raw integer converted, which is why 16.16 fields go through ReadFixed16_16 instead.
  HRESULT hr;
  if constexpr (sizeof(T) == 1) {
    uint8_t v = 0;
    hr = s.Read8(&v);
    out = static_cast<T>(v);
  } else if constexpr (sizeof(T) == 2) {
    uint16_t v = 0;
    hr = s.Read16(&v);
    out = static_cast<T>(v);
  } else {
    uint32_t v = 0;
    hr = s.Read32(&v);
    out = static_cast<T>(v);
  }
  return hr;
}

}  // namespace

// Takes the whole rest of the box unparsed. An empty payload can pass here but makes the later
// parse fail.
HRESULT CMP4SampleDescriptionAtom::Read(CMP4BaseStream& s) {
  if (FAILED(ReadVersionAndFlags(s))) return E_FAIL;
  payload_.resize(Left());
  if (FAILED(GetBytes(s, payload_.data(), payload_.size()))) return E_FAIL;
  return CheckComplete();
}

// Counts n down along the list, so 1 gives the first entry; a number past the end runs out of the
// loop and gives null.
const MP4SampleDescription* CMP4SampleDescriptionAtom::GetSampleDescription(uint32_t n) const {
  if (n == 0) return nullptr;
  for (const MP4SampleDescription& d : descriptions_)
    if (--n == 0) return &d;
  return nullptr;
}

HRESULT CMP4SampleDescriptionAtom::ParseSampleDescriptions(uint32_t mediaKind) {
  mediaKind_ = mediaKind;
  // Pointers handed out earlier by GetSampleDescription become invalid here.
  descriptions_.clear();
  const HRESULT hr = ParseEntries();
  // All or nothing: a track is not described by the entries before a
  // damaged one.
  if (FAILED(hr)) descriptions_.clear();
  return hr;
}

HRESULT CMP4SampleDescriptionAtom::ParseEntries() {
  if (payload_.empty()) return E_FAIL;
  CMP4BaseStream s;
  if (FAILED(s.SetData(payload_.data(), payload_.size())) || FAILED(s.Read32(&entryCount_))) return E_FAIL;
  // Every entry takes at least its 16 common bytes.
  if (entryCount_ > s.GetRemaining() / 16) return E_FAIL;
  for (uint32_t i = 0; i < entryCount_; ++i) {
    const uint64_t entryStart = s.GetBytesRead();
    MP4SampleDescription d;
    // The entry's size counts from its own first byte, so the start is noted before these 8 bytes
    // are read and the check below compares size - 8 with what remains.
    if (FAILED(Field(s, d.size)) || FAILED(Field(s, d.format))) return E_FAIL;
    // Each entry is bounded by its own size, so a configuration box is
    // never taken from the next entry.
    if (d.size < 16 || d.size - 8 > s.GetRemaining()) return E_FAIL;
    const uint64_t entryEnd = entryStart + d.size;
    if (FAILED(ParseEntry(s, entryEnd, d))) return E_FAIL;
    // Steps over whatever the entry parser left unread, so that the next entry starts at its
    // declared place.
    if (FAILED(s.ReadBytes(nullptr, entryEnd - s.GetBytesRead()))) return E_FAIL;
    descriptions_.push_back(d);
  }
  return S_OK;
}

// Reads the fixed fields for the media kind, then looks for configuration boxes up to entryEnd.
// With the 16 common bytes, a video entry needs 86 bytes, a sound entry 36, and a version 1 sound
// entry 52. Other kinds have just the common bytes read before the search.
HRESULT CMP4SampleDescriptionAtom::ParseEntry(CMP4BaseStream& s, uint64_t entryEnd, MP4SampleDescription& d) {
  HRESULT hr = s.ReadBytes(d.reserved, 6);
  if (SUCCEEDED(hr)) hr = Field(s, d.dataReferenceIndex);
  if (mediaKind_ == FourCC("vide")) {
    if (SUCCEEDED(hr)) hr = Field(s, d.word1);
    if (SUCCEEDED(hr)) hr = Field(s, d.word2);
    if (SUCCEEDED(hr)) hr = Field(s, d.word3);
    if (SUCCEEDED(hr)) hr = Field(s, d.preDefined2);
    if (SUCCEEDED(hr)) hr = Field(s, d.preDefined3);
    if (SUCCEEDED(hr)) hr = Field(s, d.width);
    if (SUCCEEDED(hr)) hr = Field(s, d.height);
    if (SUCCEEDED(hr)) hr = s.ReadFixed16_16(&d.horizResolution);
    if (SUCCEEDED(hr)) hr = s.ReadFixed16_16(&d.vertResolution);
    if (SUCCEEDED(hr)) hr = Field(s, d.reservedWord);
    if (SUCCEEDED(hr)) hr = Field(s, d.frameCount);
    if (SUCCEEDED(hr)) hr = s.ReadBytes(d.compressorName, 32);
    if (SUCCEEDED(hr)) hr = Field(s, d.depth);
    if (SUCCEEDED(hr)) hr = Field(s, d.preDefined);
  } else if (mediaKind_ == FourCC("soun")) {
    if (SUCCEEDED(hr)) hr = Field(s, d.word1);
    if (SUCCEEDED(hr)) hr = Field(s, d.word2);
    if (SUCCEEDED(hr)) hr = Field(s, d.word3);
    if (SUCCEEDED(hr)) hr = Field(s, d.channelCount);
    if (SUCCEEDED(hr)) hr = Field(s, d.sampleSize);
    if (SUCCEEDED(hr)) hr = Field(s, d.compressionId);
    if (SUCCEEDED(hr)) hr = Field(s, d.packetSize);
    if (SUCCEEDED(hr)) hr = s.ReadFixed16_16(&d.sampleRate);
    // Only version 1 has these four extra fields read. Extra bytes of any other version are left
    // to the search below, which slides over them.
    if (d.word1 == 1) {
      if (SUCCEEDED(hr)) hr = Field(s, d.samplesPerPacket);
      if (SUCCEEDED(hr)) hr = Field(s, d.bytesPerPacket);
      if (SUCCEEDED(hr)) hr = Field(s, d.bytesPerFrame);
      if (SUCCEEDED(hr)) hr = Field(s, d.bytesPerSample);
    }
  }
  // The stream is bounded by the payload, not by the entry, so a short entry can have its fields
  // read from the next one without a read error; comparing positions catches that.
  if (FAILED(hr) || s.GetBytesRead() > entryEnd) return E_FAIL;
  // Search the rest of the entry for a configuration box. 'pasp' and
  // 'chan' carry none: they are stepped over and the search goes on.
  while (s.GetBytesRead() + 8 <= entryEnd) {
    // Here found means "search on": it comes back true only after a box without configuration was
    // stepped over, and false both when nothing matched and when a configuration box was taken.
    bool found = false;
    if (FAILED(ReadConfigBox(s, entryEnd, d, &found))) return E_FAIL;
    if (!found) break;
  }
  // Without 'esds' or 'glbl' the headers come in the first sample.
  if (IsAviVisualEntry(d.format) && d.objectTypeIndication == 0) TakeESD(CMP4ESDAtom::ForVisualHeaders({}), d);
  return S_OK;
}

// Slides a 4-byte window over the entry until it shows a searched type, then reads the box that
// starts 4 bytes earlier. This reaches boxes nested in unknown ones without parsing their parents.
// Finding nothing is a success with found left false.
HRESULT CMP4SampleDescriptionAtom::ReadConfigBox(CMP4BaseStream& s, uint64_t entryEnd, MP4SampleDescription& d,
                                                 bool* found) {
  *found = false;
  // The box starts 4 bytes before its type.
  const uint8_t* data = payload_.data();
  uint64_t boxStart = 0;
  // The first candidate type lies 4 bytes on, since a size field precedes it; thus boxStart is
  // never before the current position and the skip below cannot be negative.
  uint64_t at = s.GetBytesRead() + 4;
  for (; at + 4 <= entryEnd; ++at) {
    const uint32_t window = uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 |
                            uint32_t{data[at + 2]} << 8 | data[at + 3];
    if (IsSearchedType(window)) break;
  }
  if (at + 4 > entryEnd) return S_OK;
  boxStart = at - 4;
  if (FAILED(s.ReadBytes(nullptr, boxStart - s.GetBytesRead()))) return E_FAIL;
  CMP4BaseAtom header;
  // The box must end within the entry: one starting 20 bytes before entryEnd may claim at most 20.
  if (FAILED(header.Read(s)) || header.GetEffectiveSize() > entryEnd - boxStart) return E_FAIL;
  header.SetWriterContext(context_);
  const uint32_t type = header.GetType();
  *found = true;
  if (type == FourCC("avcC")) {
    auto avc = std::make_unique<CH264SpecificBoxAtom>(header);
    // The box is stored only after it has been read in full, so a failed read leaves the slot as
    // it was. The other branches do the same.
    if (FAILED(avc->Read(s))) return E_FAIL;
    avc_ = std::move(avc);
    d.profile = avc_->GetProfile();
    d.level = avc_->GetLevel();
    d.nalLengthSizeMinusOne = avc_->GetNalLengthSizeMinusOne();
    const AvcSequenceFacts& f = avc_->GetSequenceFacts();
    // If the declared size exceeds the right or bottom edge of the sequence's rectangle, the
    // declared size wins and the rectangle becomes the full picture. A 1920x1088 entry with edges
    // 1920 and 1080 keeps 1088 lines; a 640x360 entry with edges 1280 and 720 becomes 1280x720.
    if (d.width > f.rect[2] || d.height > f.rect[3]) {
      d.sourceRect[0] = d.sourceRect[1] = 0;
      d.sourceRect[2] = d.width;
      d.sourceRect[3] = d.height;
    } else {
      d.width = static_cast<uint16_t>(f.rect[2]);
      d.height = static_cast<uint16_t>(f.rect[3]);
      std::memcpy(d.sourceRect, f.rect, sizeof d.sourceRect);
    }
    d.pixelAspectX = f.sarX;
    d.pixelAspectY = f.sarY;
    d.fixedFrameRate = f.fixedFrameRate;
    // A timing value of 0 leaves the rate untouched.
    if (avc_->GetTimingValue()) d.sampleRate = static_cast<float>(avc_->GetTimingValue());
    if (context_.Value(5)) d.format = FourCC("h264");
  } else if (type == FourCC("d263")) {
    auto h263 = std::make_unique<CH263SpecificBoxAtom>(header);
    if (FAILED(h263->Read(s))) return E_FAIL;
    h263_ = std::move(h263);
  } else if (type == FourCC("damr")) {
    auto amr = std::make_unique<CAMRSpecificBoxAtom>(header);
    if (FAILED(amr->Read(s))) return E_FAIL;
    amr_ = std::move(amr);
  } else if (type == FourCC("jp2h")) {
    auto mj2 = std::make_unique<CMJ2SpecificBoxAtom>(header);
    if (FAILED(mj2->Read(s))) return E_FAIL;
    mj2_ = std::move(mj2);
  } else if (type == FourCC("esds")) {
    auto esd = std::make_unique<CMP4ESDAtom>(header);
    if (FAILED(esd->Read(s))) return E_FAIL;
    TakeESD(std::move(esd), d);
  } else if (type == FourCC("glbl") && IsAviVisualEntry(d.format)) {
    CMP4ConfigPayloadAtom headers(header);
    if (FAILED(headers.Read(s))) return E_FAIL;
    TakeESD(CMP4ESDAtom::ForVisualHeaders(headers.GetPayload()), d);
  } else {
    // 'pasp', 'chan', and 'glbl' of other entries: no configuration in
    // them; look on after them.
    if (FAILED(s.ReadBytes(nullptr, header.GetEffectiveSize() - header.GetBytesRead()))) return E_FAIL;
    return S_OK;
  }
  // One configuration box per entry.
  *found = false;
  return S_OK;
}

// Keeps an entry's elementary stream descriptor and what it says of the
// stream. An entry with an AVI code whose headers hold no rectangular
// layer keeps the size it declares.
void CMP4SampleDescriptionAtom::TakeESD(std::unique_ptr<CMP4ESDAtom> esd, MP4SampleDescription& d) {
  // The atom takes ownership, and any descriptor held from an earlier entry is destroyed.
  esd_ = std::move(esd);
  esd_->SetMediaKind(mediaKind_);
  d.objectTypeIndication = esd_->GetObjectTypeIndication();
  if (d.format == FourCC("h264")) {
    d.profile = esd_->GetAvcProfile();
    d.level = esd_->GetAvcLevel();
    d.width = static_cast<uint16_t>(esd_->GetSourceRect()[2]);
    d.height = static_cast<uint16_t>(esd_->GetSourceRect()[3]);
    std::memcpy(d.sourceRect, esd_->GetSourceRect(), sizeof d.sourceRect);
  } else if (IsMpeg4VisualEntry(d.format) && (d.format == FourCC("mp4v") || esd_->GetVideoWidth() != 0)) {
    d.width = static_cast<uint16_t>(esd_->GetVideoWidth());
    d.height = static_cast<uint16_t>(esd_->GetVideoHeight());
  } else if (d.format == FourCC("mp4a")) {
    // The higher rate wins: 44100 in the entry stays over 22050 in the descriptor. The entry's
    // 16.16 field cannot hold 65536 Hz or more, so 96000 has to come from the descriptor.
    if (esd_->GetSamplingFrequency() >= d.sampleRate) d.sampleRate = static_cast<float>(esd_->GetSamplingFrequency());
    if (esd_->GetChannelConfiguration()) d.channelCount = esd_->GetChannelConfiguration();
  }
  d.pixelAspectX = esd_->GetPixelAspectX();
  d.pixelAspectY = esd_->GetPixelAspectY();
  d.bufferSizeDB = esd_->GetBufferSizeDB();
  d.maxBitrate = esd_->GetMaxBitrate();
  d.avgBitrate = esd_->GetAvgBitrate();
}

HRESULT CMP4SampleDescriptionAtom::WritePayload(CMP4BaseStream& s) {
  const HRESULT hr = WriteVersionAndFlags(s);
  if (FAILED(hr)) return hr;
  // Must write as many bytes as PayloadSize counts, including the 4-byte zero count for an empty
  // payload.
  return payload_.empty() ? s.Write32(0) : s.WriteBytes(payload_.data(), payload_.size());
}

}  // namespace mp4demux
