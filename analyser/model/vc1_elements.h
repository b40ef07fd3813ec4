#pragma once
// The elements of VC-1 (SMPTE 421M): sequence layers, entry points and
// picture headers, each describing itself as coloured text. All three add
// their detail lines only while open.
//
// The syntax of an entry point depends on its sequence layer, that of a
// picture on both. Each header is kept once, as an immutable snapshot; an
// entry point and the pictures after it share the pair they were read with,
// so later sequence layers and entry points never change how an earlier
// unit is described.

#include <cstdint>
#include <memory>

#include "analyser/model/syntax_element.h"
#include "analyser/model/text_block.h"
#include "spl/vc1/vc1_hdr_entry_point.h"
#include "spl/vc1/vc1_hdr_picture_layer.h"
#include "spl/vc1/vc1_hdr_sequence_layer.h"

using VC1SequenceLayerSnapshot = std::shared_ptr<const SPL_VC1::VC1HdrSequenceLayer>;
using VC1EntryPointSnapshot = std::shared_ptr<const SPL_VC1::VC1HdrEntryPoint>;

// The sequence layer and entry point an entry point or picture was read
// with (an entry point's own is the second).
struct VC1Context {
  VC1SequenceLayerSnapshot sequenceLayer;
  VC1EntryPointSnapshot entryPoint;
};

class CVC1HdrSequenceLayerElement : public CSyntaxElement {
 public:
  // sequence must not be null.
  CVC1HdrSequenceLayerElement(int64_t position, VC1SequenceLayerSnapshot sequence);
  void Describe(CTextBlock& block) const override;

  const VC1SequenceLayerSnapshot header;
};

class CVC1HdrEntryPointElement : public CSyntaxElement {
 public:
  // context must hold the entry point; its sequence layer is the one the
  // entry point was read with (null when unknown).
  CVC1HdrEntryPointElement(int64_t position, std::shared_ptr<const VC1Context> context);
  void Describe(CTextBlock& block) const override;
  const SPL_VC1::VC1HdrEntryPoint& Header() const { return *context->entryPoint; }
  const SPL_VC1::VC1HdrSequenceLayer* SequenceLayer() const { return context->sequenceLayer.get(); }

  const std::shared_ptr<const VC1Context> context;
};

class CVC1HdrPictureLayerElement : public CSyntaxElement {
 public:
  // context: the headers the picture was read with (null, or without one
  // of them, when unknown: only the title is shown).
  CVC1HdrPictureLayerElement(int64_t position, std::shared_ptr<const VC1Context> context,
                             const SPL_VC1::VC1HdrPictureLayer& picture);
  void Describe(CTextBlock& block) const override;

  const std::shared_ptr<const VC1Context> context;
  const SPL_VC1::VC1HdrPictureLayer header;
};
