#pragma once
// The elements of MPEG-4 Part 2 visual streams: visual object sequences,
// visual objects, video objects, video object layers (VOL), groups of VOPs,
// VOPs and user data, each describing itself as coloured text. Visual
// objects, VOLs, groups of VOPs and VOPs add their detail lines only while
// open.
//
// A VOL is kept once, as an immutable snapshot that its own element and
// every VOP read with it share: the VOL's shape, sprite and scalability
// settings decide which fields a VOP has, so a VOP is described with the
// layer it was parsed with, whatever layers follow.

#include <cstdint>
#include <memory>

#include "analyser/model/syntax_element.h"
#include "analyser/model/text_block.h"
#include "spl/mpeg4/mpeg4_hdr_gov.h"
#include "spl/mpeg4/mpeg4_hdr_ud.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_layer.h"
#include "spl/mpeg4/mpeg4_hdr_vid_obj_plane.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_seq_start.h"
#include "spl/mpeg4/mpeg4_hdr_vis_obj_start.h"

using MPEG4VidObjLayerSnapshot = std::shared_ptr<const SPL_MPEG4::MPEG4HdrVidObjLayer>;

class CMPEG4HdrVisObjSeqStartElement : public CSyntaxElement {
 public:
  CMPEG4HdrVisObjSeqStartElement(int64_t position, const SPL_MPEG4::MPEG4HdrVisObjSeqStart& h);
  void Describe(CTextBlock& block) const override;
  const SPL_MPEG4::MPEG4HdrVisObjSeqStart header;
};

class CMPEG4HdrVisObjStartElement : public CSyntaxElement {
 public:
  CMPEG4HdrVisObjStartElement(int64_t position, const SPL_MPEG4::MPEG4HdrVisObjStart& h);
  void Describe(CTextBlock& block) const override;
  const SPL_MPEG4::MPEG4HdrVisObjStart header;
};

class CMPEG4HdrVidObjElement : public CSyntaxElement {
 public:
  CMPEG4HdrVidObjElement(int64_t position, const SPL_MPEG4::MPEG4HdrVidObj& h);
  void Describe(CTextBlock& block) const override;
  const SPL_MPEG4::MPEG4HdrVidObj header;
};

class CMPEG4HdrVidObjLayerElement : public CSyntaxElement {
 public:
  // vol must not be null.
  CMPEG4HdrVidObjLayerElement(int64_t position, MPEG4VidObjLayerSnapshot vol);
  void Describe(CTextBlock& block) const override;
  const MPEG4VidObjLayerSnapshot header;
};

class CMPEG4HdrGOVElement : public CSyntaxElement {
 public:
  CMPEG4HdrGOVElement(int64_t position, const SPL_MPEG4::MPEG4HdrGOV& h);
  void Describe(CTextBlock& block) const override;
  const SPL_MPEG4::MPEG4HdrGOV header;
};

class CMPEG4HdrVidObjPlaneElement : public CSyntaxElement {
 public:
  // vol: the layer the VOP was read with (null when unknown: only the
  // fields that need no layer are shown). vopNumber: 0 for the stream's
  // first VOP.
  CMPEG4HdrVidObjPlaneElement(int64_t position, MPEG4VidObjLayerSnapshot vol,
                              const SPL_MPEG4::MPEG4HdrVidObjPlane& h, int64_t vopNumber);
  void Describe(CTextBlock& block) const override;
  const MPEG4VidObjLayerSnapshot vidObjLayer;
  const SPL_MPEG4::MPEG4HdrVidObjPlane header;
  const int64_t vopNumber;
};

class CMPEG4HdrUDElement : public CSyntaxElement {
 public:
  CMPEG4HdrUDElement(int64_t position, const SPL_MPEG4::MPEG4HdrUD& h);
  void Describe(CTextBlock& block) const override;
  const SPL_MPEG4::MPEG4HdrUD header;
};
