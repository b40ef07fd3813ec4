/*
 * Converts seek positions between media time and frame numbers, with frameDuration_ as the time
 * units per frame. A null format stands for format_, the one SetTimeFormat stores.
 */
#include "mp4demux/seek/mp4_format_helper.h"

#include <cmath>

#include "platform/dshow/guids.h"

namespace mp4demux {
namespace {

// Truncates toward 0; values past the range of int64 do not convert.
bool Truncate(double value, LONGLONG* out) {
  // Casting a double beyond int64 is undefined; 9.2e18 lies just under the limit of about
  // 9.223e18.
  if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18) return false;
  *out = static_cast<LONGLONG>(value);
  return true;
}

}  // namespace

bool CFormatHelper::IsSupported(const GUID& format) {
  return format == TIME_FORMAT_MEDIA_TIME || format == TIME_FORMAT_FRAME;
}

HRESULT CFormatHelper::SetTimeFormat(const GUID& format) {
  if (!IsSupported(format)) return E_INVALIDARG;
  format_ = format;
  return S_OK;
}

HRESULT CFormatHelper::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                         const GUID* sourceFormat) const {
  if (!target) return E_POINTER;
  const GUID& to = targetFormat ? *targetFormat : format_;
  const GUID& from = sourceFormat ? *sourceFormat : format_;
  // Equal formats pass unchanged, before any check that the format is supported.
  if (to == from) {
    *target = source;
    return S_OK;
  }
  if (from == TIME_FORMAT_FRAME && to == TIME_FORMAT_MEDIA_TIME) {
    // The end of the stream stays the end of the stream.
    if (source == INT64_MAX) {
      *target = INT64_MAX;
      return S_OK;
    }
    // With 400,000 units per frame, frame 10 becomes time 4,000,000.
    return Truncate(static_cast<double>(source) * frameDuration_, target) ? S_OK : E_INVALIDARG;
  }
  if (from == TIME_FORMAT_MEDIA_TIME && to == TIME_FORMAT_FRAME) {
    // A zero duration would divide by zero.
    if (frameDuration_ == 0) return E_INVALIDARG;
    if (source == INT64_MAX) {
      *target = INT64_MAX;
      return S_OK;
    }
    // At 400,000 units per frame, time 1,000,000 gives 2.5, cut to frame 2, the one covering that
    // time.
    return Truncate(static_cast<double>(source) / frameDuration_, target) ? S_OK : E_INVALIDARG;
  }
  return E_INVALIDARG;
}

}  // namespace mp4demux
