#include "outside/quellmar/picture_cutter.h"

namespace quellmar {

void PictureCutter::Push(int64_t fileOffset, const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint64_t position = heldStart_ + HeldSize();
  Piece& last = pieces_.empty() ? pieces_.emplace_back(Piece{fileOffset, position, 0}) : pieces_.back();
  // Pieces that continue one another in the file and the stream (an
  // elementary stream read in blocks) are one.
  if (last.fileOffset + static_cast<int64_t>(last.size) == fileOffset &&
      last.position + last.size == position)
    last.size += size;
  else
    pieces_.push_back(Piece{fileOffset, position, size});
  // Bytes taken leave the front of held_ only when they are the larger
  // part: a block read whole holds many small pictures, and moving the rest
  // forward after each would copy the block again and again.
  if (heldFrom_ != 0 && heldFrom_ >= held_.size() / 2) {
    held_.erase(held_.begin(), held_.begin() + static_cast<ptrdiff_t>(heldFrom_));
    heldFrom_ = 0;
  }
  held_.insert(held_.end(), data, data + size);
  if (HeldSize() > kMaxUnitBytes) {
    if (!current_ && dropLeading_) {
      Take(heldStart_ + HeldSize());
      return;
    }
    Emit(heldStart_ + HeldSize());
    // What follows is still the same picture, as far as is known.
    current_ = PictureUnit{};
  }
}

std::optional<uint64_t> PictureCutter::PositionOf(int64_t fileOffset) const {
  for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it) {
    if (fileOffset >= it->fileOffset && fileOffset < it->fileOffset + static_cast<int64_t>(it->size)) {
      const uint64_t position = it->position + static_cast<uint64_t>(fileOffset - it->fileOffset);
      if (position < heldStart_) return std::nullopt;
      return position;
    }
  }
  return std::nullopt;
}

void PictureCutter::Lead(int64_t fileOffset, int64_t entryOffset, bool opens) {
  if (lead_ && !opens) return;
  lead_.reset();
  if (const std::optional<uint64_t> position = PositionOf(fileOffset)) lead_ = Mark{*position, entryOffset};
}

void PictureCutter::Picture(int64_t fileOffset, int64_t entryOffset, bool sync, bool startPoint,
                            std::optional<int64_t> pts, std::optional<int64_t> dts) {
  std::optional<Mark> start = lead_;
  lead_.reset();
  if (!start) {
    const std::optional<uint64_t> position = PositionOf(fileOffset);
    if (!position) return;
    start = Mark{*position, entryOffset};
  }
  if (current_) {
    Emit(start->position);
  } else if (dropLeading_) {
    Take(start->position);
  }
  current_ = PictureUnit{};
  current_->packetOffset = start->entryOffset;
  current_->sync = sync;
  current_->startPoint = startPoint;
  current_->pts = pts;
  current_->dts = dts;
}

void PictureCutter::Emit(uint64_t end) {
  if (end <= heldStart_) return;
  PictureUnit unit = current_ ? std::move(*current_) : PictureUnit{};
  current_.reset();
  unit.streamPosition = heldStart_;
  unit.bytes = Take(end);
  sink_(std::move(unit));
}

std::vector<uint8_t> PictureCutter::Take(uint64_t end) {
  if (end <= heldStart_) return {};
  const auto from = held_.begin() + static_cast<ptrdiff_t>(heldFrom_);
  const auto n = static_cast<ptrdiff_t>(end - heldStart_);
  std::vector<uint8_t> bytes(from, from + n);
  heldFrom_ += static_cast<size_t>(n);
  if (heldFrom_ == held_.size()) {
    held_.clear();
    heldFrom_ = 0;
  }
  heldStart_ = end;
  // Pieces wholly before the held bytes are done with.
  while (!pieces_.empty() && pieces_.front().position + pieces_.front().size <= heldStart_) pieces_.pop_front();
  if (lead_ && lead_->position < heldStart_) lead_.reset();
  return bytes;
}

void PictureCutter::Finish() {
  if (HeldSize() != 0 && (current_ || !dropLeading_)) Emit(heldStart_ + HeldSize());
  Reset();
}

void PictureCutter::Reset(bool midStream) {
  dropLeading_ = midStream;
  pieces_.clear();
  held_.clear();
  heldFrom_ = 0;
  heldStart_ = 0;
  lead_.reset();
  current_.reset();
}

}  // namespace quellmar
