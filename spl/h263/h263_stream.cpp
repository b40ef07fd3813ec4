/*
 * Passes picture headers on to listeners and refuses other events.
 */
#include "spl/h263/h263_stream.h"

namespace SPL_H263 {

bool H263Stream::OnEvent(SPL::BaseEvent* event, SPL::EventResult* result) {
  if (auto* e = SPL::HeaderEventOf<H263HdrPicture>(event)) return OnPictureHdr(e, result);
  return false;
}

bool H263Stream::OnPictureHdr(SPL::BaseEventParser<H263HdrPicture>* event, SPL::EventResult* result) {
  Announce(PictureHdr, event);
  // One byte is enough: 00 00 8x can't match again from its second byte.
  result->consumed = 1;
  return true;
}

}  // namespace SPL_H263
