#pragma once
// What the comparison renderer tells the source that owns it. Called on the
// graph's streaming thread.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/hresult.h"
#include "qualitycmp/core/video_frame.h"

class ISourceFrameSink {
 public:
  virtual ~ISourceFrameSink() = default;
  // One released picture, already shifted by the picture offset, with its
  // sample's start time (none when the sample has none). E_FAIL when the
  // source refuses it (another size than its first picture).
  virtual HRESULT OnFrame(CVideoFrame* picture, std::optional<int64_t> start) = 0;
  // The picture on show again, moved by a new offset: not a new picture.
  virtual void OnPictureMoved(CVideoFrame* picture) = 0;
  // The connected type's size as the renderer shows it (columns, rows).
  virtual HRESULT SetSize(int width, int height) = 0;
  // The stream ended and a release asks for a picture that will not come.
  virtual void OnEndOfStream() = 0;
  // A released picture could not be delivered; the release is used up.
  virtual void OnPictureError(const std::string& why) = 0;
};
