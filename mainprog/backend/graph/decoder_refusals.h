#pragma once
// Pictures the MPEG-4 / H.263 decoder does not decode because they use
// coding tools it lacks (H.263+ deblocking filter, modified quantisation,
// …): without a word the video window would just stay black. The user is
// told once per tool, when a seek or the end of play finds it used.

#include <cstdint>
#include <mutex>
#include <string>

#include "mainprog/backend/navigator_ports.h"
#include "mpeg4dec/filter/decoder_interfaces.h"
#include "platform/com/com_ptr.h"

struct IBaseFilter;

// The tools of a mask of mpeg4dec::ToolBit values, named as the H.263
// standard names them, with their annex, in the order of the annexes
// ("deblocking filter (Annex J), modified quantisation (Annex T)").
std::string RefusedToolsText(uint32_t tools);

class DecoderRefusalWatch {
 public:
  // Watches `decoder` when it tells its refusals (Halcyd does); null or
  // another decoder: nothing to tell.
  void Attach(IBaseFilter* decoder);
  void Detach();
  // Tells `notifier` of the tools refused since the last time; any thread.
  void TellNewTools(Notifier* notifier);

 private:
  std::mutex lock_;  // the engine's and the player's threads both ask
  ComPtr<mpeg4dec::IDecoderRefusals> refusals_;
  uint32_t told_ = 0;
};
