#pragma once
// Turns a unit found by SPL_VES::VESParser into a VC-1 header and its event.
// It keeps the current sequence layer and entry point: an entry point is
// read with the sequence layer, a picture with both. A simple or main
// profile sequence layer is announced and becomes current without being
// valid, so nothing more is read until an advanced one arrives.
//
// A field pair is announced once its second field's start code is in the
// data (or the unit has waited as long as the processor lets it), so the
// event carries both field headers.

#include <cstdint>

#include "spl/base_event_parser.h"
#include "spl/base_parser_consumer.h"
#include "spl/vc1/vc1_hdr_entry_point.h"
#include "spl/vc1/vc1_hdr_picture_layer.h"
#include "spl/vc1/vc1_hdr_sequence_layer.h"

namespace SPL_VC1 {

class VC1ParserConsumer : public SPL::BaseParserConsumer {
 public:
  VC1ParserConsumer() = default;
  VC1ParserConsumer(const VC1ParserConsumer&) = delete;
  VC1ParserConsumer& operator=(const VC1ParserConsumer&) = delete;

  SPL::BaseEvent* CreateEvent(int64_t offset, const uint8_t* data, uint32_t size) override;
  // Forgets a waiting unit only: the sequence layer and entry point stay.
  void Reset() override;
  bool IsIncomplete() const override { return incomplete_; }

  const VC1HdrSequenceLayer& GetSequenceLayer() const { return sequenceLayer_; }
  const VC1HdrEntryPoint& GetEntryPoint() const { return entryPoint_; }

 private:
  SPL::BaseEvent* MakePicture(int64_t offset, const uint8_t* data, uint32_t size);
  // A field pair whose second field has not yet arrived in the data.
  bool AwaitsSecondField(int64_t offset, const uint8_t* data, uint32_t size);

  VC1HdrSequenceLayer sequenceLayer_;
  VC1HdrEntryPoint entryPoint_;
  VC1HdrPictureLayer pictureLayer_;
  SPL::BaseEventParser<VC1HdrEntryPoint> entryPointEvent_{&entryPoint_};
  SPL::BaseEventParser<VC1HdrPictureLayer> pictureLayerEvent_{&pictureLayer_};
  SPL::BaseEventParser<VC1HdrSequenceLayer> sequenceLayerEvent_{&sequenceLayer_};
  bool incomplete_ = false;
  // The field pair being waited for (its file offset) and how far the
  // search for its second field has come, so each retry searches only the
  // bytes that arrived since.
  int64_t waitingOffset_ = -1;
  uint32_t searched_ = 0;
};

}  // namespace SPL_VC1
