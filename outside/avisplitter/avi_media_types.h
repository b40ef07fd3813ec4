#pragma once
// The media type of an AVI stream's output pin, from its 'strh' and 'strf'
// as stored: VIDEOINFOHEADER around the stream's BITMAPINFOHEADER (and the
// bytes after it, such as an MPEG-4 VOL) with the compression code as the
// subtype; WAVEFORMATEX as stored with its format tag as the subtype. The
// payload is passed through as it stands (MP3, AC-3, PCM…).

#include "outside/avifile/avi_file.h"
#include "platform/dshow/mediatype.h"

namespace avisplitter {

// S_OK; VFW_E_TYPE_NOT_ACCEPTED for a stream that is neither video nor
// audio or whose format block is too short; E_OUTOFMEMORY.
HRESULT MakeStreamMediaType(const avifile::AviStream& stream, CMediaType* out);

}  // namespace avisplitter
