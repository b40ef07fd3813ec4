/*
 * Keeps a source file and an optional reference in step. Opening either one ends in ReadFrame(0),
 * and ReadFrame loads the source frame, finds its partner at current_ + offset_ and hands both to
 * the difference and then to the statistics. The picture buffers are sized while opening, before a
 * frame is read into them, and a source must be open before a reference can be.
 */
#include "rawplayer/model/yuv_picture.h"

#include <algorithm>

std::string CantOpenOriginalMessage(const std::string& path) { return "Cant open file: \"" + path + "\""; }

bool CYuvPicture::Open(const std::string& path, const RawGeometryProvider& rawGeometry, std::string* message) {
  // Comes before the attempt, so a failed Open leaves neither a source nor a reference open.
  Close();
  if (!source_.Open(path, rawGeometry, message)) return false;
  diff.ResetTracking();
  sourcePicture_.assign(static_cast<size_t>(source_.FrameSize()), 0);
  const PictureGeometry& g = source_.Geometry();
  // A region chosen for the previous source might not fit this one, so it goes back to the whole
  // picture.
  statistics.region = {MetricRegion::kWhole, 0, 0, g.width, g.height};
  ReadFrame(0);
  return true;
}

void CYuvPicture::Close() {
  CloseOriginal();
  source_.Close();
  current_ = 0;
  sourcePicture_.clear();
}

bool CYuvPicture::OpenOriginal(const std::string& path, std::string* message) {
  message->clear();
  if (!source_.IsOpen()) return false;
  CloseOriginal();
  statistics.ResetAll();
  // A copy that the callback below captures by value, so it doesn't depend on source_ while the
  // reference is being opened.
  const PictureGeometry source = source_.Geometry();
  if (!original_.Open(path, [source] { return source; }, message)) {
    // rfind with position 0 tests whether the message starts with this text. Other messages pass
    // through unchanged.
    if (message->rfind("Cant open file", 0) == 0) *message = CantOpenOriginalMessage(path);
    return false;
  }
  const PlaneLayout& a = source_.Layout();
  const PlaneLayout& b = original_.Layout();
  // The pair is compared sample by sample: the memory pictures must match.
  if (a.lumaWidth != b.lumaWidth || a.lumaHeight != b.lumaHeight || a.chromaWidth != b.chromaWidth ||
      a.chromaHeight != b.chromaHeight) {
    const PictureGeometry& g = original_.Geometry();
    *message = "The original file \"" + path + "\" is " + std::to_string(g.width) + "x" +
               std::to_string(g.height) + " with another chroma format or size than the source";
    // The file did open, so it must be closed again, or OriginalOpen would report a pair that
    // can't be compared.
    original_.Close();
    return false;
  }
  offset_ = 0;
  originalPicture_.assign(sourcePicture_.size(), 0);
  differencePicture_.assign(sourcePicture_.size(), 0);
  // Another pair: its first differences are its own, and a log being
  // recorded goes on under a header naming it.
  diff.ResetTracking();
  // The header has to be written before ReadFrame(0), which already measures the first frame of
  // the new pair.
  if (statistics.recording) statistics.StartLogSection(LogSources());
  ReadFrame(0);
  return true;
}

void CYuvPicture::CloseOriginal() {
  // With no reference open, the statistics are left as they are.
  if (!original_.IsOpen()) return;
  original_.Close();
  originalPicture_.clear();
  differencePicture_.clear();
  hasReferenceFrame_ = false;
  offset_ = 0;
  statistics.ResetAll();
}

void CYuvPicture::ReadFrame(int n) {
  if (!source_.IsOpen()) return;
  current_ = std::clamp(n, 0, source_.LastFrameIndex());
  source_.ReadFrame(current_, sourcePicture_.data());
  hasReferenceFrame_ = false;
  if (!original_.IsOpen()) return;
  // Added in 64 bits so the sum can't overflow. It may be negative or past the end, for example 9
  // + 0 with a last index of 7, and the range test comes before the read.
  const int64_t paired = int64_t{current_} + offset_;
  hasReferenceFrame_ = paired >= 0 && paired <= original_.LastFrameIndex() &&
                       original_.ReadFrame(paired, originalPicture_.data());
  if (!hasReferenceFrame_) {
    // Nothing to compare with: show neither an old reference frame nor an old difference.
    std::fill(originalPicture_.begin(), originalPicture_.end(), 0);
    std::fill(differencePicture_.begin(), differencePicture_.end(), 0);
    return;
  }
  const PlaneLayout& layout = source_.Layout();
  diff.Process(layout, sourcePicture_.data(), originalPicture_.data(), differencePicture_.data(), current_);
  statistics.ProcessFrame(sourcePicture_.data(), originalPicture_.data(), layout, current_);
}

void CYuvPicture::RebuildDifference() {
  // Without a paired frame the difference picture is already black. The statistics are left out on
  // purpose here, since measuring the same frame again would count it twice.
  if (!hasReferenceFrame_) return;
  diff.Process(source_.Layout(), sourcePicture_.data(), originalPicture_.data(), differencePicture_.data(), current_);
}

bool CYuvPicture::IncrementOffset() {
  // Refused when the paired frame is already at or past the last one: 5 + 2 with a last index of 7
  // can't go further.
  if (!original_.IsOpen() || current_ + offset_ >= original_.LastFrameIndex()) return false;
  ++offset_;
  // Reads the frame with its new partner, which also measures that pair.
  Refresh();
  return true;
}

bool CYuvPicture::DecrementOffset() {
  // The pair can't move below reference frame 0, but the offset itself may be negative: at source
  // frame 1 it can go down to -1.
  if (!original_.IsOpen() || current_ + offset_ <= 0) return false;
  --offset_;
  Refresh();
  return true;
}

StatLogSources CYuvPicture::LogSources() const {
  // Frame counts: what "fr" reads as.
  return {source_.Path(), source_.LastFrameIndex() + 1, original_.Path(), original_.LastFrameIndex() + 1,
          source_.Geometry().width, source_.Geometry().height};
}
