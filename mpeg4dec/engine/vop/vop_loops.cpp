// The macroblock loops of I- and P-pictures: video packets of MPEG-4 VOPs,
// GOBs of short-header pictures, not-coded pictures, and the records every
// macroblock leaves.
#include <algorithm>
#include <cstring>

#include "mpeg4dec/engine/marker_search.h"
#include "mpeg4dec/engine/store/shape_planes.h"
#include "mpeg4dec/engine/vop/vop_decoder.h"

namespace mpeg4dec {

namespace {

constexpr int32_t kI = 0, kP = 1, kB = 2, kS = 3;
// The reference area around the picture's whole macroblocks that vectors may
// reach; the stores pad that far.
constexpr int32_t kReferenceReach = 32;

int CeilLog2(int32_t n) {
  int bits = 0;
  while ((int64_t{1} << bits) < n) ++bits;
  return bits;
}

}  // namespace

VopDecoder::VopDecoder(const CoreStores& stores, const DspTable& dsp) : stores_(stores), dsp_(dsp) {}

bool VopDecoder::Supported() const {
  const HeaderParser& h = *h_;
  const int32_t type = h.vop.vop_coding_type;
  if (h.shortVideoHeader) return type == kI || type == kP;
  const LayerState& l = h.layer;
  if (type == kS && l.spriteMode != SpriteMode::Gmc) return false;
  // Of the layers with shape, binary-only ones and binary or grey-scale
  // shape with texture decode (I-, P- and B-VOPs), interlaced texture only
  // with binary shape outside data partitioning; the shape loops do not
  // blend overlapped predictions.
  if (l.video_object_layer_shape != 0) {
    if (type != kI && type != kP && type != kB) return false;
    const bool interlacedRefused = l.interlaced && (l.video_object_layer_shape == 3 || l.data_partitioned);
    if (!l.binaryOnly && (interlacedRefused || !l.obmc_disable)) return false;
  }
  return !(l.not_8_bit || l.reduced_resolution_vop_enable || l.scalability ||
           l.newpred_enable);
}

void VopDecoder::BeginPicture(FrameStore& target) {
  const HeaderParser& h = *h_;
  mbWidth_ = target.mbWidth;
  mbHeight_ = target.mbHeight;
  const size_t count = static_cast<size_t>(mbWidth_) * static_cast<size_t>(mbHeight_);
  if (modes_.size() != count) {
    modes_.assign(count, MacroblockMode{});
    vectors_.assign(count, MbVectorSet{});
  }
  if (++pictureSerial_ == 0) {
    // After 2^32 pictures a stale number could come back.
    for (MacroblockMode& m : modes_) m.picture = 0;
    pictureSerial_ = 1;
  }
  codingType_ = h.vop.vop_coding_type;
  shortHeader_ = h.shortVideoHeader != 0;
  advancedIntra_ = shortHeader_ && h.shortHeader.advancedIntra;
  alternativeInterVlc_ = shortHeader_ && h.shortHeader.alternativeInterVlc;
  mpegQuant_ = !shortHeader_ && h.layer.quant_type;
  interlaced_ = !shortHeader_ && h.layer.interlaced;
  quarterSample_ = !shortHeader_ && h.layer.quarter_sample;
  rounding_ = h.vop.vop_rounding_type;
  quant_ = codingType_ == kI ? h.vop.intraQuant : h.vop.quant;
  maxQuant_ = shortHeader_ ? 31 : (1 << std::clamp(h.layer.quant_precision, 3, 9)) - 1;
  forward_ = VectorCoding{};
  if (shortHeader_) {
    forward_.range = h.vop.forwardRange;
    forward_.shortHeaderUmv = h.shortHeader.umvMode;
    if (h.shortHeader.umvMode == 2 && h.shortHeader.uui == kUuiLimited) {
      forward_.limitX = UvlcVectorLimit(h.width, false);
      forward_.limitY = UvlcVectorLimit(h.height, true);
    }
  } else {
    forward_.fcode = std::clamp(h.vop.vop_fcode_forward, 1, 7);
    forward_.scale = 1 << (forward_.fcode - 1);
    forward_.range = 16 << forward_.fcode;
    backward_.fcode = std::clamp(h.vop.vop_fcode_backward, 1, 7);
    backward_.scale = 1 << (backward_.fcode - 1);
    backward_.range = 16 << backward_.fcode;
  }
  bounds_ = {-kReferenceReach, -kReferenceReach, 16 * mbWidth_ + kReferenceReach, 16 * mbHeight_ + kReferenceReach};
  packetNumber_ = packetFirstMb_ = 0;
  vopError_ = false;
  dataPartitioned_ = !shortHeader_ && h.layer.data_partitioned;
  // B-VOPs of a partitioned layer are not partitioned and use the ordinary VLCs.
  reversibleVlc_ = dataPartitioned_ && h.layer.reversible_vlc && codingType_ != kB;
  overlapped_ = codingType_ == kP && !h.layer.obmc_disable;
  gmcVop_ = codingType_ == kS && h.layer.spriteMode == SpriteMode::Gmc;
  partitionDc_ = nullptr;
  shapeVop_ = false;
  windowRecords_ = false;
  predictionStatus_.fill(kShapeOpaque);
  // A store a shape layer used keeps that VOP's window.
  if (h.layer.video_object_layer_shape == 0) ResetWindow(target);
  if (target.macroblockInfo.size() != count) target.macroblockInfo.assign(count, MacroblockInfo{});
  target.picture.info.macroblocks = target.macroblockInfo.data();
}

void VopDecoder::KeepStorePlanes() {
  currentPlanes_ = StorePlanes::Of(current_);
  referencePlanes_ = StorePlanes::Of(reference_);
  futurePlanes_ = StorePlanes::Of(future_);
}

void VopDecoder::NoteReferenceTimes() {
  const HeaderParser& h = *h_;
  if (h.shortVideoHeader) return;
  const int64_t t = int64_t{h.vop.seconds} * h.layer.vop_time_increment_resolution + h.vop.vop_time_increment;
  if (h.vop.vop_coding_type == kB) {
    currentTime_ = t;
    return;
  }
  // Every reference header moves the times on, a not-coded one included.
  pastTime_ = futureTime_;
  futureTime_ = t;
  futureGmc_ = h.vop.vop_coding_type == kS && h.layer.spriteMode == SpriteMode::Gmc;
}

bool VopDecoder::DecodePicture(const HeaderParser& headers, CoreBitReader& unit, FrameStore& target) {
  h_ = &headers;
  NoteReferenceTimes();
  if (!headers.tables || !Supported()) return false;
  auto usable = [&](const FrameStore* s) {
    return s && s != &target && s->mbWidth == target.mbWidth && s->mbHeight == target.mbHeight;
  };
  const bool isB = headers.vop.vop_coding_type == kB;
  const FrameStore* reference = stores_.Slot(StoreRole::PreviousReference);
  const FrameStore* future = isB ? stores_.Slot(StoreRole::CurrentReference) : nullptr;
  if (!usable(reference) || (isB && !usable(future))) return false;
  tables_ = headers.tables;
  reader_ = &unit;
  current_ = &target;
  reference_ = reference;
  future_ = future;
  BeginPicture(target);
  KeepStorePlanes();
  unchanged_.EnsureGrid(mbWidth_, mbHeight_);
  if (isB) unchanged_.BeginBidirectional(target, *reference);
  else unchanged_.BeginReference(target, *reference);
  // The loops of rectangular layers without partitions tell their copies.
  const bool rectangular = headers.layer.video_object_layer_shape == 0;
  bool tracked = false;
  if (!headers.vop.vop_coded) {
    CopyNotCodedPicture();
    if (rectangular)
      for (size_t mb = 0; mb < modes_.size(); ++mb) unchanged_.Copied(mb);
    tracked = rectangular;
  } else if (shortHeader_) {
    DecodeShortHeaderPicture();
    tracked = true;
  } else if (headers.layer.binaryOnly) {
    DecodeShapeOnlyVop();
  } else if (!rectangular) {
    DecodeShapeTextureVop(isB);
  } else if (isB) {
    DecodeBVop();
    tracked = true;
  } else if (dataPartitioned_ && codingType_ == kI) {
    DecodeIVopPartitioned();
  } else if (dataPartitioned_) {
    DecodePVopPartitioned();
  } else {
    DecodeMpeg4Vop();
    tracked = true;
  }
  unchanged_.End(target, tracked && !vopError_);
  return !vopError_;
}

// The loops of layers with binary shape and texture; B-VOPs are never
// partitioned.
void VopDecoder::DecodeShapeTextureVop(bool isB) {
  if (isB) DecodeBVopWithShape();
  else if (dataPartitioned_ && codingType_ == kI) DecodeIVopWithShapePartitioned();
  else if (dataPartitioned_) DecodePVopWithShapePartitioned();
  else if (codingType_ == kI) DecodeIntraVopWithShape();
  else DecodePVopWithShape();
}

void VopDecoder::CopyNotCodedPicture() {
  // In layers with shape the copy takes the reference's window, which must
  // be in place before the texture is copied through it.
  const bool shape = h_->layer.video_object_layer_shape != 0;
  if (shape) CopyNotCodedShape();
  if (vopError_) return;
  const bool alpha = shape && current_->planes[kPlaneAlpha].HasSamples();
  for (int plane = kPlaneY; plane <= (alpha ? kPlaneAlpha : kPlaneV); ++plane) {
    const bool chroma = plane == kPlaneU || plane == kPlaneV;
    const PictureRect& window = chroma ? current_->chromaWindow : current_->window;
    const size_t width = static_cast<size_t>(window.Width());
    uint8_t* to = current_->Origin(plane);
    const bool hasSource = reference_->planes[plane].HasSamples();
    // A reference that never held alpha reads as transparent.
    for (int r = 0; r < window.Height(); ++r) {
      if (hasSource)
        std::memcpy(to + r * current_->Stride(plane), reference_->Origin(plane) + r * reference_->Stride(plane), width);
      else
        std::memset(to + r * current_->Stride(plane), 0, width);
    }
  }
  std::fill(current_->macroblockInfo.begin(), current_->macroblockInfo.end(), MacroblockInfo{});
}

void VopDecoder::ReadVideoPacketHeader(int& macroblockNumber) {
  CoreBitReader& r = *reader_;
  const LayerState& l = h_->layer;
  int stuffing = 0;
  r.PeekStuffingBits(stuffing);
  r.SkipBits(stuffing + ResyncMarkerLength(codingType_, h_->vop.vop_fcode_forward, h_->vop.vop_fcode_backward,
                                          l.binaryOnly));
  macroblockNumber = static_cast<int>(r.ReadBits(CeilLog2(mbWidth_ * mbHeight_)));
  if (!l.binaryOnly) {
    const int32_t quant = static_cast<int32_t>(r.ReadBits(l.quant_precision));
    if (quant <= 0) Fail();
    quant_ = quant;
  }
  if (r.ReadBit()) {
    // header_extension_code: a copy of the VOP header's timing and codes,
    // with the shape codes in layers with shape and the trajectory in
    // S-VOPs; the VOP header already gave them, so they are read past.
    int ones = 0;
    while (r.ReadBit() && ++ones < 64 && !r.Overrun()) {
    }
    r.SkipBits(1 + l.timeIncrementBits + 1 + 2);  // markers, vop_time_increment, vop_coding_type
    if (l.video_object_layer_shape != 0) {
      r.SkipBits(1);                         // change_conv_ratio_disable
      if (codingType_ != kI) r.SkipBits(1);  // vop_shape_coding_type
    }
    // Binary-only layers carry no texture codes.
    if (l.binaryOnly) {
      if (r.Overrun()) Fail();
      return;
    }
    r.SkipBits(3);  // intra_dc_vlc_thr
    if (gmcVop_) {
      std::array<WarpingPoint, 3> copy{};
      int32_t error = 0;
      ReadWarpingPoints(r, tables_->dmvLength, h_->vop.gmc.points, copy.data(), error);
      if (error) Fail();
    }
    if (codingType_ != kI) r.SkipBits(3);  // vop_fcode_forward
    if (codingType_ == kB) r.SkipBits(3);  // vop_fcode_backward
  }
  if (r.Overrun()) Fail();
}

// Reads a video packet header met before macroblock `mb` and starts the
// packet. A packet never goes back nor past the last macroblock; only an
// I-VOP may leave macroblocks out (`mayLeaveOut`), so elsewhere a number
// other than `mb` is damage too. `next` is where decoding continues.
bool VopDecoder::StartVideoPacket(int mb, bool mayLeaveOut, int& next) {
  int number = 0;
  ReadVideoPacketHeader(number);
  if (vopError_) return false;
  if (number < mb || number >= mbWidth_ * mbHeight_ || (!mayLeaveOut && number != mb)) {
    Fail();
    return false;
  }
  ++packetNumber_;
  packetFirstMb_ = next = number;
  return true;
}

void VopDecoder::DecodeMpeg4Vop() {
  const int total = mbWidth_ * mbHeight_;
  const int markerLength =
      ResyncMarkerLength(codingType_, h_->vop.vop_fcode_forward, h_->vop.vop_fcode_backward, h_->layer.binaryOnly);
  for (int mb = 0; mb < total && !vopError_;) {
    if (mb > 0 && IsResyncMarkerNext(*reader_, markerLength) && !StartVideoPacket(mb, codingType_ == kI, mb)) return;
    DecodeMacroblock(mb % mbWidth_, mb / mbWidth_);
    ++mb;
  }
}

bool VopDecoder::ReadGobHeader(int& gobNumber, int previous) {
  CoreBitReader& r = *reader_;
  if (!FindGobStartCode(r)) return false;
  r.SkipBits(17);
  const int gn = static_cast<int>(r.ReadBits(5));
  const int gobs = h_->shortHeader.gobCount;
  // GOB numbers only rise within a picture; anything else is damage.
  if (gn <= previous || gn >= gobs) {
    Fail();
    return true;
  }
  if (h_->shortHeader.cpm) r.SkipBits(2);  // GSBI
  r.SkipBits(2);                            // GFID
  quant_ = static_cast<int32_t>(r.ReadBits(5));
  if (quant_ <= 0) Fail();
  gobNumber = gn;
  return true;
}

void VopDecoder::DecodeShortHeaderPicture() {
  if (h_->shortHeader.sliceStructured) {
    DecodeSlicedPicture();
    return;
  }
  const int gobs = std::max(h_->shortHeader.gobCount, 1);
  const int rows = mbHeight_;
  for (int k = 0; k < gobs && !vopError_;) {
    const int firstRow = rows * k / gobs, endRow = rows * (k + 1) / gobs;
    for (int row = firstRow; row < endRow && !vopError_; ++row)
      for (int col = 0; col < mbWidth_ && !vopError_; ++col) DecodeMacroblock(col, row);
    if (vopError_ || k + 1 >= gobs) return;
    int next = k + 1;
    if (ReadGobHeader(next, k)) {
      if (vopError_) return;
      // A GOB header starts a new area for the predictions.
      ++packetNumber_;
      packetFirstMb_ = rows * next / gobs * mbWidth_;
    }
    k = next;
  }
}

// Clears the macroblock's counts and vectors and files it in the current packet.
void VopDecoder::StartMacroblock(size_t index) {
  MacroblockMode& mode = modes_[index];
  mode.packetNumber = packetNumber_;
  mode.picture = pictureSerial_;
  // Assigned whole, which compiles to a few wide stores where fill loops.
  vectors_[index] = MbVectorSet{};
  const size_t at = RecordIndex(index);
  if (at == kNoRecord) return;
  MacroblockInfo& info = current_->macroblockInfo[at];
  info.bits = 0;
  info.vector_bits = 0;
  if (codingType_ == kI) info.ac_pred_flag = 0;
  info.packet_number = packetNumber_;
}

void VopDecoder::RecordMacroblock(size_t index, bool skipped, int64_t bits, int64_t textureBits, int64_t vectorBits) {
  const size_t at = RecordIndex(index);
  if (at == kNoRecord) return;
  const MacroblockMode& mode = modes_[index];
  MacroblockInfo& info = current_->macroblockInfo[at];
  info.quantiser = mode.quantiser;
  info.cbp = mode.Cbp();
  info.ac_pred_flag = static_cast<uint8_t>(mode.acPred);
  info.type = MacroblockTypeCode(codingType_, mode.codingMode, mode.fourMv, skipped);
  FillMacroblockVectors(info, info.type, mode.fourMv, vectors_[index]);
  info.bits = static_cast<int32_t>(bits);
  info.texture_bits = static_cast<int32_t>(textureBits);
  info.vector_bits = static_cast<int32_t>(vectorBits);
  current_->sideRecords[at].quantiser = mode.quantiser;
  current_->quantisers[at] = static_cast<uint8_t>(mode.quantiser);
}

// The picture is shown whole, and the post-processing and the records'
// readers walk the picture's macroblocks: a shape VOP's macroblock is filed
// under the picture macroblock that holds its centre (the one it covers
// most), so a window off the macroblock grid still fills one record each.
size_t VopDecoder::RecordIndex(size_t index) const {
  if (!windowRecords_) return index;
  auto floorDiv16 = [](int64_t v) { return v >= 0 ? v / 16 : -((15 - v) / 16); };
  const int64_t col = static_cast<int64_t>(index) % mbWidth_, row = static_cast<int64_t>(index) / mbWidth_;
  const int64_t x = floorDiv16(int64_t{current_->window.left} + 16 * col + 8);
  const int64_t y = floorDiv16(int64_t{current_->window.top} + 16 * row + 8);
  if (x < 0 || y < 0 || x >= current_->mbWidth || y >= current_->mbHeight) return kNoRecord;
  return static_cast<size_t>(y * current_->mbWidth + x);
}

// Picture macroblocks outside a shape VOP's window hold nothing of it: no
// record, and the smallest quantiser, so post-processing leaves them be.
void VopDecoder::ClearPictureRecords() {
  std::fill(current_->macroblockInfo.begin(), current_->macroblockInfo.end(), MacroblockInfo{});
  std::fill(current_->quantisers.begin(), current_->quantisers.end(), uint8_t{1});
  for (MacroblockSideRecord& r : current_->sideRecords) r.quantiser = 1;
}

void VopDecoder::DecodeMacroblock(int col, int row) {
  const size_t index = static_cast<size_t>(row * mbWidth_ + col);
  MacroblockMode& mode = modes_[index];
  MbVectorSet& vectors = vectors_[index];
  StartMacroblock(index);
  const int64_t start = reader_->BitsLeft();
  int64_t vectorBits = 0, textureStart = start;

  bool skipped = false;
  if (codingType_ == kI) {
    DecodeIntraMbHeader(mode);
    if (vopError_) return;
    textureStart = reader_->BitsLeft();
    DecodeIntraMbTexture(mode, col, row);
  } else if (!DecodeInterMbHeader(mode)) {
    skipped = true;
    textureStart = reader_->BitsLeft();
    if (mode.gmc) {
      PredictGmcMacroblock(vectors, col, row);
    } else if (overlapped_) {
      KeepOverlappedResidual(col, false);
    } else {
      // The store may hold these samples already (unchanged_macroblocks.h).
      if (!unchanged_.TargetHolds(index)) CopySkippedMb(col, row);
      unchanged_.Copied(index);
    }
  } else if (vopError_) {
    return;
  } else if (mode.Intra()) {
    textureStart = reader_->BitsLeft();
    DecodeIntraMbTexture(mode, col, row);
  } else {
    const int64_t vectorStart = reader_->BitsLeft();
    if (mode.gmc) PredictGmcMacroblock(vectors, col, row);
    else DecodeInterMvs(mode, vectors, col, row);
    if (vopError_) return;
    textureStart = reader_->BitsLeft();
    vectorBits = vectorStart - textureStart;
    if (!mode.gmc && !overlapped_) {
      // The coded blocks' residuals are added straight into the plain
      // prediction on its way into the picture.
      const bool residual = mode.cbpy != 0 || mode.cbpc != 0;
      if (residual && !DecodeInterMbBlocks(mode)) return;
      PredictPlainInterMb(mode, vectors, col, row, residual);
    } else {
      DecodeInterMbTexture(mode);
      if (vopError_) return;
      if (mode.gmc) AddResidualInPicture(col, row);
      else KeepOverlappedResidual(col, true);
    }
  }
  if (reader_->Overrun()) Fail();
  if (vopError_) return;

  const int64_t end = reader_->BitsLeft();
  RecordMacroblock(index, skipped, start - end, textureStart - end, vectorBits);
  if (overlapped_ && col == mbWidth_ - 1) PredictOverlappedRow(row);
}

}  // namespace mpeg4dec
