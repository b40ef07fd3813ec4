#include "outside/ostrevin/tests/mpeg2_sample_streams.h"

#include "outside/ostrevin/tests/mpeg2_stream_writer.h"

namespace ostrevin_test {
namespace {

// One field of a P field pair, 3 × 2 macroblocks: field prediction, a
// skipped macroblock, dual prime; then 16×8 prediction, a skip, field
// prediction.
void WriteFieldOfPair(Mpeg2StreamWriter& w, int structure) {
  PictureFields f;
  f.type = 2;
  f.f_code[0][0] = f.f_code[0][1] = 1;
  f.picture_structure = structure;
  f.top_field_first = true;
  f.frame_pred_frame_dct = false;
  f.progressive_frame = false;
  w.Picture(f);
  w.Slice(0, 4);
  w.Code("1 001 01").Code("0 0010 011");          // field: select 0, (+2, -1)
  w.Code("011 001 11").Code("010 10 1 11");       // two on: dual prime (+1 dmv +1, 0 dmv -1)
  w.Slice(1, 4);
  w.Code("1 001 10").Code("1 010 010 0 011 0010");  // 16x8: (+1, +1), (-1, +2)
  w.Code("011 001 01").Code("0 00010 0011");      // two on: field (+3, -2)
}

}  // namespace

// An intra frame, then a P field pair (the fields written above).
std::vector<uint8_t> FieldPairStream() {
  Mpeg2StreamWriter w;
  w.Sequence({.width = 48, .height = 64, .progressive_sequence = false}).Gop();
  PictureFields intra;
  intra.progressive_frame = false;
  w.Picture(intra);
  for (int row = 0; row < 4; ++row) {
    w.Slice(row, 8);
    for (int c = 0; c < 3; ++c) w.Code("1 1").Code(kIntraDcOnly420);
  }
  WriteFieldOfPair(w, 1);
  WriteFieldOfPair(w, 2);
  return w.End();
}

// An intra frame with concealment vectors, then a P frame with field,
// dual-prime and frame prediction and a skip, in an interlaced sequence.
std::vector<uint8_t> FramePicturesStream() {
  Mpeg2StreamWriter w;
  w.Sequence({.width = 48, .height = 32, .progressive_sequence = false}).Gop();
  PictureFields i;
  i.f_code[0][0] = i.f_code[0][1] = 1;
  i.frame_pred_frame_dct = false;
  i.concealment_motion_vectors = true;
  i.progressive_frame = false;
  w.Picture(i);
  for (int row = 0; row < 2; ++row) {
    w.Slice(row, 8);
    // Intra, frame DCT, a concealment vector and its marker bit, the blocks.
    w.Code("1 1 0").Code("0010 011 1").Code(kIntraDcOnly420);  // (+2, -1)
    w.Code("1 1 0").Code("1 1 1").Code(kIntraDcOnly420);        // predicted: (+2, -1)
    w.Code("1 1 0").Code("0011 010 1").Code(kIntraDcOnly420);   // (-2, +1): (0, 0)
  }
  PictureFields p = i;
  p.type = 2;
  p.temporal_reference = 1;
  p.concealment_motion_vectors = false;
  w.Picture(p);
  w.Slice(0, 6);
  w.Code("1 001 01").Code("0 010 0010 1 1 011");  // field: (+1, +2) from 0; (0, -1)
  w.Code("1 001 11").Code("010 0 010 10");        // dual prime: prediction (2, 4 / 2) + (1, 1)
  w.Code("1 001 10").Code("1 1");                 // frame: the dual-prime vector in frame lines
  w.Slice(1, 6);
  w.Code("1 001 10").Code("010 010");             // frame (+1, +1)
  w.Code("011 001 10").Code("1 1");               // after a skip: (0, 0)
  return w.End();
}

}  // namespace ostrevin_test
