/*
 * Reads MPEG-4 Part 2 start codes and header bits from the first bytes of samples, and works out
 * from the VOPs found where a packed bitstream's pictures are shown. Mpeg4SampleReader::Read
 * settles the codec, the clock and the packed mark, then hands over to FirstVop, whose bit
 * positions depend on the increment width ReadLayerClock found. The reader keeps those three
 * between calls, so samples must come in stream order. The functions that place references or name
 * a left-out B-VOP work later, on the list of VopStart values with one entry per sample.
 */
#include "outside/avisplitter/avi_vop_headers.h"

#include <cctype>
#include <string_view>

#include "outside/avisplitter/avi_timeline.h"
#include "spl/bitstream_reader.h"

namespace avisplitter {
namespace {

constexpr uint8_t kUserData = 0xB2;
constexpr uint8_t kVop = 0xB6;
constexpr uint8_t kShapeRectangular = 0;
constexpr uint8_t kShapeBinaryOnly = 2;
constexpr uint8_t kShapeGrayscale = 3;
constexpr int kBitsOfVbvParameters = 79;

// The offset of the first start code 00 00 01 xx with xx in [low, high],
// or data.size().
size_t FindStartCode(std::span<const uint8_t> data, uint8_t low, uint8_t high, size_t from = 0) {
  // Adding to i, rather than subtracting from the size, keeps spans shorter than four bytes from
  // wrapping round. A prefix at the very end without its code byte is not found.
  for (size_t i = from; i + 3 < data.size(); ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] >= low && data[i + 3] <= high) return i;
  return data.size();
}

// Digits at the front of `text`, taken off it; false when there are none.
bool TakeNumber(std::string_view& text) {
  size_t n = 0;
  while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) ++n;
  text.remove_prefix(n);
  return n > 0;
}

// Whether `data` begins with the start code of a header above the VOPs:
// a video object (00-1F) or its layer (20-2F), a visual object sequence
// (B0) or a visual object (B5).
bool StartsWithLayerHeader(std::span<const uint8_t> data) {
  if (data.size() < 4 || data[0] != 0 || data[1] != 0 || data[2] != 1) return false;
  return data[3] <= 0x2F || data[3] == 0xB0 || data[3] == 0xB5;
}

// Leaves the text untouched on a mismatch, so a caller can try one word after another.
bool TakeWord(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  return true;
}

}  // namespace

int VopTimeIncrementBits(std::span<const uint8_t> data) { return ReadLayerClock(data).bits; }

LayerClock ReadLayerClock(std::span<const uint8_t> data) {
  LayerClock clock;
  const size_t at = FindStartCode(data, 0x20, 0x2F);
  if (at >= data.size()) return clock;
  SPL::BitstreamReader bits(data.data() + at + 4, static_cast<uint32_t>(data.size() - at - 4));
  bits.SkipBits(1 + 8);  // random_accessible_vol, video_object_type_indication
  uint32_t verid = 1;
  if (bits.ReadFlag()) {  // is_object_layer_identifier
    verid = bits.ReadBits(4);
    bits.SkipBits(3);
  }
  if (bits.ReadBits(4) == 0xF) bits.SkipBits(16);  // extended pixel aspect ratio
  if (bits.ReadFlag()) {                           // vol_control_parameters
    bits.SkipBits(2 + 1);                          // chroma_format, low_delay
    if (bits.ReadFlag()) bits.SkipBits(kBitsOfVbvParameters);
  }
  const uint32_t shape = bits.ReadBits(2);
  if (shape == kShapeGrayscale && verid != 1) bits.SkipBits(4);
  bits.SkipBits(1);  // marker
  const uint32_t resolution = bits.ReadBits(16);
  // Nothing is stored before this test, so a header cut short leaves bits at 0, which callers take
  // as no known width.
  if (bits.Overrun() || resolution == 0) return clock;
  clock.resolution = resolution;
  // The smallest width whose power of two reaches the resolution, at least 1: 25 ticks give 5 bits
  // (16 is too few, 32 enough), 30000 give 15.
  clock.bits = 1;
  while (clock.bits < 16 && (uint32_t{1} << clock.bits) < resolution) ++clock.bits;
  bits.SkipBits(1);                                               // marker
  if (bits.ReadFlag()) bits.SkipBits(uint32_t(clock.bits));       // fixed_vop_rate, its increment
  if (shape == kShapeBinaryOnly) return clock;                    // no texture, no fields
  if (shape == kShapeRectangular) bits.SkipBits(1 + 13 + 1 + 13 + 1);  // the layer's size and markers
  const bool interlaced = bits.ReadFlag();
  // A flag read past the end counts as not interlaced, while the width found above is kept.
  clock.interlaced = interlaced && !bits.Overrun();
  return clock;
}

bool MarksPackedBitstream(std::span<const uint8_t> data) {
  for (size_t at = FindStartCode(data, kUserData, kUserData); at < data.size();
       at = FindStartCode(data, kUserData, kUserData, at + 4)) {
    const size_t end = FindStartCode(data, 0x00, 0xFF, at + 4);
    std::string_view text(reinterpret_cast<const char*>(data.data()) + at + 4, end - at - 4);
    // "DivX503b1393p" loses "DivX", 503, "b" and 1393 in turn and leaves the 'p' that marks
    // packing. A text that fails any step only moves the search on to the next user data.
    if (!TakeWord(text, "DivX") || !TakeNumber(text)) continue;
    if (!TakeWord(text, "Build") && !TakeWord(text, "b")) continue;
    if (TakeNumber(text) && text.starts_with('p')) return true;
  }
  return false;
}

VopStart FirstVop(std::span<const uint8_t> data, int timeIncrementBits) {
  VopStart vop;
  vop.type = VopCodingType(data);
  // The increment's length decides where vop_coded lies, so without it only the coding type can be
  // told.
  if (vop.type == 0 || timeIncrementBits <= 0) return vop;
  const size_t at = FindStartCode(data, kVop, kVop);
  if (FindStartCode(data.first(at), 0x20, 0x2F) < at) vop.layer = ReadLayerClock(data.first(at));
  SPL::BitstreamReader bits(data.data() + at + 4, static_cast<uint32_t>(data.size() - at - 4));
  bits.SkipBits(2);  // vop_coding_type
  // modulo_time_base: ones ended by a zero; a run past the data is cut short.
  uint32_t modulo = 0;
  while (bits.ReadFlag() && !bits.Overrun()) ++modulo;
  bits.SkipBits(1);  // marker
  const uint32_t increment = bits.ReadBits(uint32_t(timeIncrementBits));
  bits.SkipBits(1);  // marker
  const bool coded = bits.ReadFlag();
  // The three fields are stored together or not at all: a header cut short keeps the defaults,
  // coded with time 0.
  if (!bits.Overrun()) {
    vop.coded = coded;
    vop.modulo = modulo;
    vop.increment = increment;
  }
  return vop;
}

std::vector<uint32_t> PackedReferencePlaces(std::span<const VopStart> firstVops) {
  const size_t n = firstVops.size();
  std::vector<uint32_t> places(n);
  for (size_t i = 0; i < n; ++i) {
    places[i] = uint32_t(i);
    if (!IsReference(firstVops[i].type) || !firstVops[i].coded) continue;
    // For first VOPs I, P, B and a not-coded one, the P at 1 passes the B and stops at 3, giving
    // places 0, 3, 2, 3. Had a coded reference stopped the walk, the P would keep place 1.
    size_t j = i + 1;
    while (j < n && (firstVops[j].type == 0 || (firstVops[j].type == 'B' && firstVops[j].coded))) ++j;
    if (j < n && !firstVops[j].coded && firstVops[j].type != 'B') places[i] = uint32_t(j);
  }
  return places;
}

std::optional<size_t> LastReferenceWithoutPlaceholder(std::span<const VopStart> firstVops) {
  for (size_t i = firstVops.size(); i-- > 0;) {
    const VopStart& vop = firstVops[i];
    // Going backwards, the first VOP that is not a B decides: coded, it still waits for its place;
    // not coded, it is the placeholder.
    if (vop.type == 0 || vop.type == 'B') continue;
    if (!vop.coded) return std::nullopt;  // a placeholder
    return i;
  }
  return std::nullopt;
}

bool PacksBVop(std::span<const uint8_t> data) {
  const size_t first = FindStartCode(data, kVop, kVop);
  if (first >= data.size()) return false;
  for (size_t at = FindStartCode(data, kVop, kVop, first + 4); at < data.size();
       at = FindStartCode(data, kVop, kVop, at + 4))
    if (VopCodingType(data.subspan(at)) == 'B') return true;
  return false;
}

size_t LeftOutBVop(std::span<const VopStart> firstVops, size_t reference) {
  size_t last = reference;
  for (size_t i = reference + 1; i < firstVops.size(); ++i)
    if (firstVops[i].type == 'B') last = i;
  return last;
}

Mpeg4SampleReader::Mpeg4SampleReader(std::span<const uint8_t> formatExtra)
    : clock_(ReadLayerClock(formatExtra)), packed_(MarksPackedBitstream(formatExtra)) {}

VopStart Mpeg4SampleReader::Read(std::span<const uint8_t> head) {
  if (kind_ == Kind::Other) return {};
  if (kind_ == Kind::Undecided) {
    // Both headers are read before the codec is decided, because the sample that decides may carry
    // them in front of its VOP and FirstVop below needs the width. A clock from the format's bytes
    // is kept over one in the samples.
    if (clock_.bits == 0) clock_ = ReadLayerClock(head);
    packed_ = packed_ || MarksPackedBitstream(head);
    // A sample of layer headers alone leaves it to the next.
    if (VopCodingType(head) != 0) kind_ = Kind::Mpeg4;
    else if (!StartsWithLayerHeader(head)) kind_ = Kind::Other;
  }
  return kind_ == Kind::Mpeg4 ? FirstVop(head, clock_.bits) : VopStart{};
}

}  // namespace avisplitter
