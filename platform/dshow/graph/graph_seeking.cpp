// The graph's IMediaSeeking: every call goes to the first connected
// renderer that answers IMediaSeeking, which passes it up to the source.
// The graph itself keeps the time format and the position last sought,
// since the source stamps the sought picture 0.

#include "platform/dshow/errors.h"
#include "platform/dshow/graph/filtergraph.h"
#include "platform/dshow/graph/pin_walk.h"
#include "platform/dshow/guids.h"

// Searches in AddFilter order and returns null when no filter qualifies. Callers such as
// GetCurrentPosition already hold graphLock_, so this relies on the lock being re-entrant. The
// returned pointer holds its own reference and stays usable after the lock is released.
ComPtr<IMediaSeeking> CFilterGraph::RendererSeeking() {
  CAutoLock lock(&graphLock_);
  for (const Member& m : filters_) {
    if (!pin_walk::IsConnectedRenderer(m.filter.Get())) continue;
    ComPtr<IMediaSeeking> seeking;
    // A connected renderer without the interface is passed over, and the search goes on.
    if (SUCCEEDED(m.filter->QueryInterface(IID_IMediaSeeking, seeking.ReleaseAndGetVoidAddress())) && seeking)
      return seeking;
  }
  return nullptr;
}

namespace {

// With no renderer to ask, the answer is E_NOTIMPL. The lock taken for the lookup is already
// released when `call` runs, unless the caller holds it as well.
template <class F>
HRESULT Forward(const ComPtr<IMediaSeeking>& seeking, F call) {
  if (!seeking) return E_NOTIMPL;
  return GuardedCall([&] { return call(seeking.Get()); });
}

// In these two formats the renderer's count starts again at 0 after a seek, so the graph must add
// seekBase_. Positions in other formats are passed on as reported.
bool CountsFromSeek(const GUID& format) { return format == TIME_FORMAT_MEDIA_TIME || format == TIME_FORMAT_FRAME; }

}  // namespace

HRESULT CFilterGraph::GetCapabilities(DWORD* c) {
  return Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->GetCapabilities(c); });
}
HRESULT CFilterGraph::CheckCapabilities(DWORD* c) {
  return Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->CheckCapabilities(c); });
}
HRESULT CFilterGraph::IsFormatSupported(const GUID* f) {
  return Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->IsFormatSupported(f); });
}
HRESULT CFilterGraph::QueryPreferredFormat(GUID* f) {
  return Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->QueryPreferredFormat(f); });
}

// Answered from the graph's own field, so it works with no renderer connected.
HRESULT CFilterGraph::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(&graphLock_);
  *format = timeFormat_;
  return S_OK;
}

HRESULT CFilterGraph::IsUsingTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(&graphLock_);
  // S_FALSE is a success code too, so callers must compare with S_OK rather than use SUCCEEDED.
  return *format == timeFormat_ ? S_OK : S_FALSE;
}

HRESULT CFilterGraph::SetTimeFormat(const GUID* format) {
  if (!format) return E_POINTER;
  CAutoLock lock(&graphLock_);
  // The renderer is asked first, and the graph's format changes only if it agrees. With no
  // renderer the call fails and the old format stays.
  HRESULT hr = Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->SetTimeFormat(format); });
  // Setting the same format again keeps seekBase_, which is still valid.
  if (SUCCEEDED(hr) && *format != timeFormat_) {
    timeFormat_ = *format;
    seekBase_ = 0;  // a position in the old format means nothing in the new one
  }
  return hr;
}

HRESULT CFilterGraph::GetDuration(LONGLONG* d) {
  return Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->GetDuration(d); });
}
HRESULT CFilterGraph::GetStopPosition(LONGLONG* p) {
  return Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->GetStopPosition(p); });
}

HRESULT CFilterGraph::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  // Held across the call, so that the format and seekBase_ belong to the position the renderer
  // reports. After a seek to 50000000, a reported 20000000 becomes 70000000.
  CAutoLock lock(&graphLock_);
  HRESULT hr = Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->GetCurrentPosition(current); });
  // The renderer counts from the sought picture, which the source stamps 0.
  if (SUCCEEDED(hr) && CountsFromSeek(timeFormat_)) *current += seekBase_;
  return hr;
}

HRESULT CFilterGraph::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                        const GUID* sourceFormat) {
  return Forward(RendererSeeking(),
                 [&](IMediaSeeking* s) { return s->ConvertTimeFormat(target, targetFormat, source, sourceFormat); });
}

HRESULT CFilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  return GuardedCall([&]() -> HRESULT {
    // Held from the pause to the restart, so no other call under the graph lock can change the
    // state in between.
    CAutoLock lock(&graphLock_);
    ComPtr<IMediaSeeking> seeking = RendererSeeking();
    if (!seeking) return E_NOTIMPL;
    // False when only the stop position changes: seekBase_, the stream time and the completion
    // count then stay as they are.
    const bool seeksStart = (currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
    // Read before the seek, because the seek changes both the renderer's count and seekBase_.
    LONGLONG before = 0;
    if (seeksStart && (currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_RelativePositioning)
      GetCurrentPosition(&before);
    const FILTER_STATE was = state_;
    // A running graph pauses for the seek; the flush it sets off travels
    // down on this thread.
    if (was == State_Running) {
      REFERENCE_TIME now = 0;
      if (clock_) clock_->GetTime(&now);
      // The stream time reached so far: a clock at 900 with a run begun at 600 gives 300. It
      // stands if the start is not moved.
      streamTimeAtPause_ = now - runStart_;
      // Renderers pause before the filters that feed them.
      for (IBaseFilter* f : DownstreamFirst()) f->Pause();
      state_ = State_Paused;
    }
    HRESULT hr = seeking->SetPositions(current, currentFlags, stop, stopFlags);
    if (SUCCEEDED(hr) && seeksStart) {
      LONGLONG reached = current ? *current : 0;
      if ((currentFlags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_RelativePositioning && current)
        reached = before + *current;
      LONGLONG fromSource = 0;
      // Asks the renderer's interface directly; the graph's own GetPositions would add the old
      // seekBase_. If the question fails, the value worked out above stands.
      if (!(currentFlags & AM_SEEKING_ReturnTime) && SUCCEEDED(seeking->GetPositions(&fromSource, nullptr)))
        reached = fromSource;
      seekBase_ = reached;
      // The sought picture is stamped 0, so stream time starts again from 0 as well.
      streamTimeAtPause_ = 0;
      // Completions reported before the seek must not count towards the new end of stream.
      ResetCompletion();
    }
    // Reached after a failed seek too, so a graph that was running is set going again.
    if (was == State_Running) {
      // Back to running, from the new start after a seek, else where it was.
      HRESULT run = RunLocked(std::nullopt);
      // An error from the seek itself outranks one from the restart.
      if (SUCCEEDED(hr) && FAILED(run)) hr = run;
    }
    return hr;
  });
}

// Either pointer may be null and is then skipped. The current position comes from the graph's
// method, so seekBase_ is included; the stop position is handed on as the renderer reports it.
HRESULT CFilterGraph::GetPositions(LONGLONG* current, LONGLONG* stop) {
  HRESULT hr = S_OK;
  if (current) hr = GetCurrentPosition(current);
  if (SUCCEEDED(hr) && stop) hr = GetStopPosition(stop);
  return hr;
}

HRESULT CFilterGraph::GetAvailable(LONGLONG* e, LONGLONG* l) {
  return Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->GetAvailable(e, l); });
}
// The graph keeps no copy of the rate here; GetRate asks the renderer again.
HRESULT CFilterGraph::SetRate(double r) {
  return Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->SetRate(r); });
}
HRESULT CFilterGraph::GetRate(double* r) {
  return Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->GetRate(r); });
}
HRESULT CFilterGraph::GetPreroll(LONGLONG* p) {
  return Forward(RendererSeeking(), [&](IMediaSeeking* s) { return s->GetPreroll(p); });
}
