#pragma once
// The time formats a seek can be given in: media time (100 ns) and frames
// of the video's frame duration.

#include "platform/dshow/guids.h"
#include "platform/dshow/interfaces.h"

namespace mp4demux {

class CFormatHelper {
 public:
  // E_INVALIDARG for a format other than media time and frames.
  HRESULT SetTimeFormat(const GUID& format);
  const GUID& TimeFormat() const { return format_; }
  // Null formats mean the current one. Results are truncated.
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                            const GUID* sourceFormat) const;
  static bool IsSupported(const GUID& format);

  void SetFrameDuration(double units) { frameDuration_ = units; }
  double FrameDuration() const { return frameDuration_; }

 private:
  GUID format_ = TIME_FORMAT_MEDIA_TIME;
  double frameDuration_ = 20'000'000.0;  // 100 ns
};

}  // namespace mp4demux
