#pragma once
// The files the demultiplexer refuses for a reason a user can act on, each
// with a result of its own, and what the programs tell the user of it.

#include "platform/com/hresult.h"

namespace mp4demux {

// Sample tables that reach past the end of the file (a recording stopped
// before its file was finished, a download broken off).
constexpr HRESULT MP4_E_FILE_CUT = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
constexpr const char* kFileCutText = "The file is cut short: its sample table reaches past its end.";
// A file cut inside its movie box: the box claims more bytes than are left.
constexpr HRESULT MP4_E_MOVIE_CUT = HRESULT_FROM_WIN32(1392);  // ERROR_FILE_CORRUPT
constexpr const char* kMovieCutText = "The file is cut short: it ends inside its movie box.";
// A movie-last file cut inside its media data: its movie box never came.
constexpr HRESULT MP4_E_NO_MOVIE = HRESULT_FROM_WIN32(1006);  // ERROR_FILE_INVALID
constexpr const char* kNoMovieText = "The file is cut short: it ends before its movie box.";
// Samples in movie fragments, which the demultiplexer does not read.
constexpr HRESULT MP4_E_FRAGMENTED = HRESULT_FROM_WIN32(50);  // ERROR_NOT_SUPPORTED
constexpr const char* kFragmentedText = "The file is fragmented: the program does not read movie fragments.";

// The text of one of the refusals above; null for any other result.
constexpr const char* MP4RefusalText(HRESULT hr) {
  if (hr == MP4_E_FILE_CUT) return kFileCutText;
  if (hr == MP4_E_MOVIE_CUT) return kMovieCutText;
  if (hr == MP4_E_NO_MOVIE) return kNoMovieText;
  if (hr == MP4_E_FRAGMENTED) return kFragmentedText;
  return nullptr;
}

constexpr bool IsMP4Refusal(HRESULT hr) { return MP4RefusalText(hr) != nullptr; }

}  // namespace mp4demux
