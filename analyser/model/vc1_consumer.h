#pragma once
// Listens to a VC-1 stream and makes one element per sequence layer, entry
// point and picture header. It keeps the latest sequence layer and entry
// point as the snapshots the following units are described with (those the
// library reads them with).

#include <cstdint>
#include <memory>

#include "analyser/model/stream_consumer.h"
#include "analyser/model/vc1_elements.h"
#include "spl/stream_state_helper.h"

class CVC1Consumer : public CStreamConsumer {
 public:
  using CStreamConsumer::CStreamConsumer;
  void Notify(SPL::StreamStateHelper* source) override;

 private:
  void OnSequenceLayer(int64_t position, const SPL_VC1::VC1HdrSequenceLayer& sequence);
  void OnEntryPoint(int64_t position, const SPL_VC1::VC1HdrEntryPoint& entryPoint);
  // Makes the pair current; false (and the parse ends) when no memory is left.
  bool MakeCurrent(const VC1SequenceLayerSnapshot& sequence, const VC1EntryPointSnapshot& entryPoint);

  // Kept whether or not elements are made, since the library keeps the
  // headers it met while the session pre-scanned.
  std::shared_ptr<const VC1Context> current_;
};
