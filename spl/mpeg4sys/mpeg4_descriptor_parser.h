#pragma once
// ISO/IEC 14496-1 (MPEG-4 systems) descriptors as a transport stream carries
// them: the initial object descriptor in a PMT's IOD descriptor and the
// object descriptors of ISO/IEC 14496 sections. A descriptor that contains
// others derives from MPEG4DescriptorParser and overrides the hooks of the
// descriptors it keeps; ParseDescriptors walks a block of descriptors and
// hands each one it knows to its hook.
//
// Sizes are one byte (sizeOfInstance below 128: the expandable encoding of
// longer descriptors is not read). Every descriptor is cut to what its parent
// has left, so a size byte never leads a read outside the parent.

#include <algorithm>
#include <cstdint>

namespace SPL_MPEG4 {

class MPEG4DescriptorIOD;
class MPEG4DescriptorOD;
class MPEG4DescriptorES;
class MPEG4DescriptorSLConfig;
class MPEG4DescriptorDecoderConfig;

// Descriptor tags (ISO/IEC 14496-1 Table 1, and the MPEG-2 IOD descriptor).
enum E_MPEG4DescriptorTag : uint8_t {
  MPEG4Tag_ObjectDescriptor = 0x01,
  MPEG4Tag_InitialObjectDescriptor = 0x02,
  MPEG4Tag_ES = 0x03,
  MPEG4Tag_DecoderConfig = 0x04,
  MPEG4Tag_DecoderSpecificInfo = 0x05,
  MPEG4Tag_SLConfig = 0x06,
  MPEG4Tag_IOD = 0x1D,  // IOD_descriptor of ISO/IEC 13818-1
};

// The bytes of the descriptor at data (tag, size byte and payload), cut to
// the size bytes its parent has left. data holds at least two bytes.
inline int32_t DescriptorLength(const uint8_t* data, int32_t size) { return std::min<int32_t>(data[1] + 2, size); }

class MPEG4DescriptorParser {
 public:
  virtual ~MPEG4DescriptorParser() = default;

  // The hooks get a descriptor that lives only during the call: a class
  // that keeps it copies it.
  virtual void OnIOD(MPEG4DescriptorIOD* iod) { (void)iod; }
  virtual void OnOD(MPEG4DescriptorOD* od) { (void)od; }
  virtual void OnES(MPEG4DescriptorES* es) { (void)es; }
  virtual void OnSLConfig(MPEG4DescriptorSLConfig* sl) { (void)sl; }
  virtual void OnDecoderConfig(MPEG4DescriptorDecoderConfig* config) { (void)config; }

  // Walks the descriptors in data: each IOD, OD, ES, SLConfig and
  // DecoderConfig descriptor that parses goes to its hook; any other is
  // stepped over by its size byte.
  void ParseDescriptors(const uint8_t* data, int32_t size);
};

}  // namespace SPL_MPEG4
