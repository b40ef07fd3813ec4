#pragma once
// Cuts a video elementary stream into pictures: each unit holds the headers
// that come before its picture (sequence, GOP, parameter sets) and the
// picture's data, a pair of field pictures making one unit. The bytes come
// in pieces of any size, each with the file offset of the packet it came
// from and the presentation time its PES header carried; a unit takes the
// time and packet offset of the piece its first byte came from.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "outside/common/outside_media_types.h"

namespace quellmar {

struct PictureUnit {
  std::vector<uint8_t> bytes;
  std::optional<int64_t> pts;  // 90 kHz, as coded (33 bits)
  int64_t packetOffset = 0;    // file offset of the packet holding the first byte
  uint64_t streamPosition = 0; // bytes of the stream before the unit
  bool sync = false;           // I or IDR picture
};

class PictureSplitter {
 public:
  using Sink = std::function<void(PictureUnit&&)>;
  PictureSplitter(outside::VideoCodec codec, Sink sink);

  // `pesStart`: the piece starts a PES packet, whose time is `pts`.
  void Push(const uint8_t* data, size_t size, int64_t packetOffset, bool pesStart, std::optional<int64_t> pts);
  // The end of the stream: the unit under way is handed on.
  void Finish();
  // Drops everything held (a seek restarts the stream elsewhere).
  void Reset();

  // A unit that grows past this without a picture boundary is handed on as
  // it stands, so damaged data cannot hold unbounded memory.
  static constexpr size_t kMaxUnitBytes = 32u << 20;

 private:
  struct Mark {
    uint64_t position;  // stream position of the piece's first byte
    int64_t packetOffset;
    std::optional<int64_t> pts;
  };
  // Whether a start code at pending_[at] begins a new unit, and what it
  // tells of the unit it belongs to (its bytes up to `at + kLookahead` are
  // there unless the stream ended).
  bool StartsUnit(size_t at) const;
  void Apply(size_t at);
  bool IsStartCode(size_t at) const;
  void Emit(size_t end);
  void Scan(bool final);

  static constexpr size_t kLookahead = 8;

  outside::VideoCodec codec_;
  Sink sink_;
  std::vector<uint8_t> pending_;  // from the start of the unit under way
  uint64_t pendingStart_ = 0;     // stream position of pending_[0]
  size_t scanned_ = 0;            // bytes of pending_ searched for start codes
  std::deque<Mark> marks_;
  // The unit under way.
  bool hasPicture_ = false;
  bool sync_ = false;
  int fields_ = 0;            // field pictures seen in the unit
  bool pictureOpen_ = false;  // a picture header seen, its coding extension not yet
  std::optional<uint64_t> lastUnitStart_;
};

}  // namespace quellmar
