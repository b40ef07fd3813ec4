/*
 * Hands a frame header event to its handler, which announces it before setting the consumed count
 * to the derived frame length.
 */
#include "spl/aes/aes_stream.h"

namespace SPL_AES {

bool AESStream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* e = SPL::HeaderEventOf<AESHdr>(event)) return OnAESHdr(e, result);
  return false;
}

bool AESStream::OnAESHdr(SPL::BaseEventParser<AESHdr>* event, SPL::EventResult* result) {
  Announce(FrameHdr, event);
  result->consumed = static_cast<uint32_t>(event->GetHeader()->frame_length);
  return true;
}

}  // namespace SPL_AES
