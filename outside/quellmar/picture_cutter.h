#pragma once
// Holds the bytes of one video stream and cuts them into pictures where the
// parsing library's units say a picture begins: a sample runs from the
// first header that leads its picture (sequence header, group, parameter
// sets, entry point) or else from its first picture unit, up to where the
// next one begins. Units are placed by their file offsets, which the
// pieces of the stream map to positions in it; a unit is always announced
// after the bytes it starts in have been pushed.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace quellmar {

struct PictureUnit {
  std::vector<uint8_t> bytes;
  std::optional<int64_t> pts;  // 90 kHz, as coded (33 bits)
  std::optional<int64_t> dts;  // of the same PES packet, when it has one
  // The offset the index gives the picture: the start of the packet its
  // first unit begins in (multiplexes) or that unit's own offset.
  int64_t packetOffset = 0;
  uint64_t streamPosition = 0;  // bytes of the stream before the unit
  bool sync = false;            // I or IDR picture
  // A decoder can start at this picture after a seek: an intra picture,
  // but in H.264 only an IDR picture or an I picture at a recovery point.
  bool startPoint = false;
  // No decoder shows it (a leading B picture of a cut capture's first
  // group), and the index has no entry for it.
  bool unshown = false;
};

class PictureCutter {
 public:
  using Sink = std::function<void(PictureUnit&&)>;
  explicit PictureCutter(Sink sink) : sink_(std::move(sink)) {}

  // The next bytes of the stream; fileOffset is that of data[0], the rest
  // following it in the file.
  void Push(int64_t fileOffset, const uint8_t* data, size_t size);
  // A header at fileOffset that leads the next picture; only the first
  // after a picture counts, unless `opens` says the header always opens one
  // (what came before it led a picture that was not counted).
  // entryOffset: the offset the index gives it.
  void Lead(int64_t fileOffset, int64_t entryOffset, bool opens = false);
  // The headers led since the last picture belong to it after all (a
  // further slice or the second field of it follows).
  void KeepLeadInPicture() { lead_.reset(); }
  // A picture begins with the unit at fileOffset (or the header that led it).
  void Picture(int64_t fileOffset, int64_t entryOffset, bool sync, bool startPoint, std::optional<int64_t> pts,
               std::optional<int64_t> dts = std::nullopt);
  // The picture under way is one no decoder shows.
  void MarkUnshown() {
    if (current_) current_->unshown = true;
  }
  // The end of the stream: the picture under way is handed on.
  void Finish();
  // Drops everything held (a seek restarts the stream elsewhere). After a
  // restart mid-stream the bytes before the first picture are the end of a
  // picture stored before it and are dropped; at the stream's start they
  // go with the first picture.
  void Reset(bool midStream = false);

  // A picture that grows past this without the next one beginning is
  // handed on as it stands, so damaged data cannot hold unbounded memory.
  static constexpr size_t kMaxUnitBytes = 32u << 20;

 private:
  struct Piece {
    int64_t fileOffset;
    uint64_t position;  // in the stream
    size_t size;
  };
  struct Mark {
    uint64_t position;
    int64_t entryOffset;
  };
  // The stream position of a file offset among the bytes held.
  std::optional<uint64_t> PositionOf(int64_t fileOffset) const;
  // Hands on the held bytes before `end` as the picture under way.
  void Emit(uint64_t end);
  // Removes the held bytes before `end` and returns them.
  std::vector<uint8_t> Take(uint64_t end);

  Sink sink_;
  std::deque<Piece> pieces_;
  size_t HeldSize() const { return held_.size() - heldFrom_; }

  std::vector<uint8_t> held_;  // bytes from heldFrom_ on are held, from heldStart_
  size_t heldFrom_ = 0;
  uint64_t heldStart_ = 0;
  std::optional<Mark> lead_;
  // The picture under way: its metadata, once a picture unit was seen.
  std::optional<PictureUnit> current_;
  bool dropLeading_ = false;
};

}  // namespace quellmar
