#pragma once
// The filters a playback graph is made of: the five that come either
// registered or from the program's "dll" folder, with the names they get in
// the graph and the message a failed load from the folder shows, and the
// AVI splitter, which always comes by class.

#include <array>
#include <string>
#include <string_view>

#include "mainprog/backend/graph/filter_wrappers.h"
#include "mainprog/backend/navigator_ports.h"

constexpr CLSID CLSID_AviSplitter = MakeGuid("{1B544C20-FD0B-11CE-8C63-00AA0044B51E}");
constexpr CLSID CLSID_PeliskMp4Demuxer = MakeGuid("{2A55FF12-1657-41D7-9D2D-A2CDC6978FF2}");
constexpr CLSID CLSID_PeliskMpegDemuxer = MakeGuid("{136DCBF5-3874-4B70-AE3E-15997D6334F7}");
constexpr CLSID CLSID_PeliskAvcDecoder = MakeGuid("{96B9D0ED-8D13-4171-A983-B84D88D627BE}");
constexpr CLSID CLSID_PeliskMpeg2Decoder = MakeGuid("{84720426-0CD9-4E65-9005-416BD72C23C2}");
constexpr CLSID CLSID_PeliskMpeg4Decoder = MakeGuid("{FC86AD6C-894A-44E9-A283-4B5A9DD6CA65}");

enum class PlaybackFilter { kMp4Demuxer, kMpegDemuxer, kAvcDecoder, kMpeg2Decoder, kMpeg4Decoder };

struct PlaybackFilterInfo {
  CLSID clsid;
  // The settings' m_dwRegister bit that says "use the registered filter".
  uint32_t registerBit;
  std::u16string_view registeredName;
  std::u16string_view fileName;  // the graph name when loaded from the folder
  std::string_view programFile;  // as the component loader knows it
  // Shown when the file does not give the filter, or it cannot be added.
  std::string_view loadFailedText;
  std::string_view addFailedText;
};

const PlaybackFilterInfo& PlaybackFilterOf(PlaybackFilter filter);

// Creates the filter by class (`registered`) or from its file in the
// program's "dll" folder; `out` gets it, not yet in a graph. A failure from
// the folder is shown through `notifier` with the filter's text; a failure
// by class is only returned.
HRESULT CreatePlaybackFilter(PlaybackFilter filter, bool registered, Notifier* notifier, FilterWrapper* out);
