#pragma once
// What the splitter knows of each stream's samples besides where they are:
// their times, and for the video stream the display number of each sample.
//
// An AVI file stores MPEG-4 pictures in decoding order without times of
// their own. Display numbers follow the pictures' coding types: the B
// pictures after a reference picture R (decoding index R) are shown first
// and take R…R+k−1, R itself takes R+k. A sample whose type cannot be read
// (a damaged chunk, another codec) counts as a B picture, never as a
// reference. A packed bitstream is shown in file order, one chunk a place.
//
// An empty chunk is a frame slot without a picture. Chunks are written by
// their decoding stamps, one per slot. Where the decoder shows each
// picture as it is decoded, a picture is shown in its own chunk's slot and
// an empty chunk holds its own slot. Where it holds one picture back (B
// pictures, packed B-VOPs, MPEG-1/2 without low delay) each picture is
// shown in the slot of the chunk that brings the next one: an empty chunk
// after n pictures is a frame missing before the picture shown (n−1)-th.
// Empty chunks ahead of the first shown picture (the slots a delayed
// encoder leaves before its second chunk, as libxvid's delay) hold no slot.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace avisplitter {

// The coding type of the first VOP in `data`: 'I', 'P', 'B', 'S', or 0 when
// no VOP start code is there.
char VopCodingType(std::span<const uint8_t> data);

// I, P and S pictures are referred to by the pictures after them.
bool IsReference(char type);

// The type of an empty chunk (a dropped frame) for DisplayNumbers.
constexpr char kDroppedFrame = '-';
// The type of a sample whose picture the decoder shows nothing for (a cut's
// leading B pictures): it holds no slot.
constexpr char kUnshownPicture = 'x';

// How a decoder shows the pictures of a stream's samples.
struct PictureShowing {
  bool fileOrder = false;  // in file order (a packed bitstream), else by coding types
  bool delayed = false;    // one picture held back: the chunks run a picture behind
};

struct FrameNumbers {
  std::vector<uint32_t> display;  // per sample
  // Display numbers below this are frame positions; the empty chunks that
  // hold no slot take the numbers from here on.
  size_t frames = 0;
};

// Display numbers of samples with these coding types, in decoding order.
FrameNumbers DisplayNumbers(std::span<const char> types, PictureShowing showing);

// The sample to start from so that the picture shown as `display`, brought
// by sample `decodeIndex`, can be decoded: the last key sample at or before
// it in decoding order whose picture is not shown after it (B pictures
// after an intra picture may refer to the pictures before it).
// `keyPictureShown` gives, per sample, where the picture decoding starts
// from there is shown (its display number, unless a B-VOP is packed in
// front of it).
size_t StartForPicture(std::span<const uint32_t> keyPictureShown, std::span<const uint8_t> keys, size_t decodeIndex,
                       uint32_t display);

// Sample times in 100 ns units, rate/scale samples per second (or blocks of
// `sampleSize` bytes when it is not 0; `sizes` gives each sample's bytes).
// An empty chunk takes no time. A stream with no rate gets times 0.
std::vector<int64_t> StreamTimes(uint32_t scale, uint32_t rate, uint32_t sampleSize, std::span<const uint32_t> sizes);
// The time of `units` samples or blocks.
int64_t UnitsToTime(uint64_t units, uint32_t scale, uint32_t rate);

}  // namespace avisplitter
