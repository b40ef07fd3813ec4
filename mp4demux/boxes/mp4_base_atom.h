#pragma once
// The root of every box class (ISO/IEC 14496-12 box header: 32-bit size,
// type, optional 64-bit size, optional 16-byte user type) and of the full
// boxes (version and flags).
//
// Reading: a box is made from a header read by its parent, then reads the
// rest of itself. Every read counts the bytes it consumed, and a leaf box
// must end exactly at its size. Writing: CalcSize fixes the size from the
// content, Write puts the header and the fields on a stream.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mp4demux/boxes/mp4_base_stream.h"
#include "mp4demux/boxes/mp4_four_cc.h"
#include "mp4demux/boxes/mp4_writer_context.h"

namespace mp4demux {

class CMP4BaseAtom {
 public:
  CMP4BaseAtom() = default;
  explicit CMP4BaseAtom(uint32_t type) : type_(type) {}
  // Takes over a header that was just read.
  explicit CMP4BaseAtom(const CMP4BaseAtom& header) = default;
  CMP4BaseAtom& operator=(const CMP4BaseAtom&) = delete;
  virtual ~CMP4BaseAtom() = default;

  // The base class reads the header: size (0 refused), type (0 refused),
  // the large size (0 refused), the user type of 'uuid'.
  virtual HRESULT Read(CMP4BaseStream& stream);
  // Computes the size, writes the header and the fields, and checks that
  // the bytes written match the size.
  HRESULT Write(CMP4BaseStream& stream);
  // Sets the size field (or the large size) from the content.
  virtual uint64_t CalcSize();
  // Gives a new box its mandatory children; leaves have none.
  virtual HRESULT InitNew() { return S_OK; }

  // "avc1"; unprintable bytes as '.'; out holds 5 chars with the NUL.
  static void TypeToText(uint32_t type, char* out);
  static uint32_t TextToType(const char* text);

  uint32_t GetType() const { return type_; }
  void SetType(uint32_t type) { type_ = type; }
  const uint8_t* GetUserType() const { return userType_; }
  void SetUserType(const uint8_t* userType);
  uint32_t GetSize() const { return size_; }
  uint64_t GetLargeSize() const { return largeSize_; }
  void SetLargeSize() {
    size_ = 1;
    largeSize_ = 0;
  }
  uint64_t GetBytesRead() const { return bytesRead_; }
  uint64_t GetBytesWritten() const { return bytesWritten_; }
  // The box's byte count: the large size when the size field is 1.
  uint64_t GetEffectiveSize() const { return size_ == 1 ? largeSize_ : size_; }
  // Bytes of the header as read or as it will be written.
  uint64_t GetHeaderSize() const { return 8 + (size_ == 1 ? 8 : 0) + (type_ == FourCC("uuid") ? 16 : 0); }
  // File (or stream) position of the box's first byte, when read.
  uint64_t GetPosition() const { return position_; }

  void SetWriterContext(const MP4WriterContext& context) { context_ = context; }
  const MP4WriterContext& GetWriterContext() const { return context_; }

 protected:
  // Bytes of the box not read yet (0 when it was over-read).
  uint64_t Left() const { return bytesRead_ < GetEffectiveSize() ? GetEffectiveSize() - bytesRead_ : 0; }
  // A leaf box ends exactly at its size.
  HRESULT CheckComplete() const;

  // Reads that count into bytes read.
  HRESULT Get8(CMP4BaseStream& s, uint8_t& v);
  HRESULT Get16(CMP4BaseStream& s, uint16_t& v);
  HRESULT Get24(CMP4BaseStream& s, uint32_t& v);
  HRESULT Get32(CMP4BaseStream& s, uint32_t& v);
  HRESULT Get64(CMP4BaseStream& s, uint64_t& v);
  HRESULT GetFixed8_8(CMP4BaseStream& s, float& v);
  HRESULT GetFixed16_16(CMP4BaseStream& s, float& v);
  // E_FAIL when the box has fewer than length bytes left.
  HRESULT GetBytes(CMP4BaseStream& s, uint8_t* destination, uint64_t length);
  HRESULT Skip(CMP4BaseStream& s, uint64_t length) { return GetBytes(s, nullptr, length); }
  // A table of count big-endian entries of sizeof(T) bytes. The count is
  // checked against the bytes the box has left before anything is
  // allocated, so a count from the file never sizes memory on its own.
  template <class T>
  HRESULT GetTable(CMP4BaseStream& s, uint32_t count, std::vector<T>& values) {
    if (count > Left() / sizeof(T)) return E_FAIL;
    std::vector<uint8_t> raw(count * sizeof(T));
    if (FAILED(GetBytes(s, raw.data(), raw.size()))) return E_FAIL;
    values.resize(count);
    const uint8_t* p = raw.data();
    for (T& v : values) {
      uint64_t x = 0;
      for (size_t i = 0; i < sizeof(T); ++i) x = x << 8 | *p++;
      v = static_cast<T>(x);
    }
    return S_OK;
  }

  // Writing: the bytes of the fields after the header, and the fields.
  virtual uint64_t PayloadSize() { return 0; }
  virtual HRESULT WritePayload(CMP4BaseStream&) { return S_OK; }
  // Boxes that write nothing at all (free space, unknown kinds).
  virtual bool WritesNothing() const { return false; }
  // Bytes a write puts out: the whole box, except for media data, whose
  // header alone is written while its size still counts the data.
  virtual uint64_t WrittenSize() const { return GetEffectiveSize(); }

  uint32_t type_ = 0;
  uint8_t userType_[16] = {};
  uint32_t size_ = 0;
  uint64_t largeSize_ = 0;
  uint64_t bytesRead_ = 0;
  uint64_t bytesWritten_ = 0;
  uint64_t position_ = 0;
  MP4WriterContext context_;
};

class CMP4FullAtom : public CMP4BaseAtom {
 public:
  CMP4FullAtom() = default;
  explicit CMP4FullAtom(uint32_t type, uint8_t version = 0, uint32_t flags = 0)
      : CMP4BaseAtom(type), version_(version), flags_(flags) {}
  explicit CMP4FullAtom(const CMP4BaseAtom& header) : CMP4BaseAtom(header) {}

  uint8_t GetVersion() const { return version_; }
  uint32_t GetFlags() const { return flags_; }
  void SetVersion(uint8_t version) { version_ = version; }
  void SetFlags(uint32_t flags) { flags_ = flags & 0xFFFFFF; }

 protected:
  HRESULT ReadVersionAndFlags(CMP4BaseStream& s);
  HRESULT WriteVersionAndFlags(CMP4BaseStream& s);
  // Descriptor lengths of ISO/IEC 14496-1: 1 to 4 bytes of 7 bits.
  HRESULT ReadDescriptorLength(CMP4BaseStream& s, uint32_t& length);

  uint8_t version_ = 0;
  uint32_t flags_ = 0;
};

}  // namespace mp4demux
