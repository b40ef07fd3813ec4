/*
 * Creates the filters that come either registered or from the program's folder, all driven by one
 * constant table. CreatePlaybackFilter finds its row through PlaybackFilterOf, asks COM or the
 * component loader for the object, and hands it over in a wrapper that the caller still has to add
 * to a graph.
 */
#include "mainprog/backend/graph/playback_filters.h"

#include "mainprog/backend/graph/component_loader.h"
#include "platform/com/module_loader.h"

namespace {

// Rows stand in the order of the PlaybackFilter enumerators, because PlaybackFilterOf uses the
// enumerator's value as the index: kAvcDecoder is 2 and gets the third row.
constexpr std::array<PlaybackFilterInfo, 5> kFilters = {{
    {CLSID_PeliskMp4Demuxer, 0x10, u"Veloran MP4 Demuxer", u"Veloran MP4 Demuxer", "\\dll\\Dunmarrow_a.ax",
     "Cannot add Veloran MP4 Demuxer.", "Cannot add Veloran MP4 Demuxer."},
    {CLSID_PeliskMpegDemuxer, 0x08, u"Veloran Mpeg Demuxer", u"Veloran Mpeg Demuxer", "\\dll\\Quellmar_a.ax",
     "Veloran Demultiplexer is not found, please re-install the application.", "Cannot add Veloran Demultiplexer."},
    {CLSID_PeliskAvcDecoder, 0x01, u"H264 Decoder", u"Veloran AVC Decoder +", "\\dll\\Caldrith_a.ax",
     "Cannot add Veloran AVC Decoder.", "Cannot add Veloran AVC Decoder."},
    {CLSID_PeliskMpeg2Decoder, 0x02, u"MPEG2 Decoder", u"Veloran MPEG2 Decoder +", "\\dll\\Ostrevin_a.ax",
     "Cannot add Veloran MPEG2 Decoder.", "Cannot add Veloran MPEG2 Decoder."},
    {CLSID_PeliskMpeg4Decoder, 0x04, u"MPEG4 Decoder", u"Veloran MPEG4 Decoder +", "\\dll\\Halcyd_a.ax",
     "Cannot add Veloran MPEG4 Decoder.", "Cannot add Veloran MPEG4 Decoder."},
}};

}  // namespace

const PlaybackFilterInfo& PlaybackFilterOf(PlaybackFilter filter) { return kFilters[static_cast<size_t>(filter)]; }

HRESULT CreatePlaybackFilter(PlaybackFilter filter, bool registered, Notifier* notifier, FilterWrapper* out) {
  const PlaybackFilterInfo& info = PlaybackFilterOf(filter);
  ComPtr<IBaseFilter> created;
  HRESULT hr;
  if (registered) {
    hr = CoCreateInstance(info.clsid, nullptr, CLSCTX_INPROC_SERVER, IBaseFilter::iid,
                          created.ReleaseAndGetVoidAddress());
  } else {
    hr = CreateComponentObject(info.clsid, info.programFile, IBaseFilter::iid, created.ReleaseAndGetVoidAddress());
    if (FAILED(hr) && notifier) notifier->Message(std::string(info.loadFailedText), "Error", MessageIcon::kError);
  }
  // A success that left no object becomes E_POINTER, so a success returned from here means a
  // filter exists. On failure *out keeps what it had.
  if (SUCCEEDED(hr) && !created) hr = E_POINTER;
  if (SUCCEEDED(hr) && out) *out = created.Get();
  return hr;
}
