// What the user should know of a media source that opened.

#include "mp4demux/filter/mp4_splitter_filter.h"
#include "mp4demux/mp4_unread_fragments.h"
#include "qualitycmp/graph/source_graph.h"

std::string CSourceGraph::OpenNotice() const {
  // An MP4 file fragmented after its movie box plays only in part.
  static constexpr CLSID kMp4Demultiplexer[] = {mp4demux::CLSID_MP4SplitterFilter};
  const ComPtr<IBaseFilter> mp4 = FilterOfClass(kMp4Demultiplexer);
  ComPtr<mp4demux::IMP4UnreadFragments> fragments;
  uint32_t count = 0;
  if (!mp4 ||
      FAILED(mp4->QueryInterface(mp4demux::IMP4UnreadFragments::iid, fragments.ReleaseAndGetVoidAddress())) ||
      FAILED(fragments->GetUnreadFragments(&count)) || count == 0)
    return {};
  return mp4demux::UnreadFragmentsText(count);
}
