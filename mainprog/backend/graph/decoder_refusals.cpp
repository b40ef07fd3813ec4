/*
 * Reports coding tools the attached decoder has refused, naming each in a warning once per
 * attachment. Attach asks the decoder for its refusal interface, and TellNewTools later reads the
 * mask of refused tools, keeps the bits not yet told and has RefusedToolsText put them into words.
 * The interface pointer and the told mask are shared between threads and are touched only under
 * the lock.
 */
#include "mainprog/backend/graph/decoder_refusals.h"

#include "platform/dshow/interfaces.h"

std::string RefusedToolsText(uint32_t tools) {
  using mpeg4dec::UnsupportedTool;
  static constexpr struct {
    UnsupportedTool tool;
    const char* name;
  } kNames[] = {
      {UnsupportedTool::ArithmeticCoding, "syntax-based arithmetic coding (Annex E)"},
      {UnsupportedTool::PbFrames, "PB-frames (Annex G, M)"},
      {UnsupportedTool::DeblockingFilter, "deblocking filter (Annex J)"},
      {UnsupportedTool::RectangularSlices, "rectangular slices (Annex K)"},
      {UnsupportedTool::ArbitrarySliceOrderWithOverlap, "slices in any order with advanced prediction (Annex K, F)"},
      {UnsupportedTool::ReferencePictureSelection, "reference picture selection (Annex N)"},
      {UnsupportedTool::PictureType, "B, EI and EP pictures (Annex O)"},
      {UnsupportedTool::ReferenceResampling, "reference picture resampling (Annex P)"},
      {UnsupportedTool::ReducedResolution, "reduced-resolution update (Annex Q)"},
      {UnsupportedTool::IndependentSegments, "independent segment decoding (Annex R)"},
      {UnsupportedTool::ModifiedQuantisation, "modified quantisation (Annex T)"},
      {UnsupportedTool::AdvancedPrediction, "advanced prediction"},
  };
  std::string text;
  const auto add = [&text](const std::string& name) { text += (text.empty() ? "" : ", ") + name; };
  uint32_t named = 0;
  for (const auto& [tool, name] : kNames) {
    if (tools & mpeg4dec::ToolBit(tool)) add(name);
    named |= mpeg4dec::ToolBit(tool);
  }
  // Bits without a table entry are still reported, by number, so a tool missing from the table
  // does not go unmentioned.
  for (uint32_t bit = 0; bit < 32; ++bit)
    if ((tools & ~named) & (1u << bit)) add("tool " + std::to_string(bit));
  return text;
}

void DecoderRefusalWatch::Attach(IBaseFilter* decoder) {
  std::lock_guard lock(lock_);
  refusals_ = nullptr;
  // A new decoder starts with nothing told, so a tool already reported for the previous one is
  // reported again.
  told_ = 0;
  if (decoder) decoder->QueryInterface(mpeg4dec::IID_IDecoderRefusals, refusals_.ReleaseAndGetVoidAddress());
}

void DecoderRefusalWatch::Detach() {
  std::lock_guard lock(lock_);
  refusals_ = nullptr;
}

void DecoderRefusalWatch::TellNewTools(Notifier* notifier) {
  if (!notifier) return;
  uint32_t fresh = 0;
  {
    std::lock_guard lock(lock_);
    mpeg4dec::RefusedPictures refused{};
    if (!refusals_ || FAILED(refusals_->GetRefusedPictures(&refused)) || refused.pictures <= 0) return;
    // With told_ at 0b0011 and a refused mask of 0b0110, only 0b0100 is fresh, and told_ becomes
    // 0b0111.
    fresh = refused.tools & ~told_;
    told_ |= refused.tools;
  }
  if (fresh == 0) return;
  // The message goes out after the lock is released, so a slow notifier does not block Attach or
  // Detach.
  notifier->Message("The stream uses coding tools the decoder does not support: " + RefusedToolsText(fresh) +
                        ".\nPictures that use them are not decoded and not shown.",
                    "Warning", MessageIcon::kWarning);
}
