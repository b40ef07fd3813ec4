/*
 * Compares the codec kind with the known constants and makes a new view on each call; callers must
 * expect null for other kinds.
 */
#include "mainprog/views/codec_view_factory.h"

#include "mainprog/views/avc/avc_view.h"
#include "mainprog/views/mpeg2/mpeg2_view.h"
#include "mainprog/views/mpeg4/mpeg4_view.h"

std::unique_ptr<CodecView> PeliskCodecViewFactory::Create(int codecKind) {
  if (codecKind == kCodecAvc) return std::make_unique<AvcView>();
  if (codecKind == kCodecMpeg2) return std::make_unique<Mpeg2View>();
  if (codecKind == kCodecMpeg4) return std::make_unique<Mpeg4View>();
  return nullptr;
}
