#pragma once
// ISO_IEC_14496_section (ISO/IEC 13818-1 2.4.4.12, table_id 0x05): SL
// packets of an MPEG-4 object descriptor stream carried in sections. The
// object descriptors of every ObjectDescriptorUpdate received are kept, one
// per ObjectDescriptorID.

#include <cstdint>
#include <vector>

#include "spl/mpeg4sys/mpeg4_descriptor_od.h"
#include "spl/mpeg4sys/mpeg4_descriptor_parser.h"
#include "spl/mpeg4sys/mpeg4_descriptor_sl_config.h"
#include "spl/mpeg4sys/mpeg4_hdr_sync_layer.h"
#include "spl/ts/ts_table.h"

namespace SPL_TS {

class TSSection14496 : public TSTable, public SPL_MPEG4::MPEG4DescriptorParser {
 public:
  static constexpr uint8_t kTableId = 0x05;
  static constexpr uint8_t kObjectDescriptorUpdateTag = 0x01;

  // The section at data under the SL configuration of its stream: its SL
  // packet header, then, for an ObjectDescriptorUpdate, every object
  // descriptor merged into those kept. The descriptors stay when a later
  // section fails.
  bool ParseSection(const uint8_t* data, uint32_t size, const SPL_MPEG4::MPEG4DescriptorSLConfig& sl);

  // The object descriptor with this ObjectDescriptorID, or null.
  const SPL_MPEG4::MPEG4DescriptorOD* FindOD(int32_t id) const;
  // The ES descriptor with this ES_ID in the object descriptors kept (the
  // first in their order), or null.
  const SPL_MPEG4::MPEG4DescriptorES* FindES(uint16_t esId) const;
  const std::vector<SPL_MPEG4::MPEG4DescriptorOD>& GetODs() const { return ods_; }
  const SPL_MPEG4::MPEG4HdrSyncLayer& GetSyncLayer() const { return syncLayer_; }

  void OnOD(SPL_MPEG4::MPEG4DescriptorOD* od) override;

 private:
  std::vector<SPL_MPEG4::MPEG4DescriptorOD> ods_;
  SPL_MPEG4::MPEG4HdrSyncLayer syncLayer_;
};

}  // namespace SPL_TS
