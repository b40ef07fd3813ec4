#pragma once
// slice() and macroblock(): walks one slice's macroblocks into their
// records, the skipped ones included.

#include <cstddef>
#include <cstdint>

#include "decoderrecords/mpeg2_records.h"
#include "outside/ostrevin/mpeg2_walker.h"
#include "outside/ostrevin/mpeg2_walker_bits.h"
#include "outside/ostrevin/mpeg2_walker_block.h"
#include "outside/ostrevin/mpeg2_walker_vectors.h"
#include "outside/ostrevin/mpeg2_walker_vlc.h"

namespace ostrevin {

class Mpeg2SliceWalker {
 public:
  // mbs: the picture's width_mbs × height_mbs records.
  Mpeg2SliceWalker(const Mpeg2WalkParams& params, mpeg2_records::Mpeg2MbInfo* mbs);

  // Walks the slice with start code value startCode (1..0xAF) whose bytes
  // follow the start code. False on a syntax error: the macroblocks read
  // before it keep their records, the rest of the slice is not read.
  // macroblocks counts those read or skipped.
  bool Walk(uint8_t startCode, const uint8_t* data, size_t size, int sliceNumber, int& macroblocks);
  // Clears the records of the macroblocks after the last one walked.
  void Finish();

 private:
  bool ReadHeader(Mpeg2SliceBits& bits, uint8_t startCode);
  bool ReadMacroblock(Mpeg2SliceBits& bits, bool first, int& macroblocks);
  bool ReadMacroblockType(Mpeg2SliceBits& bits, int& modes, int& motionType);
  bool ReadMotion(Mpeg2SliceBits& bits, int modes, int motionType, mpeg2_records::Mpeg2MbInfo& mb);
  bool ReadBlocks(Mpeg2SliceBits& bits, int modes, mpeg2_records::Mpeg2MbInfo& mb);
  // A macroblock the address increment passed over.
  void Skip(int address);
  // The record of the next macroblock of the picture, cleared with those
  // no slice reached before it.
  mpeg2_records::Mpeg2MbInfo& Begin(int address);

  const Mpeg2WalkParams& params_;
  mpeg2_records::Mpeg2MbInfo* mbs_;
  const int total_;
  const bool framePicture_;
  const int blockCount_;
  const Mpeg2Vlc<11>& addressIncrement_;
  const Mpeg2Vlc<6>& macroblockType_;
  const Mpeg2Vlc<9>& codedBlockPattern_;
  BlockSyntax blockSyntax_;
  MotionVectorPredictor predictor_;
  int sliceNumber_ = 0;
  int quantiser_ = 0;
  int address_ = -1;  // of the last macroblock read or skipped
  // The picture's last macroblock so far: slices come in address order, so
  // one that goes back over it is broken.
  int pictureAddress_ = -1;
};

}  // namespace ostrevin
