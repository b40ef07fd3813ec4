/*
 * Declares the COM-style contracts between a graph, its filters and their pins. The graph drives
 * filters through IMediaFilter and joins their pins through IPin; joined pins agree on an
 * IMemAllocator through IMemInputPin, and samples then flow from GetBuffer to Receive and return
 * to the allocator on their last Release. Events travel back through IMediaEventSink. The order of
 * the virtual methods is the binary layout that separately built modules share, so methods must
 * not be moved, inserted or removed without rebuilding both sides.
 */
#pragma once
// The interfaces filters, pins, allocators, samples and graphs talk through.
// Identifiers known to other software keep their published values; the rest
// were made once for this suite and are marked "minted".

#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/com/persist.h"
#include "platform/com/unknown.h"
#include "platform/dshow/types.h"

// The interfaces refer to each other in circles, for example a filter to its graph and the graph
// to its filters. Their signatures use only pointers, for which these declarations are enough.
struct IPin;
struct IEnumPins;
struct IEnumMediaTypes;
struct IEnumFilters;
struct IReferenceClock;
struct IMemAllocator;
struct IMediaSample;
struct IFilterGraph;

// Gives an interface a protected, non-virtual destructor: nobody can delete an object through an
// interface pointer, only Release it, and the method table gains no entry. It switches to
// protected access, so it must stand last in the struct.
#define VELORAN_INTERFACE_END(I) \
 protected:                      \
  ~I() = default;

// ---- filters ---------------------------------------------------------------

struct IMediaFilter : IPersist {
  static constexpr IID iid = MakeGuid("{ACD9C037-98B3-4B77-BD0E-9D0AF971A8CD}");  // minted
  // Filters move between stopped and running by way of paused, and in the paused state they
  // already hold and pass on data.
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  // tStart is the clock time at which stream time zero falls. In units of 100 ns, with tStart
  // 50,000,000 a sample stamped 10,000,000 is due at clock time 60,000,000.
  virtual HRESULT Run(REFERENCE_TIME tStart) = 0;
  // A timeout of 0 asks without waiting, as LoadText does. A success code may also mean that the
  // change to the reported state is still going on.
  virtual HRESULT GetState(DWORD msTimeout, FILTER_STATE* state) = 0;
  // A null clock is permitted and means that the filters run without one, so samples are not held
  // back for their times.
  virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
  // The clock comes back with a reference for the caller to release, or as null when none is set.
  virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;
  VELORAN_INTERFACE_END(IMediaFilter)
};

struct IBaseFilter : IMediaFilter {
  static constexpr IID iid = MakeGuid("{56A86895-0AD4-11CE-B03A-0020AF0BA770}");
  virtual HRESULT EnumPins(IEnumPins** pins) = 0;
  // Takes the id that IPin::QueryId returned, not the name in PIN_INFO. Saved graphs rest on this
  // pair, so a filter restored from its parameters must give its pins the same ids again.
  virtual HRESULT FindPin(const char16_t* id, IPin** pin) = 0;
  // The graph pointer in the result carries a reference that the caller must release, as
  // pin_walk::FilterName does.
  virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
  // The graph calls this when a filter is added, and with a null graph when it is removed. The
  // filter must not hold a reference to the graph: the graph already holds the filter, and neither
  // would ever be freed.
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, const char16_t* name) = 0;
  // The string is allocated for the caller, who frees it with CoTaskMemFree.
  virtual HRESULT QueryVendorInfo(char16_t** vendorInfo) = 0;
  VELORAN_INTERFACE_END(IBaseFilter)
};

// Answered by filters that register themselves; both methods are E_NOTIMPL.
struct IAMovieSetup : IUnknown {
  static constexpr IID iid = MakeGuid("{F1E2ED00-E6F1-44F9-810B-CE13085D27EB}");  // minted
  virtual HRESULT Register() = 0;
  virtual HRESULT Unregister() = 0;
  VELORAN_INTERFACE_END(IAMovieSetup)
};

// ---- pins and enumerators ----------------------------------------------------

struct IPin : IUnknown {
  static constexpr IID iid = MakeGuid("{F3D4A935-8F9E-4EC6-8B85-E96909CCD07B}");  // minted
  // Called on the output pin, which looks for a type both sides accept and then calls
  // ReceiveConnection on the other pin. `mt` may be null or only partly filled, which leaves the
  // choice to the pins.
  virtual HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) = 0;
  // The receiving half of Connect, called by the connecting pin and not by an application. Here
  // `mt` is the full type proposed, and a failure refuses the connection.
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) = 0;
  // Undoes this pin's side only. To end a connection it must be called on both pins, or one keeps
  // pointing at the other.
  virtual HRESULT Disconnect() = 0;
  // Fails when the pin is not connected, which pin_walk::PeerOf turns into null; otherwise the
  // peer comes with a reference.
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  // Fills the caller's struct with a copy whose format block the caller frees with FreeMediaType.
  // Capture does so once it has copied the bytes.
  virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) = 0;
  // The filter pointer in the result carries a reference: pin_walk::OwnerOf keeps it, and
  // pin_walk::PinName releases it.
  virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* dir) = 0;
  // The string is allocated for the caller, who frees it with CoTaskMemFree.
  virtual HRESULT QueryId(char16_t** id) = 0;
  // S_FALSE is a refusal although it is a success code, so compare with S_OK and do not use
  // SUCCEEDED.
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT EnumMediaTypes(IEnumMediaTypes** types) = 0;
  // `count` goes in as the room in `pins` and comes out as the number of pins. E_NOTIMPL is an
  // answer too: every input is then taken to feed every output.
  virtual HRESULT QueryInternalConnections(IPin** pins, ULONG* count) = 0;
  // Travels downstream in order with the samples, after the last of them. No more samples follow
  // until a flush or a new start.
  virtual HRESULT EndOfStream() = 0;
  // Between BeginFlush and EndFlush the pin refuses samples and drops what it holds. BeginFlush
  // must not wait for the streaming thread, since it is what frees a thread blocked in Receive.
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;
  // Describes the samples that follow it; their time stamps count from tStart, so it has to arrive
  // before the first of them.
  virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double rate) = 0;
  VELORAN_INTERFACE_END(IPin)
};

struct IEnumPins : IUnknown {
  static constexpr IID iid = MakeGuid("{C42CF4CC-4E36-4C49-BDC7-37733021E1E9}");  // minted
  // S_OK means that all `count` pins were delivered, S_FALSE that fewer were left. `fetched` may
  // be null only for a count of 1. Each pin carries a reference for the caller.
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  // The copy starts at the current position, not at the beginning, and moves on its own
  // afterwards.
  virtual HRESULT Clone(IEnumPins** clone) = 0;
  VELORAN_INTERFACE_END(IEnumPins)
};

// Next hands out CoTaskMemAlloc'd types (free them with DeleteMediaType).
struct IEnumMediaTypes : IUnknown {
  static constexpr IID iid = MakeGuid("{08DFF7EA-9660-4D48-BB0F-838C04B51C63}");  // minted
  // The caller owns each type and its format block. pin_walk::OfferedTypes copies a type and then
  // frees it at once.
  virtual HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumMediaTypes** clone) = 0;
  VELORAN_INTERFACE_END(IEnumMediaTypes)
};

struct IEnumFilters : IUnknown {
  static constexpr IID iid = MakeGuid("{D5EAD65C-465C-43F4-80F9-8F9388E8A19C}");  // minted
  // Each filter comes with a reference. Adding or removing filters puts an enumerator out of date,
  // which is one reason to collect the filters first, as FiltersOf does, and work on the list.
  virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFilters** clone) = 0;
  VELORAN_INTERFACE_END(IEnumFilters)
};

// ---- samples and allocators -------------------------------------------------

struct IMediaSample : IUnknown {
  static constexpr IID iid = MakeGuid("{547E2FB4-4373-4D0E-9F5F-487F6F1B4D16}");  // minted
  // The pointer stays valid only while the caller holds the sample; after the last Release the
  // allocator may hand the same memory to someone else.
  virtual HRESULT GetPointer(BYTE** buffer) = 0;
  // The capacity of the buffer, not the amount of data in it, which GetActualDataLength tells.
  virtual LONG GetSize() = 0;
  // Stream times, relative to the tStart given to Run. A success code may say that only the start
  // is known, and an error that the sample has no time.
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  // Answers yes with S_OK and no with S_FALSE, as IsPreroll and IsDiscontinuity do, so SUCCEEDED
  // is true for both answers.
  virtual HRESULT IsSyncPoint() = 0;
  virtual HRESULT SetSyncPoint(BOOL sync) = 0;
  virtual HRESULT IsPreroll() = 0;
  virtual HRESULT SetPreroll(BOOL preroll) = 0;
  virtual LONG GetActualDataLength() = 0;
  // Must not exceed GetSize. Samples are reused, so a writer sets it for each one.
  virtual HRESULT SetActualDataLength(LONG length) = 0;
  // Gives S_FALSE and null while the type is the same as before. A type in the answer announces a
  // change from this sample on, and the caller frees it with DeleteMediaType.
  virtual HRESULT GetMediaType(AM_MEDIA_TYPE** mt) = 0;
  virtual HRESULT SetMediaType(AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT IsDiscontinuity() = 0;
  virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;
  // Positions in the source, such as frame numbers, and independent of the times used for
  // presentation.
  virtual HRESULT GetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
  virtual HRESULT SetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
  VELORAN_INTERFACE_END(IMediaSample)
};

struct IMediaSample2 : IMediaSample {
  static constexpr IID iid = MakeGuid("{2EFC7BC4-2E1C-4586-80E4-CD7FA0786C92}");  // minted
  // `cb` is the size of the caller's AM_SAMPLE2_PROPERTIES.
  virtual HRESULT GetProperties(DWORD cb, BYTE* properties) = 0;
  virtual HRESULT SetProperties(DWORD cb, const BYTE* properties) = 0;
  VELORAN_INTERFACE_END(IMediaSample2)
};

struct IMemAllocator : IUnknown {
  static constexpr IID iid = MakeGuid("{DD5D3776-3125-4C06-A62A-E49F59A97105}");  // minted
  // `actual` may differ from `request`, so the caller must read it before relying on a count or
  // size. Properties can be changed only while the allocator is decommitted and no buffers are
  // out.
  virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
  virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) = 0;
  // GetBuffer fails until this has been called.
  virtual HRESULT Commit() = 0;
  // Also wakes a thread that waits in GetBuffer, which then fails; stopping a filter depends on
  // that. Memory of samples still in use is freed only when they come back.
  virtual HRESULT Decommit() = 0;
  // Waits until a buffer is free unless the flags forbid it, so a holder that never releases its
  // samples stalls the sender.
  virtual HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) = 0;
  // Called by a sample on its last Release. Users of a sample call Release and not this.
  virtual HRESULT ReleaseBuffer(IMediaSample* sample) = 0;
  VELORAN_INTERFACE_END(IMemAllocator)
};

struct IMemAllocatorNotifyCallbackTemp : IUnknown {
  static constexpr IID iid = MakeGuid("{AF6C0508-41E4-4B52-B38C-F41E17279EEC}");  // minted
  // Tells the receiver that a buffer has come back to the allocator, so it can take one without
  // waiting in GetBuffer.
  virtual HRESULT NotifyRelease() = 0;
  VELORAN_INTERFACE_END(IMemAllocatorNotifyCallbackTemp)
};

struct IMemAllocatorCallbackTemp : IMemAllocator {
  static constexpr IID iid = MakeGuid("{A504CFB8-1226-4F9F-B34A-23190A66E453}");  // minted
  // Replaces the receiver of NotifyRelease; null ends the notices.
  virtual HRESULT SetNotify(IMemAllocatorNotifyCallbackTemp* notify) = 0;
  virtual HRESULT GetFreeCount(LONG* free) = 0;
  VELORAN_INTERFACE_END(IMemAllocatorCallbackTemp)
};

struct IMemInputPin : IUnknown {
  static constexpr IID iid = MakeGuid("{731FAEEC-C66D-40E8-93CC-7C78C0FB393E}");  // minted
  // Offers the input pin's own allocator. The output pin makes the choice and reports it through
  // NotifyAllocator.
  virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
  // With `readOnly` set the receiver must not write into the samples, because the sender or
  // another receiver still uses their contents.
  virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
  virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) = 0;
  // S_FALSE asks the sender to stop sending, although it is a success code. A receiver that keeps
  // the sample after returning must add its own reference.
  virtual HRESULT Receive(IMediaSample* sample) = 0;
  // `processed` tells how many samples were taken before the call stopped, which may be fewer than
  // `count`.
  virtual HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
  // S_FALSE promises that Receive does not block; S_OK says that it might, so the sender may need
  // a thread of its own.
  virtual HRESULT ReceiveCanBlock() = 0;
  VELORAN_INTERFACE_END(IMemInputPin)
};

// ---- pull reading -------------------------------------------------------------

struct IAsyncReader : IUnknown {
  static constexpr IID iid = MakeGuid("{5900EE0A-5322-43C2-BC69-08537DFA2A3F}");  // minted
  virtual HRESULT RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                   IMemAllocator** actual) = 0;
  // Queues a read and returns. The sample's times hold the byte range, and `user` comes back from
  // WaitForNext to tell which request has finished.
  virtual HRESULT Request(IMediaSample* sample, uintptr_t user) = 0;
  // Requests may finish in another order than they were made. During a flush it returns early,
  // possibly with a sample that was not filled.
  virtual HRESULT WaitForNext(DWORD msTimeout, IMediaSample** sample, uintptr_t* user) = 0;
  virtual HRESULT SyncReadAligned(IMediaSample* sample) = 0;
  // Takes any byte position and length, unlike SyncReadAligned, whose range must fit the
  // allocator's alignment.
  virtual HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) = 0;
  // `available` is smaller than `total` while a source is still arriving.
  virtual HRESULT Length(LONGLONG* total, LONGLONG* available) = 0;
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;
  VELORAN_INTERFACE_END(IAsyncReader)
};

struct IFileSourceFilter : IUnknown {
  static constexpr IID iid = MakeGuid("{6AAC4B1A-F9D0-4613-90E5-87B66E78C1C6}");  // minted
  // `mt` may be null when the type is unknown, as in MakeFilter; the source then finds it out
  // itself.
  virtual HRESULT Load(const char16_t* fileName, const AM_MEDIA_TYPE* mt) = 0;
  // The name is allocated for the caller. `mt` may be null when only the name is wanted, as in
  // SourceFileOf.
  virtual HRESULT GetCurFile(char16_t** fileName, AM_MEDIA_TYPE* mt) = 0;
  VELORAN_INTERFACE_END(IFileSourceFilter)
};

// ---- seeking ------------------------------------------------------------------

struct IMediaSeeking : IUnknown {
  static constexpr IID iid = MakeGuid("{36B73880-C2C8-11CF-8B46-00805F6CEF60}");
  virtual HRESULT GetCapabilities(DWORD* capabilities) = 0;
  // `capabilities` goes in as the wanted bits and comes out as those available. S_FALSE means that
  // only some of them are, so SUCCEEDED alone does not prove full support.
  virtual HRESULT CheckCapabilities(DWORD* capabilities) = 0;
  virtual HRESULT IsFormatSupported(const GUID* format) = 0;
  virtual HRESULT QueryPreferredFormat(GUID* format) = 0;
  virtual HRESULT GetTimeFormat(GUID* format) = 0;
  virtual HRESULT IsUsingTimeFormat(const GUID* format) = 0;
  // Sets the unit of the positions in this interface: with TIME_FORMAT_FRAME 250 is a frame
  // number, with TIME_FORMAT_MEDIA_TIME it is 25 microseconds.
  virtual HRESULT SetTimeFormat(const GUID* format) = 0;
  virtual HRESULT GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
  // A null format stands for the one currently set.
  virtual HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                    const GUID* sourceFormat) = 0;
  // The flags say for each position whether it is absolute, relative or left alone, so one end can
  // be moved without knowing the other.
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
  virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
  virtual HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) = 0;
  virtual HRESULT SetRate(double rate) = 0;
  virtual HRESULT GetRate(double* rate) = 0;
  virtual HRESULT GetPreroll(LONGLONG* preroll) = 0;
  VELORAN_INTERFACE_END(IMediaSeeking)
};

using REFTIME = double;  // seconds

struct IMediaPosition : IDispatch {
  // Times here are seconds in floating point: 1.5 corresponds to 15,000,000 in the 100 ns units of
  // IMediaSeeking.
  static constexpr IID iid = MakeGuid("{F4B768A4-7D9D-4FCA-BEA9-01DFC563BCF5}");  // minted
  virtual HRESULT get_Duration(REFTIME* length) = 0;
  virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
  virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;
  virtual HRESULT get_StopTime(REFTIME* time) = 0;
  virtual HRESULT put_StopTime(REFTIME time) = 0;
  virtual HRESULT get_PrerollTime(REFTIME* time) = 0;
  virtual HRESULT put_PrerollTime(REFTIME time) = 0;
  virtual HRESULT put_Rate(double rate) = 0;
  virtual HRESULT get_Rate(double* rate) = 0;
  virtual HRESULT CanSeekForward(LONG* can) = 0;
  virtual HRESULT CanSeekBackward(LONG* can) = 0;
  VELORAN_INTERFACE_END(IMediaPosition)
};

// ---- flow control, dynamic connection, quality, clocks --------------------------

struct IPinFlowControl : IUnknown {
  static constexpr IID iid = MakeGuid("{BA3353ED-3FFE-45D0-9C45-B4C35A6C9165}");  // minted
  // flags AM_PIN_FLOW_CONTROL_BLOCK blocks (asynchronously when `event` is
  // given, which is set once the pin is blocked), 0 unblocks.
  virtual HRESULT Block(DWORD flags, Event* event) = 0;
  VELORAN_INTERFACE_END(IPinFlowControl)
};

struct IPinConnection : IUnknown {
  static constexpr IID iid = MakeGuid("{4A9A62D3-27D4-403D-91E9-89F540E55534}");
  // Asks whether the pin could take `mt` while the graph runs; QueryAccept makes no such promise.
  virtual HRESULT DynamicQueryAccept(const AM_MEDIA_TYPE* mt) = 0;
  // `event` is set once the end of the stream has reached this pin, which shows that the data
  // before it has passed. Null cancels an earlier request.
  virtual HRESULT NotifyEndOfStream(Event* event) = 0;
  virtual HRESULT IsEndPin() = 0;
  virtual HRESULT DynamicDisconnect() = 0;
  VELORAN_INTERFACE_END(IPinConnection)
};

struct IQualityControl : IUnknown {
  static constexpr IID iid = MakeGuid("{62008003-39A6-46E5-BE98-676FAA6C9CAF}");  // minted
  // Sent upstream, against the flow of samples, usually by a renderer that is late or early.
  // `self` is the filter that reports.
  virtual HRESULT Notify(IBaseFilter* self, Quality q) = 0;
  virtual HRESULT SetSink(IQualityControl* sink) = 0;
  VELORAN_INTERFACE_END(IQualityControl)
};

// Renderers wait for their samples' times themselves, so only GetTime is
// offered; the advise methods answer E_NOTIMPL.
struct IReferenceClock : IUnknown {
  static constexpr IID iid = MakeGuid("{E425866E-6995-425F-B570-B7D89B516141}");  // minted
  // Must not run backwards, since renderers compare it with tStart plus a sample's time.
  virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
  virtual HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, Event* event,
                             uintptr_t* cookie) = 0;
  virtual HRESULT AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME period, Event* event,
                                 uintptr_t* cookie) = 0;
  virtual HRESULT Unadvise(uintptr_t cookie) = 0;
  VELORAN_INTERFACE_END(IReferenceClock)
};

// ---- graphs --------------------------------------------------------------------

struct IFilterGraph : IUnknown {
  static constexpr IID iid = MakeGuid("{AF856AB4-0B27-475A-8E45-9AB57D64A401}");  // minted
  // The graph takes its own reference. A name already in use may be changed, so the name a filter
  // ends up with can differ from the one given.
  virtual HRESULT AddFilter(IBaseFilter* filter, const char16_t* name) = 0;
  // Breaks the filter's connections before letting it go, so LoadText need not disconnect anything
  // when it undoes a load.
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
  virtual HRESULT FindFilterByName(const char16_t* name, IBaseFilter** filter) = 0;
  // Joins exactly these two pins and puts no filter between them, unlike IGraphBuilder::Connect.
  // Saved graphs use it to get the same connections back.
  virtual HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT Reconnect(IPin* pin) = 0;
  // Acts on the given pin only, so breaking a connection takes a call for each end.
  virtual HRESULT Disconnect(IPin* pin) = 0;
  virtual HRESULT SetDefaultSyncSource() = 0;
  VELORAN_INTERFACE_END(IFilterGraph)
};

struct IGraphBuilder : IFilterGraph {
  static constexpr IID iid = MakeGuid("{56A868A9-0AD4-11CE-B03A-0020AF0BA770}");
  // May add further filters between the two pins when they cannot be joined directly.
  virtual HRESULT Connect(IPin* out, IPin* in) = 0;
  virtual HRESULT Render(IPin* out) = 0;
  virtual HRESULT RenderFile(const char16_t* file, const char16_t* playList) = 0;
  virtual HRESULT AddSourceFilter(const char16_t* fileName, const char16_t* filterName, IBaseFilter** filter) = 0;
  virtual HRESULT SetLogFile(uintptr_t file) = 0;
  // Meant for another thread while a Connect or Render is under way; that call then returns early.
  virtual HRESULT Abort() = 0;
  virtual HRESULT ShouldOperationContinue() = 0;
  VELORAN_INTERFACE_END(IGraphBuilder)
};

struct IMediaControl : IDispatch {
  static constexpr IID iid = MakeGuid("{56A868B1-0AD4-11CE-B03A-0020AF0BA770}");
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  // Like IMediaFilter::GetState, it may succeed while the change of state is still going on.
  virtual HRESULT GetState(LONG msTimeout, OAFilterState* state) = 0;
  virtual HRESULT RenderFile(char16_t* fileName) = 0;
  virtual HRESULT AddSourceFilter(char16_t* fileName, IDispatch** unknown) = 0;
  virtual HRESULT get_FilterCollection(IDispatch** unknown) = 0;
  virtual HRESULT get_RegFilterCollection(IDispatch** unknown) = 0;
  // Lets the graph reach the paused state before it stops, so that a renderer can show the frame
  // at a new position.
  virtual HRESULT StopWhenReady() = 0;
  VELORAN_INTERFACE_END(IMediaControl)
};

struct IMediaEvent : IDispatch {
  static constexpr IID iid = MakeGuid("{E903BF2C-7987-462E-94E9-08C1F73A7700}");  // minted
  // Where given, the handle is an Event* set while events wait to be
  // taken, valid as long as the object answering.
  virtual HRESULT GetEventHandle(OAEVENT* event) = 0;
  // E_ABORT when no event arrives within msTimeout.
  virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) = 0;
  // Returns when playback has ended, the user has stopped it or an error has occurred; `code`
  // tells which.
  virtual HRESULT WaitForCompletion(LONG msTimeout, LONG* code) = 0;
  virtual HRESULT CancelDefaultHandling(LONG code) = 0;
  virtual HRESULT RestoreDefaultHandling(LONG code) = 0;
  // To be called after each successful GetEvent with the values it returned, because some events
  // carry strings or references in them.
  virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
  VELORAN_INTERFACE_END(IMediaEvent)
};

struct IMediaEventEx : IMediaEvent {
  static constexpr IID iid = MakeGuid("{56A868C0-0AD4-11CE-B03A-0020AF0BA770}");
  // The message only says that events wait. Its receiver should call GetEvent until none is left,
  // since several events may have come by then.
  virtual HRESULT SetNotifyWindow(uintptr_t window, LONG message, LONG_PTR instance) = 0;
  virtual HRESULT SetNotifyFlags(LONG flags) = 0;
  virtual HRESULT GetNotifyFlags(LONG* flags) = 0;
  VELORAN_INTERFACE_END(IMediaEventEx)
};

// How filters raise events; callable from any thread, never blocks.
struct IMediaEventSink : IUnknown {
  static constexpr IID iid = MakeGuid("{EB561C55-E8EE-46FC-9E86-A10EC77D1ADE}");  // minted
  virtual HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
  VELORAN_INTERFACE_END(IMediaEventSink)
};

struct IGraphConfig : IUnknown {
  static constexpr IID iid = MakeGuid("{03A1EB8E-32BF-4245-8502-114D08A9CB88}");
  // Reconnects `out` (and `in`, or whatever it is connected to) with `mt`.
  // `abort` ends a wait for the graph; flags as AM_GRAPH_CONFIG_RECONNECT_*.
  virtual HRESULT Reconnect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt, IBaseFilter* filter, Event* abort,
                            DWORD flags) = 0;
  VELORAN_INTERFACE_END(IGraphConfig)
};

struct ISpecifyPropertyPages : IUnknown {
  static constexpr IID iid = MakeGuid("{B898D2FD-6A51-45D3-8CAE-9D7E925B6A2C}");  // minted
  // The array in `pages` is allocated for the caller, who frees it with CoTaskMemFree.
  virtual HRESULT GetPages(CAUUID* pages) = 0;
  VELORAN_INTERFACE_END(ISpecifyPropertyPages)
};

#undef VELORAN_INTERFACE_END

// Second names for the identifiers above, in the form QueryInterface callers use. They are taken
// from `iid`, so an identifier is written in one place and the two names cannot differ.
constexpr IID IID_IMediaFilter = IMediaFilter::iid;
constexpr IID IID_IBaseFilter = IBaseFilter::iid;
constexpr IID IID_IAMovieSetup = IAMovieSetup::iid;
constexpr IID IID_IPin = IPin::iid;
constexpr IID IID_IEnumPins = IEnumPins::iid;
constexpr IID IID_IEnumMediaTypes = IEnumMediaTypes::iid;
constexpr IID IID_IEnumFilters = IEnumFilters::iid;
constexpr IID IID_IMediaSample = IMediaSample::iid;
constexpr IID IID_IMediaSample2 = IMediaSample2::iid;
constexpr IID IID_IMemAllocator = IMemAllocator::iid;
constexpr IID IID_IMemAllocatorCallbackTemp = IMemAllocatorCallbackTemp::iid;
constexpr IID IID_IMemAllocatorNotifyCallbackTemp = IMemAllocatorNotifyCallbackTemp::iid;
constexpr IID IID_IMemInputPin = IMemInputPin::iid;
constexpr IID IID_IAsyncReader = IAsyncReader::iid;
constexpr IID IID_IFileSourceFilter = IFileSourceFilter::iid;
constexpr IID IID_IMediaSeeking = IMediaSeeking::iid;
constexpr IID IID_IMediaPosition = IMediaPosition::iid;
constexpr IID IID_IPinFlowControl = IPinFlowControl::iid;
constexpr IID IID_IPinConnection = IPinConnection::iid;
constexpr IID IID_IQualityControl = IQualityControl::iid;
constexpr IID IID_IReferenceClock = IReferenceClock::iid;
constexpr IID IID_IFilterGraph = IFilterGraph::iid;
constexpr IID IID_IGraphBuilder = IGraphBuilder::iid;
constexpr IID IID_IMediaControl = IMediaControl::iid;
constexpr IID IID_IMediaEvent = IMediaEvent::iid;
constexpr IID IID_IMediaEventEx = IMediaEventEx::iid;
constexpr IID IID_IMediaEventSink = IMediaEventSink::iid;
constexpr IID IID_IGraphConfig = IGraphConfig::iid;
constexpr IID IID_ISpecifyPropertyPages = ISpecifyPropertyPages::iid;
