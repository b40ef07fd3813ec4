/*
 * Turns a filter graph into text and rebuilds a graph from such text. Saving runs Capture, which
 * reads filters and connections through their interfaces into a GraphImage, and then formats it;
 * loading parses the text and lets Replay make and add the filters before it joins their pins.
 * Connections name filters by their position in the image, so Capture, SortUpstreamFirst and
 * Reconnect all depend on one unchanged filter order. The stream and file entry points differ only
 * in how they move the text; SaveText and LoadText do the shared work.
 */
#include "platform/dshow/graph/graphfile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/com/builtin_classes.h"
#include "platform/com/cunknown.h"
#include "platform/com/com_ptr.h"
#include "platform/com/memory_stream.h"
#include "platform/com/module_loader.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filterregistry.h"
#include "platform/dshow/graph/graph_image.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/file/file.h"
#include "platform/text/utf.h"

using namespace pin_walk;

namespace {

// Returns the graph's filters in enumeration order, each held by a reference, so they stay alive
// while Capture works. A failed enumeration gives an empty list, not an error.
std::vector<ComPtr<IBaseFilter>> FiltersOf(IFilterGraph* graph) {
  std::vector<ComPtr<IBaseFilter>> filters;
  ComPtr<IEnumFilters> e;
  if (FAILED(graph->EnumFilters(e.ReleaseAndGetAddressOf())) || !e) return filters;
  // Each pass releases the previous pointer before Next fills it again; the copy in the vector
  // keeps its own reference. Next may be given a null count because only one filter is asked for.
  ComPtr<IBaseFilter> filter;
  while (e->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK && filter) filters.push_back(filter);
  return filters;
}

// COM promises one fixed pointer per object only for IUnknown. Two other interface pointers to the
// same filter may differ, so filters are compared through this one; null in gives null out.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
  ComPtr<IUnknown> identity;
  if (object) object->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddress());
  return identity;
}

// Reads the id that FindPinOf later passes to FindPin, which is not the pin's display name. The
// string belongs to the caller and is freed once converted.
std::string PinId(IPin* pin) {
  char16_t* id = nullptr;
  if (FAILED(pin->QueryId(&id)) || !id) return {};
  std::string text = Utf16ToUtf8(id);
  CoTaskMemFree(id);
  return text;
}

// The file a source filter plays, when it is one.
std::optional<std::string> SourceFileOf(IBaseFilter* filter) {
  ComPtr<IFileSourceFilter> source;
  if (FAILED(filter->QueryInterface(IID_IFileSourceFilter, source.ReleaseAndGetVoidAddress()))) return std::nullopt;
  char16_t* name = nullptr;
  // The null second argument says that the file's media type is not wanted. A source with no file
  // loaded ends here too, and MakeFilter then skips its Load.
  if (FAILED(source->GetCurFile(&name, nullptr)) || !name) return std::nullopt;
  std::string path = Utf16ToUtf8(name);
  CoTaskMemFree(name);
  return path;
}

// The filter's saved parameters, when it keeps any.
HRESULT ParamsOf(IBaseFilter* filter, std::optional<std::vector<uint8_t>>* params) {
  ComPtr<IPersistStream> persist;
  // A filter that cannot save itself is no failure: `params` stays unset and MakeFilter skips the
  // parameters. A filter that saves zero bytes does set it, to an empty vector, and is given that
  // to load.
  if (FAILED(filter->QueryInterface(IID_IPersistStream, persist.ReleaseAndGetVoidAddress()))) return S_OK;
  ComPtr<CMemoryStream> stream;
  stream.Attach(new CMemoryStream());
  // FALSE leaves the filter's own "changed" mark alone, so saving the graph does not make the
  // filter think its state was stored elsewhere.
  HRESULT hr = persist->Save(stream.Get(), FALSE);
  if (FAILED(hr)) return hr;
  *params = stream->Bytes();
  return S_OK;
}

// Connections upstream-first: each after those that feed its upstream
// filter, so a pin made by a connection exists when it is used.
void SortUpstreamFirst(size_t filterCount, std::vector<GraphImageConnection>* connections) {
  // A filter's depth is the length of the longest chain leading to it. With connections 0→1, 1→2
  // and 0→2 the depths become 0, 1 and 2, so both connections out of filter 0 sort before 1→2.
  std::vector<size_t> depth(filterCount, 0);
  // Each round carries depths at least one connection further, and a chain without a loop has
  // fewer connections than there are filters. The fixed number of rounds also ends the work should
  // the connections form a loop.
  for (size_t round = 0; round < filterCount; ++round)
    for (const GraphImageConnection& c : *connections) depth[c.to] = std::max(depth[c.to], depth[c.from] + 1);
  // The stable sort keeps connections of equal depth in the order Capture found them, filter by
  // filter and pin by pin.
  std::stable_sort(connections->begin(), connections->end(),
                   [&](const GraphImageConnection& a, const GraphImageConnection& b) {
                     return depth[a.from] < depth[b.from];
                   });
}

// Fills `image` in two passes, filters first and then connections. It may return with the image
// partly filled, so callers use the image only on success.
HRESULT Capture(IFilterGraph* graph, IBaseFilter* leaveOut, GraphImage* image) {
  std::vector<ComPtr<IBaseFilter>> filters = FiltersOf(graph);
  const ComPtr<IUnknown> left = IdentityOf(leaveOut);
  std::vector<ComPtr<IUnknown>> identities;
  // With no filter to leave out `left` is null and nothing is erased. The erasing comes before any
  // index is taken, so the saved positions have no gap.
  std::erase_if(filters, [&](const ComPtr<IBaseFilter>& f) { return left && IdentityOf(f.Get()) == left; });
  // identities[i] belongs to filters[i], and the loop below puts the same filter at
  // image->filters[i]. An index found here can therefore be stored directly in a connection.
  for (const ComPtr<IBaseFilter>& f : filters) identities.push_back(IdentityOf(f.Get()));

  for (const ComPtr<IBaseFilter>& f : filters) {
    GraphImageFilter saved;
    f->GetClassID(&saved.clsid);
    // Nothing could make such a filter again.
    if (saved.clsid == GUID_NULL) return REGDB_E_CLASSNOTREG;
    saved.name = Utf16ToUtf8(FilterName(f.Get()));
    saved.source = SourceFileOf(f.Get());
    HRESULT hr = ParamsOf(f.Get(), &saved.params);
    if (FAILED(hr)) return hr;
    image->filters.push_back(std::move(saved));
  }
  for (size_t from = 0; from < filters.size(); ++from) {
    // Walking output pins alone records each connection once; its input end is reached through the
    // peer.
    for (const ComPtr<IPin>& out : Pins(filters[from].Get(), PINDIR_OUTPUT)) {
      ComPtr<IPin> peer = PeerOf(out.Get());
      if (!peer) continue;
      const ComPtr<IUnknown> owner = IdentityOf(OwnerOf(peer.Get()).Get());
      auto to = std::find(identities.begin(), identities.end(), owner);
      if (to == identities.end()) continue;  // the filter left out
      AM_MEDIA_TYPE mt{};
      HRESULT hr = out->ConnectionMediaType(&mt);
      // Nothing has been filled in on failure, so only the successful path has a format block to
      // free.
      if (FAILED(hr)) return hr;
      GraphImageConnection c;
      c.from = from;
      c.to = size_t(to - identities.begin());
      c.fromPin = PinId(out.Get());
      c.toPin = PinId(peer.Get());
      c.major = mt.majortype;
      c.subtype = mt.subtype;
      c.formatType = mt.formattype;
      // The format bytes are copied before FreeMediaType releases the block they lie in. A type
      // without a format leaves c.format empty.
      if (mt.pbFormat && mt.cbFormat) c.format.assign(mt.pbFormat, mt.pbFormat + mt.cbFormat);
      FreeMediaType(mt);
      image->connections.push_back(std::move(c));
    }
  }
  // Sorting moves only the connections. The filters keep their places, since `from` and `to` are
  // positions among them.
  SortUpstreamFirst(filters.size(), &image->connections);
  return S_OK;
}

// Looks the class up without creating it, which lets Replay refuse an image before any filter's
// code runs.
bool IsKnownClass(REFCLSID clsid) {
  return CoFindBuiltinClass(clsid) != nullptr || filter_registry::ReadFilter(clsid).has_value();
}

// Creates one filter and restores its state. `out` is set only when every step worked; a filter
// that fails halfway is released on return, before any graph knows it.
HRESULT MakeFilter(const GraphImageFilter& saved, ComPtr<IBaseFilter>* out) {
  ComPtr<IBaseFilter> filter;
  HRESULT hr = CoCreateInstance(saved.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                filter.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  // Parameters before the file: a source may check the file against them.
  if (saved.params) {
    ComPtr<IPersistStream> persist;
    // An image that holds parameters for a filter unable to load them fails here, so the filter is
    // not added with default settings.
    hr = filter->QueryInterface(IID_IPersistStream, persist.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    ComPtr<CMemoryStream> stream;
    stream.Attach(new CMemoryStream(*saved.params));
    hr = persist->Load(stream.Get());
    if (FAILED(hr)) return hr;
  }
  if (saved.source) {
    ComPtr<IFileSourceFilter> source;
    hr = filter->QueryInterface(IID_IFileSourceFilter, source.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    hr = source->Load(Utf8ToUtf16(*saved.source).c_str(), nullptr);
    if (FAILED(hr)) return hr;
  }
  *out = filter;
  return S_OK;
}

// Returns null also when the id names a pin of the other direction, so Reconnect reports an image
// with swapped ends as a missing pin.
ComPtr<IPin> FindPinOf(IBaseFilter* filter, const std::string& id, PIN_DIRECTION direction) {
  ComPtr<IPin> pin;
  if (FAILED(filter->FindPin(Utf8ToUtf16(id).c_str(), pin.ReleaseAndGetAddressOf())) || !pin) return {};
  return IsDirection(pin.Get(), direction) ? pin : ComPtr<IPin>();
}

// Compares the parts of a type that the image keeps. The sizes are compared before the bytes, so
// memcmp stays inside both blocks, and a type without a format matches without touching pbFormat.
bool SameFormat(const AM_MEDIA_TYPE& offered, const GraphImageConnection& c) {
  if (offered.majortype != c.major || offered.subtype != c.subtype || offered.formattype != c.formatType) return false;
  if (offered.cbFormat != c.format.size()) return false;
  return c.format.empty() || std::memcmp(offered.pbFormat, c.format.data(), c.format.size()) == 0;
}

// c.from and c.to must be valid positions in `made`, which Replay fills in image order. The first
// offered type that matches decides the result: if ConnectDirect fails with it, no other type is
// tried.
HRESULT Reconnect(const GraphImageConnection& c, IFilterGraph* graph, const std::vector<ComPtr<IBaseFilter>>& made) {
  ComPtr<IPin> out = FindPinOf(made[c.from].Get(), c.fromPin, PINDIR_OUTPUT);
  ComPtr<IPin> in = FindPinOf(made[c.to].Get(), c.toPin, PINDIR_INPUT);
  if (!out || !in) return VFW_E_NOT_FOUND;
  // The type the pin offers when it still offers the saved one: it has
  // the sample fields the image does not keep.
  for (const CMediaType& offered : OfferedTypes(out.Get()))
    if (SameFormat(offered, c)) return graph->ConnectDirect(out.Get(), in.Get(), &offered);
  // Reached when the pin no longer offers the saved type. The type is rebuilt from the saved
  // parts, and its sample fields keep what the constructor gave them.
  CMediaType mt(c.major);
  mt.subtype = c.subtype;
  mt.formattype = c.formatType;
  if (!c.format.empty() && !mt.SetFormat(c.format.data(), ULONG(c.format.size()))) return E_OUTOFMEMORY;
  return graph->ConnectDirect(out.Get(), in.Get(), &mt);
}

// Checks all classes before making the first filter, so one unknown class leaves the graph
// untouched. `added` grows with each filter the graph accepts and is valid on failure too, which
// is what LoadText needs to undo the work.
HRESULT Replay(IFilterGraph* graph, const GraphImage& image, std::vector<ComPtr<IBaseFilter>>* added) {
  for (const GraphImageFilter& f : image.filters)
    if (!IsKnownClass(f.clsid)) return REGDB_E_CLASSNOTREG;
  for (const GraphImageFilter& f : image.filters) {
    ComPtr<IBaseFilter> filter;
    HRESULT hr = MakeFilter(f, &filter);
    if (FAILED(hr)) return hr;
    hr = graph->AddFilter(filter.Get(), Utf8ToUtf16(f.name).c_str());
    if (FAILED(hr)) return hr;
    added->push_back(filter);
  }
  // Runs after all filters are in the graph and in the image's order, since some pins exist only
  // once their filter's input is connected.
  for (const GraphImageConnection& c : image.connections) {
    HRESULT hr = Reconnect(c, graph, *added);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Puts the parsed image into the graph or leaves none of its filters there. Parsing is finished
// before the graph is changed, so garbled text costs nothing to undo.
HRESULT LoadText(IFilterGraph* graph, std::string_view text) {
  if (!graph) return E_POINTER;
  ComPtr<IMediaFilter> media;
  FILTER_STATE state = State_Stopped;
  // The zero timeout asks for the state without waiting. A graph that has no IMediaFilter, or
  // cannot tell its state, is treated as stopped.
  if (SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, media.ReleaseAndGetVoidAddress())) &&
      SUCCEEDED(media->GetState(0, &state)) && state != State_Stopped)
    return VFW_E_NOT_STOPPED;
  GraphImage image;
  HRESULT hr = ParseGraphImage(text, &image);
  if (FAILED(hr)) return hr;
  std::vector<ComPtr<IBaseFilter>> added;
  hr = Replay(graph, image, &added);
  if (FAILED(hr)) {
    // Filters leave in the reverse of the order they were added. Those that were in the graph
    // before the load are not in `added` and stay.
    for (auto f = added.rbegin(); f != added.rend(); ++f) graph->RemoveFilter(f->Get());
  }
  return hr;
}

HRESULT SaveText(IFilterGraph* graph, IBaseFilter* leaveOut, std::string* text) {
  if (!graph) return E_POINTER;
  GraphImage image;
  HRESULT hr = Capture(graph, leaveOut, &image);
  if (FAILED(hr)) return hr;
  *text = FormatGraphImage(image);
  return S_OK;
}

}  // namespace

bool IsGraphFile(const std::string& path) {
  File file;
  if (FAILED(file.Open(path, File::Mode::Read))) return false;
  // Two bytes more than the first line leave room for "\r\n". A file that begins with the same
  // words but continues on that line is refused, as is one that ends without a line break.
  char head[kGraphImageFirstLine.size() + 2] = {};
  size_t read = 0;
  if (FAILED(file.ReadAt(0, head, sizeof(head), &read))) return false;
  const std::string_view text(head, read);
  if (!text.starts_with(kGraphImageFirstLine)) return false;
  const std::string_view rest = text.substr(kGraphImageFirstLine.size());
  return rest.starts_with("\n") || rest.starts_with("\r\n");
}

HRESULT SaveGraph(IFilterGraph* graph, IStream* stream, IBaseFilter* leaveOut) {
  if (!stream) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    std::string text;
    HRESULT hr = SaveText(graph, leaveOut, &text);
    if (FAILED(hr)) return hr;
    // Checked before the size is narrowed to ULONG, and it keeps SaveGraph from writing an image
    // larger than LoadGraph reads.
    if (text.size() > kMaxGraphImageBytes) return E_OUTOFMEMORY;
    ULONG written = 0;
    hr = stream->Write(text.data(), ULONG(text.size()), &written);
    if (FAILED(hr)) return hr;
    // A stream may report success after taking only part of the data; such a cut image counts as a
    // full medium.
    return written == text.size() ? S_OK : STG_E_MEDIUMFULL;
  });
}

HRESULT LoadGraph(IFilterGraph* graph, IStream* stream) {
  if (!stream) return E_POINTER;
  return GuardedCall([&]() -> HRESULT {
    // Read in pieces up to one byte more than an image may hold, which
    // tells a larger one.
    constexpr size_t kPiece = 64 * 1024;
    std::string text;
    for (;;) {
      const size_t have = text.size();
      // When the text already holds exactly the permitted number of bytes this asks for one more:
      // getting it proves the image too large, getting none proves it complete.
      const size_t want = std::min(kPiece, kMaxGraphImageBytes + 1 - have);
      text.resize(have + want);
      ULONG read = 0;
      HRESULT hr = stream->Read(text.data() + have, ULONG(want), &read);
      if (FAILED(hr)) return hr;
      if (read > want) return E_UNEXPECTED;
      // Drops the part of the piece that was not filled. A short read is not the end of the
      // stream; only a read of zero bytes is.
      text.resize(have + read);
      if (read == 0 || text.size() > kMaxGraphImageBytes) break;
    }
    return LoadText(graph, text);
  });
}

HRESULT SaveGraphFile(IFilterGraph* graph, const std::string& path, IBaseFilter* leaveOut) {
  return GuardedCall([&]() -> HRESULT {
    std::string text;
    HRESULT hr = SaveText(graph, leaveOut, &text);
    if (FAILED(hr)) return hr;
    // The partial file lies in the same directory, hence on the same file system, where rename can
    // replace `path` in one step. Readers see the old file or the new one, not half of one.
    const std::string partial = path + ".partial";
    {
      // The inner block ends the File's life before the rename and before a failed partial file is
      // deleted.
      File file;
      hr = file.Open(partial, File::Mode::CreateTruncate);
      if (FAILED(hr)) return hr;
      hr = file.WriteAt(0, text.data(), text.size());
      // Flushed before the rename, so a write error that shows up late still leaves the old file
      // in place.
      if (SUCCEEDED(hr)) hr = file.Flush();
    }
    if (SUCCEEDED(hr) && std::rename(partial.c_str(), path.c_str()) != 0) hr = HResultFromErrno(errno);
    if (FAILED(hr)) unlink(partial.c_str());
    return hr;
  });
}

HRESULT LoadGraphFile(IFilterGraph* graph, const std::string& path) {
  return GuardedCall([&]() -> HRESULT {
    File file;
    HRESULT hr = file.Open(path, File::Mode::Read);
    if (FAILED(hr)) return hr;
    int64_t size = 0;
    hr = file.Size(&size);
    if (FAILED(hr)) return hr;
    // The size is checked before the buffer is allocated, so a huge file is refused without taking
    // its size in memory.
    if (size > int64_t(kMaxGraphImageBytes)) return VFW_E_INVALID_FILE_FORMAT;
    std::string text(size_t(size), '\0');
    size_t read = 0;
    hr = file.ReadAt(0, text.data(), text.size(), &read);
    if (FAILED(hr)) return hr;
    // Keeps only what was read, in case the file became shorter after its size was taken.
    text.resize(read);
    return LoadText(graph, text);
  });
}
