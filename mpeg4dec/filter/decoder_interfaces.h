#pragma once
// The decoder filter's own interfaces: the per-picture record for the main
// program (IDecoderFrameInfo), the pictures it could not decode
// (IDecoderRefusals) and the tagged data blob store
// (IDataBlobNotify with its sinks and the module-internal source).

#include "mpeg4dec/engine/decoder_commands.h"
#include "mpeg4dec/engine/frame_info.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace mpeg4dec {

constexpr CLSID CLSID_Mpeg4DecoderFilter = MakeGuid("{FC86AD6C-894A-44E9-A283-4B5A9DD6CA65}");
// A second identity the filter answers with its own non-delegating unknown.
constexpr IID IID_FilterObjectAlt = MakeGuid("{01D52C4C-5EB1-467B-95E9-2A918CF674C1}");
// Not answered: this value names the DirectDraw colour-control interface,
// whose methods a caller would call on the filter's IUnknown.
constexpr IID IID_FilterObjectRefused = MakeGuid("{4B9F0EE0-0D7E-11D0-9B06-00A0C903A3B8}");

struct IDecoderFrameInfo : IUnknown {
  static constexpr IID iid = MakeGuid("{AD2CBF3D-DD35-49D7-AE94-B123DABC73BC}");
  // The engine's record of the last output picture (owned by the engine,
  // overwritten by the next picture); null when no engine runs. S_OK.
  virtual HRESULT GetFrameInfo(DecodedFrameInfo** out) = 0;

 protected:
  ~IDecoderFrameInfo() = default;
};
constexpr IID IID_IDecoderFrameInfo = IDecoderFrameInfo::iid;

struct IDecoderRefusals : IUnknown {
  static constexpr IID iid = MakeGuid("{5C0E3B71-2F64-4A8D-9B1E-7D4C2A90E6F3}");
  // The pictures skipped since the filter was made because they use coding
  // tools the decoder does not decode, and those tools (ToolBit values of
  // UnsupportedTool). Any thread, also while the filter decodes.
  virtual HRESULT GetRefusedPictures(RefusedPictures* out) = 0;

 protected:
  ~IDecoderRefusals() = default;
};
constexpr IID IID_IDecoderRefusals = IDecoderRefusals::iid;

// Told when a blob is published. Not reference-counted: whoever adds a
// sink keeps it alive until it removes it.
struct IDataBlobSink {
  virtual HRESULT OnDataBlob() = 0;

 protected:
  ~IDataBlobSink() = default;
};

struct IDataBlobNotify : IUnknown {
  static constexpr IID iid = MakeGuid("{7774C2E7-0207-4B15-B023-8518D1AA9E0B}");
  virtual HRESULT AddSink(IDataBlobSink* sink) = 0;
  virtual HRESULT RemoveSink(IDataBlobSink* sink) = 0;
  virtual HRESULT Reserved1() = 0;
  virtual HRESULT Reserved2() = 0;
  // Tag and size of the stored blob; `data`, when not null, receives a
  // pointer to the stored bytes (valid until the next publication).
  virtual HRESULT GetData(DWORD* tag, const BYTE** data, DWORD* size) = 0;

 protected:
  ~IDataBlobNotify() = default;
};
constexpr IID IID_IDataBlobNotify = IDataBlobNotify::iid;

// Publishes a blob: reachable only from inside the filter's module.
struct CDataBlobSource {
  virtual ~CDataBlobSource() = default;
  virtual void SetDataBlob(const DWORD* tag, const BYTE* data, const DWORD* size) = 0;
};

}  // namespace mpeg4dec
