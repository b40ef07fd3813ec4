#pragma once
// The raw-video source: a filter that plays a file of raw YUV pictures.
// Callers configure it through IRawVideoSourceConfig with a 296-byte
// parameter record, written and read field by field here (little-endian).
//
// The record's path field holds at most 259 bytes; a longer path goes in
// through IFileSourceFilter::Load, which takes a path of any length.

#include <array>
#include <cstdint>
#include <string>

#include "platform/com/unknown.h"

namespace outside {

constexpr CLSID CLSID_RawVideoSource = MakeGuid("{466FAD9F-1EB6-4986-A008-E267997335E0}");

// Picture formats of the record.
constexpr int32_t kRawFormatYv12 = 4;
constexpr int32_t kRawFormatYv12R = 5;  // Y, U, V planes (I420) in the file, delivered as YV12
constexpr int32_t kRawFormatUyvy = 8;

// The largest picture side the source accepts.
constexpr int32_t kRawMaxSide = 16384;

constexpr size_t kRawSourceRecordSize = 296;
using RawSourceRecord = std::array<uint8_t, kRawSourceRecordSize>;

// Byte offsets of the record's fields.
namespace raw_record {
constexpr size_t kWidth = 0;
constexpr size_t kHeight = 4;
constexpr size_t kFrameRate = 8;  // IEEE double
constexpr size_t kReserved16 = 16;
constexpr size_t kReserved20 = 20;
constexpr size_t kReserved24 = 24;
constexpr size_t kFormat = 28;
constexpr size_t kReserved32 = 32;
constexpr size_t kPath = 36;
constexpr size_t kPathBytes = 260;  // NUL-terminated
static_assert(kPath + kPathBytes == kRawSourceRecordSize);
}  // namespace raw_record

struct RawSourceParameters {
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 50.0;
  int32_t formatCode = kRawFormatYv12;
  std::string path;  // UTF-8; empty when none (or too long for the record)
};

// The record of `p`; the constant fields take 0, 0x7FFFFFFF, 0 and 1. A path
// that does not fit whole leaves the path field empty: a cut path would name
// another file.
RawSourceRecord WriteRawSourceRecord(const RawSourceParameters& p);
// The fields of a record; the path ends at the first NUL (or the field's end).
RawSourceParameters ReadRawSourceRecord(const uint8_t* record);

// S_OK when the source can play pictures of these parameters, else
// E_INVALIDARG: sides from 2 to kRawMaxSide and even, a known format, a
// frame rate above 0 whose picture lasts at least 100 ns.
HRESULT CheckRawSourceParameters(const RawSourceParameters& p);

struct IRawVideoSourceConfig : IUnknown {
  static constexpr IID iid = MakeGuid("{D307CD66-E538-495D-9E60-EEFF14B891AB}");
  // Fills kRawSourceRecordSize bytes with the current parameters.
  virtual HRESULT GetParameters(uint8_t* record) = 0;
  // Takes the parameters of a record; a non-empty path opens that file.
  // Refused (nothing changes): E_INVALIDARG for parameters
  // CheckRawSourceParameters refuses, VFW_E_INVALID_FILE_FORMAT when the
  // file holds no whole picture, VFW_E_ALREADY_CONNECTED for another
  // picture type while the output is connected, the file's error when it
  // does not open.
  virtual HRESULT SetParameters(const uint8_t* record) = 0;
  // Bytes after the last whole picture of the file (0 for a whole file).
  virtual HRESULT GetTrailingBytes(int64_t* bytes) = 0;

 protected:
  ~IRawVideoSourceConfig() = default;
};
constexpr IID IID_IRawVideoSourceConfig = IRawVideoSourceConfig::iid;

}  // namespace outside
