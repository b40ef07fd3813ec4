/*
 * Turns parsed audio and sub-picture headers into elements and, on demand, into lines of coloured
 * text. A constructor stores a copy of the header and sets the element's kind; for AAC and AC-3
 * the header is first narrowed to a compact copy. Describe then works from that copy, the position
 * and, for AAC, AC-3 and LPCM, the open state. Those three write a title and one more line while
 * closed, and the rest only when open.
 */
#include "analyser/model/audio_elements.h"

#include "analyser/model/description_lines.h"
#include "analyser/model/element_kind.h"

namespace {

constexpr int32_t kFieldIndent = 7;
constexpr int32_t kSubFieldIndent = 8;    // the fields of an AC-3 syncinfo or bsi
constexpr int32_t kOptionalIndent = 9;    // AC-3 fields present for some modes or flags only
// One less than kFieldIndent, which sets computed values apart from the syntax elements above
// them. AC-3 puts its computed values at kFieldIndent instead, and the flags line of MPEG audio
// uses this indent too.
constexpr int32_t kDerivedIndent = 6;     // values the header computes (rate, channels, duration)

constexpr COLORREF kFieldColour = element_colour::kAudio;
constexpr COLORREF kDerivedColour = 0xC8A0C8;
// A COLORREF holds red in its low byte, so this is red 0xC8 with green and blue at 0x64; read as
// RRGGBB it would be taken for a blue.
constexpr COLORREF kSectionColour = 0x6464C8;  // "SyncInfo():", "BSI():"

// The headers count durations in 100 ns units.
constexpr double kSecondsPer100ns = 1e-7;

}  // namespace

// Each mask is as wide as the bit-field it fills: 0x1FFF keeps 13 bits, so a frame length runs
// from 0 to 8191. Widening a field means changing both the mask here and the width in the struct.
// The computed rate, duration and channel count are not masked. The longest duration, 4096 samples
// at 7350 Hz, is about 5,572,789 units and fits easily in 32 bits.
CAACHeaderCopy::CAACHeaderCopy(const SPL_AAC::AACHdr& h)
    : sampling_rate(h.sampling_rate),
      duration(static_cast<int32_t>(h.duration)),
      aac_frame_length(h.aac_frame_length & 0x1FFF),
      adts_buffer_fullness(h.adts_buffer_fullness & 0x7FF),
      ID(h.ID & 1),
      layer(h.layer & 3),
      protection_absent(h.protection_absent & 1),
      profile(h.profile & 3),
      private_bit(h.private_bit & 1),
      original_copy(h.original_copy & 1),
      sampling_frequency_index(h.sampling_frequency_index & 15),
      channel_configuration(h.channel_configuration & 7),
      home(h.home & 1),
      copyright_identification_bit(h.copyright_identification_bit & 1),
      copyright_identification_start(h.copyright_identification_start & 1),
      number_of_raw_data_blocks_in_frame(h.number_of_raw_data_blocks_in_frame & 3),
      channels(h.channels) {}

// Narrows the header and delegates, so that an element made from a live header and one made from a
// stored copy end up with the same contents and kind.
CAACHdrElement::CAACHdrElement(int64_t position, const SPL_AAC::AACHdr& h)
    : CAACHdrElement(position, CAACHeaderCopy(h)) {}

CAACHdrElement::CAACHdrElement(int64_t position, const CAACHeaderCopy& h) : CSyntaxElement(position), header(h) {
  SetKind(kKindAACFrame);
}

void CAACHdrElement::Describe(CTextBlock& block) const {
  const CAACHeaderCopy& h = header;
  const COLORREF c = kFieldColour;
  block.AddLine(TitleLine(Position(), "AAC Frame", c));
  Field(block, c, kFieldIndent, "id = %d", int{h.ID});
  // A closed frame ends here with its title and id; the lines below need no further check.
  if (!IsOpen()) return;
  // The braces widen the bit-field to the int that %d expects, and would not compile if the
  // conversion could lose a value.
  Field(block, c, kFieldIndent, "layer = %d", int{h.layer});
  Field(block, c, kFieldIndent, "protection_absent = %d", int{h.protection_absent});
  Field(block, c, kFieldIndent, "profile = %d", int{h.profile});
  Field(block, c, kFieldIndent, "sf_index = %d", int{h.sampling_frequency_index});
  Field(block, c, kFieldIndent, "private_bit = %d", int{h.private_bit});
  Field(block, c, kFieldIndent, "channel_configuration = %d", int{h.channel_configuration});
  Field(block, c, kFieldIndent, "original = %d", int{h.original_copy});
  Field(block, c, kFieldIndent, "home = %d", int{h.home});
  Field(block, c, kFieldIndent, "copyright_identification_bit = %d", int{h.copyright_identification_bit});
  Field(block, c, kFieldIndent, "copyright_identification_start = %d", int{h.copyright_identification_start});
  Field(block, c, kFieldIndent, "aac_frame_length = %ld", long{h.aac_frame_length});
  Field(block, c, kFieldIndent, "adts_buffer_fullness = %ld", long{h.adts_buffer_fullness});
  Field(block, c, kFieldIndent, "no_raw_data_blocks_in_frame = %d", int{h.number_of_raw_data_blocks_in_frame});
  Field(block, kDerivedColour, kDerivedIndent, "SamplingRate = %d", h.sampling_rate);
  Field(block, kDerivedColour, kDerivedIndent, "Channels = %d", int{h.channels});
  // Shown as the raw count of 100 ns units, not in seconds as for MPEG audio: 1024 samples at 48
  // kHz are about 213333.
  Field(block, kDerivedColour, kDerivedIndent, "Duration = %ld", long{h.duration});
}

// Only the members stored as bit-fields are masked. A flag keeps bit 0 alone, so it has to arrive
// as 0 or 1: a 2 would be stored as 0. A frame of 32 ms has a duration of 320000, far inside the
// 32 bits it is narrowed to.
CAC3HeaderCopy::CAC3HeaderCopy(const SPL_AC3::AC3Hdr& h)
    : bitrate(h.bitrate),
      duration(static_cast<int32_t>(h.duration)),
      crc1(h.crc1),
      sampling_rate(h.sampling_rate),
      frame_size(h.frame_size),
      channels(h.channels),
      compr(h.compr),
      langcod(h.langcod),
      fscod(h.fscod & 3),
      frmsizecod(h.frmsizecod & 63),
      bsid(h.bsid & 31),
      bsmod(h.bsmod & 7),
      acmod(h.acmod & 7),
      cmixlev(h.cmixlev & 3),
      surmixlev(h.surmixlev & 3),
      lfeon(h.lfeon & 1),
      dialnorm(h.dialnorm & 31),
      dsurmod(h.dsurmod & 3),
      compre(h.compre & 1),
      langcode(h.langcode & 1) {}

CAC3HdrElement::CAC3HdrElement(int64_t position, const SPL_AC3::AC3Hdr& h)
    : CAC3HdrElement(position, CAC3HeaderCopy(h)) {}

CAC3HdrElement::CAC3HdrElement(int64_t position, const CAC3HeaderCopy& h) : CSyntaxElement(position), header(h) {
  SetKind(kKindAC3Frame);
}

void CAC3HdrElement::Describe(CTextBlock& block) const {
  const CAC3HeaderCopy& h = header;
  const COLORREF c = kFieldColour;
  block.AddLine(TitleLine(Position(), "AC3 Frame", c));
  // Written before the open check, so a closed frame shows this heading with nothing under it.
  Field(block, kSectionColour, kFieldIndent, "SyncInfo():");
  if (!IsOpen()) return;
  Field(block, c, kSubFieldIndent, "CRC1 = %ld", long{h.crc1});
  Field(block, c, kSubFieldIndent, "fscod = %ld", long{h.fscod});
  Field(block, c, kSubFieldIndent, "frmsizecod = %d", int{h.frmsizecod});
  // The computed values stand level with the section headings, one step out from the fields they
  // follow.
  Field(block, kDerivedColour, kFieldIndent, "SamplingRate = %d", int{h.sampling_rate});
  Field(block, kDerivedColour, kFieldIndent, "FrameSize = %d", int{h.frame_size});
  Field(block, kDerivedColour, kFieldIndent, "BitRate = %d", h.bitrate);
  Field(block, kDerivedColour, kFieldIndent, "Duration = %d", h.duration);
  Field(block, kSectionColour, kFieldIndent, "BSI():");
  Field(block, c, kSubFieldIndent, "bsid = %d", int{h.bsid});
  Field(block, c, kSubFieldIndent, "bsmod = %d", int{h.bsmod});
  // The value picks which of the next three lines appear. With 7, bit 0 and bit 2 are set, giving
  // cmixlev and surmixlev; 3 gives cmixlev only, 4 surmixlev only, and 2 dsurmod only. With 0 or 1
  // none of them is written.
  Field(block, c, kSubFieldIndent, "acmod = %d", int{h.acmod});
  // Three front channels, a surround channel, plain 2/0 stereo.
  if ((h.acmod & 1) && h.acmod != 1) Field(block, c, kOptionalIndent, "cmixlev = %d", int{h.cmixlev});
  if (h.acmod & 4) Field(block, c, kOptionalIndent, "surmixlev = %d", int{h.surmixlev});
  if (h.acmod == 2) Field(block, c, kOptionalIndent, "dsurmod = %d", int{h.dsurmod});
  Field(block, c, kSubFieldIndent, "lfeon = %d", int{h.lfeon});
  Field(block, c, kSubFieldIndent, "dialnorm = %d", int{h.dialnorm});
  Field(block, c, kSubFieldIndent, "compre = %d", int{h.compre});
  // The copy holds compr whatever the flag says, so this test is what keeps a value the frame did
  // not carry out of the text. The langcod line below follows the same rule.
  if (h.compre == 1) Field(block, c, kOptionalIndent, "compr = %d", int{h.compr});
  Field(block, c, kSubFieldIndent, "langcode = %d", int{h.langcode});
  if (h.langcode == 1) Field(block, c, kOptionalIndent, "langcod = %d", int{h.langcod});
  Field(block, kDerivedColour, kFieldIndent, "Channels = %d", int{h.channels});
}

// Keeps the parser's whole header rather than a narrowed copy, as the LPCM and sub-picture
// elements also do.
CAESHdrElement::CAESHdrElement(int64_t position, const SPL_AES::AESHdr& h) : CSyntaxElement(position), header(h) {
  SetKind(kKindAESFrame);
}

// Does not look at the open state: the title and both detail lines are written for a closed frame
// as well.
void CAESHdrElement::Describe(CTextBlock& block) const {
  using namespace SPL_AES;
  const AESHdr& h = header;
  const COLORREF c = kFieldColour;
  block.AddLine(TitleLine(Position(),
                          fmt::sprintf("Audio Frame { %s %s %s } ", NameOf(kVersionNames, h.version),
                                       NameOf(kLayerNames, h.layer), NameOf(kModeNames, h.mode)),
                          c));
  Field(block, c, kDerivedIndent, " © = %d,  orig. = %d, protect. = %d, padd. = %d ", h.copyright, h.original,
        h.protection_bit, h.padding_bit);
  // The duration is scaled from 100 ns units to seconds: 1152 samples at 48 kHz are 240000 units,
  // printed as 0.024000.
  Field(block, c, kFieldIndent, "size = %d, bitrate = %d, sampl.freq. = %d, duration = %f ", h.frame_length, h.bitrate,
        h.sampling_rate, static_cast<double>(h.duration) * kSecondsPer100ns);
}

CLPCMHdrElement::CLPCMHdrElement(int64_t position, const SPL_LPCM::LPCMHdr& h)
    : CSyntaxElement(position), header(h) {
  SetKind(kKindLPCMFrame);
}

void CLPCMHdrElement::Describe(CTextBlock& block) const {
  const SPL_LPCM::LPCMHdr& h = header;
  const COLORREF c = kFieldColour;
  block.AddLine(TitleLine(Position(), "LPCM Frame", c));
  Field(block, c, kFieldIndent, "number_of_frame_header = %ld", h.number_of_frame_header);
  // Closed, a packet shows its title and the frame header count only.
  if (!IsOpen()) return;
  Field(block, c, kFieldIndent, "first_acces_unit_pointer = %ld", h.first_acces_unit_pointer);
  Field(block, c, kFieldIndent, "audio_emphasis_flag = %d", h.audio_emphasis_flag);
  Field(block, c, kFieldIndent, "audio_mute_flag = %d", h.audio_mute_flag);
  Field(block, c, kFieldIndent, "audio_frame_number = %d", int{h.audio_frame_number});
  Field(block, c, kFieldIndent, "quantization_word_length = %d", int{h.quantization_word_length});
  Field(block, c, kFieldIndent, "audio_sampling_frequency = %d", int{h.audio_sampling_frequency});
  Field(block, c, kFieldIndent, "number_of_audio_channels = %d", int{h.number_of_audio_channels});
  Field(block, c, kFieldIndent, "dynamic_range_control = %d", int{h.dynamic_range_control});
  // From here on come the values computed from the coded fields above, in the derived colour and
  // indent.
  Field(block, kDerivedColour, kDerivedIndent, "Channels = %ld", h.Channels);
  Field(block, kDerivedColour, kDerivedIndent, "SamplingFrequency = %ld", h.SamplingFrequency);
  Field(block, kDerivedColour, kDerivedIndent, "Quantization = %ld", h.Quantization);
  Field(block, kDerivedColour, kDerivedIndent, "Duration = %ld", h.Duration);
}

CSUBPHdrElement::CSUBPHdrElement(int64_t position, const SPL_SUBP::SUBPHdr& h) : CSyntaxElement(position), header(h) {
  SetKind(kKindSUBPicture);
}

// No header value reaches the text; the stored copy is there for code that reads the public
// member.
void CSUBPHdrElement::Describe(CTextBlock& block) const {
  block.AddLine(TitleLine(Position(), "SUB Picture", element_colour::kSubPicture));
}
