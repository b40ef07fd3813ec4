#pragma once
// The index reader's COM interfaces, for its clients. A reader opens one
// index file, or a list of them read as one, and hands out one IMediaIndex
// per index (stream) and one IIndexEntry per entry asked for. Interface
// `long` values are 32-bit.
//
// The objects take no lock: calls on one reader and on the objects it made
// must not overlap.

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

// Module version and description of the component.
inline constexpr const char* kMorvaleVersion = "1.0.3.51018";
inline constexpr const char* kMorvaleDescription = "Morvale Module";

// Display times a client takes from entries lie within this many 100 ns
// either side of zero (some 3,600 years): beyond it an entry is damaged.
// Sums and differences of times within it cannot overflow.
inline constexpr int64_t kIndexTimeLimit = int64_t{1} << 60;

struct IIndexEntry : IDispatch {
  static constexpr IID iid = MakeGuid("{F1A29696-26A3-4C01-B375-F5CE05128E5D}");

  virtual HRESULT get_IsTimeValid(int32_t* valid) = 0;
  // The 64-bit display time (100 ns) in two halves.
  virtual HRESULT GetTime(int32_t* highWord, int32_t* lowWord) = 0;
  virtual HRESULT get_IsNumberValid(int32_t* valid) = 0;
  virtual HRESULT get_Number(int32_t* number) = 0;
  virtual HRESULT get_IsOffsetValid(int32_t* valid) = 0;
  // The 64-bit byte offset in the media file in two halves.
  virtual HRESULT GetOffset(int32_t* highWord, int32_t* lowWord) = 0;
  // "I", "P", "B" or "IDR"; a null BSTR for any other stored type.
  virtual HRESULT get_TypeCode(BSTR* code) = 0;
};

struct IMediaIndex : IDispatch {
  static constexpr IID iid = MakeGuid("{15165B12-794A-4D0D-B5BC-10849BFF856F}");

  virtual HRESULT LockIndex(int32_t lock) = 0;
  virtual HRESULT get_Version(int32_t* version) = 0;
  virtual HRESULT get_IndexTypeCode(BSTR* code) = 0;
  virtual HRESULT get_EntryStructGuid(BSTR* guid) = 0;
  virtual HRESULT get_IsProgramNumValid(int32_t* valid) = 0;
  virtual HRESULT get_ProgramNum(int32_t* number) = 0;
  virtual HRESULT get_IsPIDValid(int32_t* valid) = 0;
  virtual HRESULT get_PID(int32_t* pid) = 0;
  virtual HRESULT get_IsStreamIdValid(int32_t* valid) = 0;
  virtual HRESULT get_Streamid(int32_t* id) = 0;
  virtual HRESULT get_IsSubStreamIdVlaid(int32_t* valid) = 0;
  virtual HRESULT get_SubStreamId(int32_t* id) = 0;
  virtual HRESULT get_EntriesCount(int32_t* count) = 0;
  virtual HRESULT get_Entry(int32_t number, IIndexEntry** entry) = 0;
  // The descriptor's extension block: with a null buffer or one smaller than
  // the block, *size becomes its length and the answer is S_FALSE.
  virtual HRESULT GetExtensionData(int32_t* size, BYTE* buffer) = 0;
};

struct IMIxReader : IDispatch {
  static constexpr IID iid = MakeGuid("{432BC59E-1F01-4A01-AA74-C453AEE67CE2}");

  virtual HRESULT get_IndexFileName(BSTR* name) = 0;
  virtual HRESULT put_IndexFileName(BSTR name) = 0;
  virtual HRESULT get_Version(int32_t* version) = 0;
  // The media path as the index stores it: a client must check what it
  // names before opening it.
  virtual HRESULT get_MediaFileName(BSTR* name) = 0;
  virtual HRESULT get_MediaFileTypeCode(BSTR* code) = 0;
  virtual HRESULT get_IndexesCount(int32_t* count) = 0;
  virtual HRESULT get_Index(int32_t number, IMediaIndex** index) = 0;
};

struct IMIxReader2 : IMIxReader {
  static constexpr IID iid = MakeGuid("{77902765-A6AC-42E1-ABDC-8A13FB849BC6}");

  // A one-dimensional array of index file names, read as one index file.
  virtual HRESULT put_IndexFileList(SAFEARRAY* names) = 0;
  virtual HRESULT FlushCommonIndexFile(BSTR newVal1, BSTR newVal2) = 0;
};

constexpr IID IID_IIndexEntry = IIndexEntry::iid;
constexpr IID IID_IMediaIndex = IMediaIndex::iid;
constexpr IID IID_IMIxReader = IMIxReader::iid;
constexpr IID IID_IMIxReader2 = IMIxReader2::iid;

constexpr CLSID CLSID_MIxReader = MakeGuid("{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}");
// The classes of the objects a reader hands out; they cannot be created.
constexpr CLSID CLSID_MediaIndex = MakeGuid("{5DE3BC60-3C1B-4CCD-BE10-B9B1789ED1EB}");
constexpr CLSID CLSID_IndexEntry = MakeGuid("{751A0460-E251-45E4-9721-CC500AE4199F}");
constexpr GUID LIBID_MORVALELib = MakeGuid("{94DA391B-722B-4E9E-AA6E-3B6C64296285}");
