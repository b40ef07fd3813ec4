#pragma once
// What the first bytes of an MPEG-4 Part 2 sample in an AVI file tell the
// splitter: the first VOP's coding type and whether it codes a picture at
// all, the time-increment width the layer header sets for reading that,
// and the user data that marks a packed bitstream.
//
// A packed bitstream (DivX and XviD "packed" mode) stores a reference VOP
// and the B-VOP shown before it in one chunk, then a not-coded VOP as a
// placeholder in the chunk that follows, so that every chunk stands for
// one picture in display order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace avisplitter {

// What the first video object layer header in `data` says of its VOPs'
// times and fields; `bits` 0 when there is none or it is cut short.
struct LayerClock {
  int bits = 0;             // of vop_time_increment, 1 to 16
  uint32_t resolution = 0;  // ticks a second
  bool interlaced = false;  // false too when cut short before it
};
LayerClock ReadLayerClock(std::span<const uint8_t> data);
// The bits of vop_time_increment, from the first video object layer header
// in `data` (1 to 16); 0 when there is none or it is cut short.
int VopTimeIncrementBits(std::span<const uint8_t> data);

// Whether `data` holds the user data of a packed bitstream: "DivX", a
// version, "b" or "Build", a build number and a final 'p'.
bool MarksPackedBitstream(std::span<const uint8_t> data);

struct VopStart {
  char type = 0;      // 'I', 'P', 'B', 'S'; 0 when no VOP start code is there
  bool coded = true;  // false: vop_coded is 0 (a placeholder)
  // Its time as coded: the seconds modulo_time_base adds and the ticks of
  // vop_time_increment (both 0 without the time-increment width).
  uint32_t modulo = 0, increment = 0;
  // A layer header before it in the sample: its clock.
  std::optional<LayerClock> layer;
};

// The first VOP in `data`. Without the time-increment width (0) or when
// the header is cut short, the VOP counts as coded.
VopStart FirstVop(std::span<const uint8_t> data, int timeIncrementBits);

// Where the picture each sample of a packed bitstream brings first is
// shown: its own place, except for a reference VOP packed with the B-VOP
// shown before it, which is shown where its placeholder stands (the
// not-coded VOP after the B-VOPs that follow it). Samples without a VOP
// (empty or unreadable chunks) are passed over on the way.
std::vector<uint32_t> PackedReferencePlaces(std::span<const VopStart> firstVops);

// The last coded reference of a packed bitstream that no placeholder
// follows (the file ends before its place), or none.
std::optional<size_t> LastReferenceWithoutPlaceholder(std::span<const VopStart> firstVops);

// Whether a B-VOP follows the first VOP in `data`: a reference packed with
// the B-VOP shown before it.
bool PacksBVop(std::span<const uint8_t> data);

// The sample whose B-VOP a decoder of packed bitstreams never decodes when
// the stream ends on `reference` packed with a B-VOP: it decodes each B-VOP
// packed or stored after a reference when the next sample comes, so the
// last of them waits for ever. The last sample after the reference that
// starts with a B-VOP, else the reference's own (its packed B-VOP). The
// reference is shown at that sample's place.
size_t LeftOutBVop(std::span<const VopStart> firstVops, size_t reference);

// Reads the first bytes of a video stream's samples, in order, and tells
// whether the stream is MPEG-4 Part 2: the first sample with a VOP says
// so, one that starts with neither a VOP nor the headers above it says
// it is not. The layer headers (in the format's extra bytes or in the
// samples) give the time-increment width and the packed mark.
class Mpeg4SampleReader {
 public:
  explicit Mpeg4SampleReader(std::span<const uint8_t> formatExtra);
  // The first VOP of the next non-empty sample (none once the stream is
  // known to be another codec's).
  VopStart Read(std::span<const uint8_t> head);
  bool IsMpeg4() const { return kind_ == Kind::Mpeg4; }
  // Known either way: no further sample changes the answer.
  bool Decided() const { return kind_ != Kind::Undecided; }
  bool IsPacked() const { return IsMpeg4() && packed_; }
  // The clock of the first layer header read (the format's, else the
  // samples').
  const LayerClock& Clock() const { return clock_; }

 private:
  enum class Kind { Undecided, Mpeg4, Other };
  Kind kind_ = Kind::Undecided;
  LayerClock clock_;
  bool packed_ = false;
};

}  // namespace avisplitter
