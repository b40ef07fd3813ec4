#include "mpeg4dec/engine/tests/shape_texture_writer.h"

#include <algorithm>
#include <cstdlib>

#include "mpeg4dec/engine/standard_tables.h"
#include "mpeg4dec/engine/tests/engine_test_support.h"
#include "mpeg4dec/engine/tests/shape_padding_model.h"

namespace mpeg4dec_test {

using test_support::BitWriter;
using namespace mpeg4dec;

namespace {

constexpr int kMissingDc = 1024;
constexpr int kScaler = 8;  // luma and chroma DC scaler of quantiser 4
constexpr uint8_t kGrey = 128;

// Neighbour candidates of block k (0 the whole macroblock, as block 1):
// macroblock offset and block of that macroblock.
constexpr int kCandidates[4][3][3] = {
    {{-1, 0, 2}, {0, -1, 3}, {1, -1, 3}},
    {{0, 0, 1}, {0, -1, 4}, {1, -1, 3}},
    {{-1, 0, 4}, {0, 0, 1}, {0, 0, 2}},
    {{0, 0, 3}, {0, 0, 1}, {0, 0, 2}},
};

int Median(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// The chroma vector of a luma vector, or of a sum over k blocks.
int ChromaOfSum(int s, int k) {
  static const int kTables[4][16] = {{0, 1, 1, 1},
                                     {0, 0, 1, 1, 1, 1, 1, 2},
                                     {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2},
                                     {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}};
  const int n = 4 * k, a = std::abs(s);
  const int c = (a / n) * 2 + kTables[k - 1][a % n];
  return s < 0 ? -c : c;
}

// Half-sample interpolation (rounding type 0) of a size x size block whose
// top-left lies at (x, y) in half samples, reading a plane whose edges
// repeat without end.
void PredictBlock(const std::vector<uint8_t>& plane, int width, int height, int x, int y, int size,
                  std::vector<uint8_t>& out, int outWidth, int ox, int oy) {
  auto at = [&](int sx, int sy) {
    return static_cast<int>(plane[std::clamp(sy, 0, height - 1) * width + std::clamp(sx, 0, width - 1)]);
  };
  const int fx = x >> 1, fy = y >> 1, hx = x & 1, hy = y & 1;
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      const int a = at(fx + c, fy + r), b = at(fx + c + hx, fy + r), d = at(fx + c, fy + r + hy),
                e = at(fx + c + hx, fy + r + hy);
      int v = a;
      if (hx && hy) v = (a + b + d + e + 2) >> 2;
      else if (hx) v = (a + b + 1) >> 1;
      else if (hy) v = (a + d + 1) >> 1;
      out[(oy + r) * outWidth + ox + c] = static_cast<uint8_t>(v);
    }
}

// The same for a width x height block into `out` (stride width).
void PredictBlockRect(const std::vector<uint8_t>& plane, int planeWidth, int planeHeight, int x, int y, int width,
                      int height, std::vector<uint8_t>& out) {
  auto at = [&](int sx, int sy) {
    return static_cast<int>(plane[std::clamp(sy, 0, planeHeight - 1) * planeWidth + std::clamp(sx, 0, planeWidth - 1)]);
  };
  const int fx = x >> 1, fy = y >> 1, hx = x & 1, hy = y & 1;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const int a = at(fx + c, fy + r), b = at(fx + c + hx, fy + r), d = at(fx + c, fy + r + hy),
                e = at(fx + c + hx, fy + r + hy);
      out[r * width + c] = static_cast<uint8_t>((a + b * hx + d * hy + e * hx * hy + ((1 + hx) * (1 + hy)) / 2) /
                                                ((1 + hx) * (1 + hy)));
    }
}

}  // namespace

ShapeTextureModel::ShapeTextureModel(int mbCols, int mbRows, bool greyScale)
    : cols_(mbCols), rows_(mbRows), grey_(greyScale), shape_(mbCols, mbRows), nextWindow_{0, 0, mbCols, mbRows} {
  TakeWindow(nextWindow_);
}

// Every sample of a VOP is written or padded, so a new window's planes
// start from any value.
void ShapeTextureModel::TakeWindow(const ModelWindow& window) {
  cols_ = window.cols;
  rows_ = window.rows;
  mbs_.assign(static_cast<size_t>(cols_ * rows_), Mb{});
  current_ = TexturePlanes{};
  current_.left = window.left;
  current_.top = window.top;
  current_.width = cols_ * 16;
  current_.height = rows_ * 16;
  current_.y.assign(static_cast<size_t>(current_.width * current_.height), kGrey);
  current_.u.assign(current_.y.size() / 4, kGrey);
  current_.v = current_.u;
  // A store's alpha starts transparent.
  if (grey_) current_.a.assign(current_.y.size(), 0);
}

int ShapeTextureModel::MacroblockNumberBits() const {
  int bits = 0;
  while ((1 << bits) < cols_ * rows_) ++bits;
  return bits;
}

void ShapeTextureModel::TakeStatus(int col, int row, Mb& mb) const {
  const std::vector<uint8_t>& plane = shape_.Plane();
  auto status = [&](int x0, int y0, int size) {
    int opaque = 0;
    for (int y = y0; y < y0 + size; ++y)
      for (int x = x0; x < x0 + size; ++x) opaque += plane[static_cast<size_t>(y * current_.width + x)] != 0;
    return opaque == 0 ? 0 : opaque == size * size ? 2 : 1;
  };
  mb.status = status(16 * col, 16 * row, 16);
  for (int b = 0; b < 4; ++b) mb.blockStatus[b] = status(16 * col + 8 * (b & 1), 16 * row + 8 * (b >> 1), 8);
  mb.textureStatus = mb.blockStatus;
  mb.fieldDct = false;
}

// dct_type of an intra macroblock; field DCT codes the texture of each
// field's rows, whose blocks hold part of the object apart from the frame's.
void ShapeTextureModel::WriteDctType(BitWriter& out, int col, int row, bool fieldDct, Mb& mb) const {
  if (!interlaced_) return;
  out.Bit(fieldDct);
  if (!fieldDct) return;
  mb.fieldDct = true;
  const std::vector<uint8_t>& plane = shape_.Plane();
  for (int b = 0; b < 4; ++b) {
    int opaque = 0;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        opaque += plane[static_cast<size_t>((16 * row + (b >> 1) + 2 * r) * current_.width + 16 * col + 8 * (b & 1) + c)] != 0;
    mb.textureStatus[b] = opaque == 0 ? 0 : opaque == 64 ? 2 : 1;
  }
}

bool ShapeTextureModel::VectorValid(int col, int row, int block, bool blockWise) const {
  if (col < 0 || col >= cols_ || row < 0 || row * cols_ + col < packetStart_) return false;
  const Mb& n = mbs_[static_cast<size_t>(row * cols_ + col)];
  if (n.status == 0) return false;
  return !blockWise || n.blockStatus[block - 1] != 0;
}

ShapeVector ShapeTextureModel::PredictVector(int col, int row, int block, const Mb& current) const {
  const int k = block == 0 ? 0 : block - 1;
  ShapeVector v[3];
  bool valid[3];
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    const int* c = kCandidates[k][i];
    if (c[0] == 0 && c[1] == 0) {
      valid[i] = !current.noVector[c[2]];
      if (valid[i]) v[i] = current.vectors[c[2]];
    } else {
      valid[i] = VectorValid(col + c[0], row + c[1], c[2], block != 0);
      if (valid[i]) v[i] = mbs_[static_cast<size_t>((row + c[1]) * cols_ + col + c[0])].vectors[c[2]];
    }
    count += valid[i];
  }
  if (count == 1)
    for (int i = 0; i < 3; ++i)
      if (valid[i]) return v[i];
  return ShapeVector{Median(v[0].x, v[1].x, v[2].x), Median(v[0].y, v[1].y, v[2].y)};
}

const ShapeVector* ShapeTextureModel::ShapeFallback(int col, int row, ShapeVector& out) const {
  static constexpr int kAt[3][3] = {{-1, 0, 2}, {0, -1, 3}, {1, -1, 3}};
  for (const auto& at : kAt) {
    const int c = col + at[0], r = row + at[1];
    if (!VectorValid(c, r, at[2], true) || mbs_[static_cast<size_t>(r * cols_ + c)].intra) continue;
    out = mbs_[static_cast<size_t>(r * cols_ + c)].vectors[at[2]];
    return &out;
  }
  return nullptr;
}

// The dequantised DC of a neighbouring block that intra prediction may use,
// or the missing value.
int ShapeTextureModel::IntraDcNeighbour(int col, int row, int block, int dcol, int drow) const {
  int ncol = col + dcol, nrow = row + drow, nblock = block;
  if (block < 4) {
    const int bx = 2 * col + (block & 1) + dcol, by = 2 * row + (block >> 1) + drow;
    if (bx < 0 || by < 0) return kMissingDc;
    ncol = bx >> 1;
    nrow = by >> 1;
    nblock = (bx & 1) + 2 * (by & 1);
  }
  if (ncol < 0 || nrow < 0) return kMissingDc;
  const Mb& n = mbs_[static_cast<size_t>(nrow * cols_ + ncol)];
  if (!n.intra || n.status == 0 || n.packet != packet_ || (nblock < 4 && n.textureStatus[nblock] == 0)) return kMissingDc;
  return n.dc[nblock];
}

void ShapeTextureModel::WriteIntraBlocks(BitWriter& out, int col, int row, const ShapeTextureMbPlan& plan, Mb& mb) {
  mb.intra = true;
  for (int b = 0; b < 6; ++b) {
    if (b < 4 && mb.textureStatus[b] == 0) continue;
    const int left = IntraDcNeighbour(col, row, b, -1, 0), aboveLeft = IntraDcNeighbour(col, row, b, -1, -1),
              above = IntraDcNeighbour(col, row, b, 0, -1);
    const int prediction = std::abs(left - aboveLeft) < std::abs(aboveLeft - above) ? above : left;
    WriteDcDifference(out, b < 4, plan.values[b] - prediction / kScaler);
    mb.dc[b] = plan.values[b] * kScaler;
    // A DC-only block decodes to its DC over all 64 samples.
    const uint8_t value = static_cast<uint8_t>(plan.values[b]);
    if (b < 4) {
      // Field blocks hold every other row.
      for (int r = 0; r < 8; ++r) {
        const int y = 16 * row + (mb.fieldDct ? (b >> 1) + 2 * r : 8 * (b >> 1) + r);
        for (int c = 0; c < 8; ++c) current_.y[y * current_.width + 16 * col + 8 * (b & 1) + c] = value;
      }
    } else {
      std::vector<uint8_t>& plane = b == 4 ? current_.u : current_.v;
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) plane[(8 * row + r) * (current_.width / 2) + 8 * col + c] = value;
    }
  }
}

void ShapeTextureModel::WriteVectors(BitWriter& out, int col, int row, const ShapeTextureMbPlan& plan, Mb& mb) {
  auto write = [&](const ShapeVector& v, const ShapeVector& p) {
    WriteCode(out, VlcMvdCodes, v.x - p.x + 32);
    WriteCode(out, VlcMvdCodes, v.y - p.y + 32);
  };
  if (plan.kind == TextureKind::OneVector && interlaced_ && plan.fieldPrediction) {
    // Both fields against the macroblock's prediction, its vertical part
    // at field scale; the neighbours see the fields' mean at frame scale,
    // an odd half sample wherever the sum has a fraction.
    const ShapeVector p = PredictVector(col, row, 0, mb);
    const ShapeVector fieldP{p.x, p.y / 2};
    for (const ShapeVector& v : plan.fieldVectors) write(v, fieldP);
    auto mean = [](int sum) { return (sum & 3 ? sum | 2 : sum) >> 1; };
    const ShapeVector& t = plan.fieldVectors[0];
    const ShapeVector& b = plan.fieldVectors[1];
    mb.vectors.fill(ShapeVector{mean(t.x + b.x), mean(2 * t.y + 2 * b.y)});
    return;
  }
  if (plan.kind == TextureKind::OneVector) {
    write(plan.vectors[0], PredictVector(col, row, 0, mb));
    mb.vectors.fill(plan.vectors[0]);
    return;
  }
  mb.fourMv = true;
  for (int b = 1; b <= 4; ++b) {
    if (mb.blockStatus[b - 1] == 0) {
      mb.noVector[b] = true;
      continue;
    }
    write(plan.vectors[b - 1], PredictVector(col, row, b, mb));
    mb.vectors[b] = plan.vectors[b - 1];
  }
  int first = 1;
  while (first < 4 && mb.noVector[first]) ++first;
  mb.vectors[0] = mb.vectors[first];
  // Transparent blocks keep a neighbouring block's vector: 1 from 2, 3, 4;
  // 2 from 1, 4, 3; 3 from 4, 1, 2; 4 from 3, 2, 1, each seeing the
  // blocks filled before it.
  static constexpr int kDonors[5][3] = {{}, {2, 3, 4}, {1, 4, 3}, {4, 1, 2}, {3, 2, 1}};
  for (int b = 1; b <= 4; ++b) {
    if (!mb.noVector[b]) continue;
    for (int donor : kDonors[b]) {
      if (mb.noVector[donor]) continue;
      mb.vectors[b] = mb.vectors[donor];
      mb.noVector[b] = false;
      break;
    }
  }
}

namespace {

// A field of a plane, `margin` rows beyond each edge included: every other
// row from `parity` on, the plane's first and last rows repeated beyond it
// (the reference's edges repeat frame-wise, whichever field reads them).
std::vector<uint8_t> FieldRows(const std::vector<uint8_t>& plane, int width, int height, int parity, int margin) {
  std::vector<uint8_t> out;
  for (int r = -margin; r < height / 2 + margin; ++r) {
    const int y = std::clamp(2 * r + parity, 0, height - 1);
    out.insert(out.end(), plane.begin() + y * width, plane.begin() + (y + 1) * width);
  }
  return out;
}

}  // namespace

// Each field of the macroblock from the reference field its selector
// names, the reference's edges repeated within that field; chroma takes
// the luma field vector halved to an odd half sample wherever it has a
// fraction.
constexpr int kFieldMargin = 32;

void ShapeTextureModel::PredictFields(const TexturePlanes& ref, int col, int row, const std::array<int, 2>& refs,
                                      const std::array<ShapeVector, 2>& vectors, TexturePlanes& into) const {
  const int w = ref.width, h = ref.height;
  // Each VOP's fields start at its window's first row: the current field
  // f lies dy[f] rows of the reference's field below its first.
  auto floorHalf = [](int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
  const int dx = into.left - ref.left;
  int dy[2];
  for (int f = 0; f < 2; ++f) dy[f] = floorHalf(into.top + f) - floorHalf(ref.top + refs[static_cast<size_t>(f)]);
  auto chroma = [](int v) { return v & 3 ? (v >> 1) | 1 : v >> 1; };
  for (int f = 0; f < 2; ++f) {
    const int s = refs[static_cast<size_t>(f)];
    const ShapeVector& v = vectors[static_cast<size_t>(f)];
    std::vector<uint8_t> block(16 * 8);
    PredictBlockRect(FieldRows(ref.y, w, h, s, kFieldMargin), w, h / 2 + 2 * kFieldMargin, 2 * (dx + 16 * col) + v.x,
                     2 * (dy[f] + kFieldMargin + 8 * row) + v.y, 16, 8, block);
    for (int r = 0; r < 8; ++r)
      std::copy_n(block.begin() + 16 * r, 16, into.y.begin() + (16 * row + f + 2 * r) * into.width + 16 * col);
    for (int p = 0; p < 2; ++p) {
      const std::vector<uint8_t>& plane = p == 0 ? ref.u : ref.v;
      std::vector<uint8_t>& to = p == 0 ? into.u : into.v;
      std::vector<uint8_t> part(8 * 4);
      PredictBlockRect(FieldRows(plane, w / 2, h / 2, s, kFieldMargin), w / 2, h / 4 + 2 * kFieldMargin,
                       2 * (dx / 2 + 8 * col) + chroma(v.x), 8 * row + dy[f] + 2 * kFieldMargin + chroma(v.y),
                       8, 4, part);
      for (int r = 0; r < 4; ++r)
        std::copy_n(part.begin() + 8 * r, 8, to.begin() + (8 * row + f + 2 * r) * (into.width / 2) + 8 * col);
    }
  }
}

void ShapeTextureModel::Predict(int col, int row, const Mb& mb) {
  PredictFrom(reference_, col, row, mb.vectors, mb.fourMv, mb, current_);
}

// The macroblock's prediction from `ref` with one vector ([0]) or four
// (1-4), written into `into`. Vectors point from where the macroblock lies
// in the picture; the reference's window may lie elsewhere, its edges
// repeated around it.
void ShapeTextureModel::PredictFrom(const TexturePlanes& ref, int col, int row, const std::array<ShapeVector, 5>& vectors,
                                    bool four, const Mb& mb, TexturePlanes& into) const {
  const int dx = into.left - ref.left, dy = into.top - ref.top;
  int sx = 0, sy = 0, k = 0;
  for (int b = 0; b < 4; ++b) {
    // Transparent blocks are padded over afterwards.
    const ShapeVector& v = vectors[four ? b + 1 : 0];
    const int x = 2 * (dx + 16 * col + 8 * (b & 1)) + v.x, y = 2 * (dy + 16 * row + 8 * (b >> 1)) + v.y;
    PredictBlock(ref.y, ref.width, ref.height, x, y, 8, into.y, into.width, 16 * col + 8 * (b & 1),
                 16 * row + 8 * (b >> 1));
    // Alpha follows the luma vectors.
    if (!ref.a.empty())
      PredictBlock(ref.a, ref.width, ref.height, x, y, 8, into.a, into.width, 16 * col + 8 * (b & 1),
                   16 * row + 8 * (b >> 1));
    if (mb.blockStatus[b] == 0) continue;
    sx += v.x;
    sy += v.y;
    ++k;
  }
  // Four vectors: chroma follows the blocks that hold part of the object.
  const int cx = four ? ChromaOfSum(sx, k) : ChromaOfSum(vectors[0].x, 1);
  const int cy = four ? ChromaOfSum(sy, k) : ChromaOfSum(vectors[0].y, 1);
  for (int p = 0; p < 2; ++p)
    PredictBlock(p == 0 ? ref.u : ref.v, ref.width / 2, ref.height / 2, 2 * (dx / 2 + 8 * col) + cx,
                 2 * (dy / 2 + 8 * row) + cy, 8,
                 p == 0 ? into.u : into.v, into.width / 2, 8 * col, 8 * row);
}

// A B-VOP: shape predicted from the future reference (the last VOP
// written), texture from the past and future references, nothing padded
// and nothing kept for later VOPs.
void ShapeTextureModel::WriteBVop(BitWriter& out, const ShapeTextureVopPlan& plan) {
  const ShapeModel savedShape = shape_;
  const std::vector<Mb> future = mbs_;
  shape_.BeginVop();
  bPicture_ = current_;
  packetStart_ = packet_ = 0;
  std::fill(mbs_.begin(), mbs_.end(), Mb{});
  // Per direction the last top (or frame) and bottom field vector; a
  // frame vector predicts both fields, field vectors keep frame scale.
  std::array<ShapeVector, 2> forwardPredictor{}, backwardPredictor{};
  auto vector = [&](const ShapeVector& v, std::array<ShapeVector, 2>& predictor) {
    WriteCode(out, VlcMvdCodes, v.x - predictor[0].x + 32);
    WriteCode(out, VlcMvdCodes, v.y - predictor[0].y + 32);
    predictor.fill(v);
  };
  auto fieldVectors = [&](const std::array<ShapeVector, 2>& v, std::array<ShapeVector, 2>& predictor) {
    for (int f = 0; f < 2; ++f) {
      ShapeVector& p = predictor[static_cast<size_t>(f)];
      const ShapeVector& field = v[static_cast<size_t>(f)];
      WriteCode(out, VlcMvdCodes, field.x - p.x + 32);
      WriteCode(out, VlcMvdCodes, field.y - p.y / 2 + 32);
      p = ShapeVector{field.x, 2 * field.y};
    }
  };
  for (int i = 0; i < cols_ * rows_; ++i) {
    const int col = i % cols_, row = i / cols_;
    if (col == 0) forwardPredictor = backwardPredictor = {};
    if (std::find(plan.packetStarts.begin(), plan.packetStarts.end(), i) != plan.packetStarts.end()) {
      out.Bit(false).AlignOnes();
      lastPacketBit_ = static_cast<int64_t>(out.BitCount());
      out.Bits(1, 18).Bits(static_cast<uint64_t>(i), MacroblockNumberBits());  // f_codes 1: 18-bit marker
      out.Bits(kQuant, 5).Bit(false);
      shape_.StartPacket(i);
      packetStart_ = i;
      forwardPredictor = backwardPredictor = {};
    }
    const ShapeTextureMbPlan& p = plan.mbs[static_cast<size_t>(i)];
    Mb& mb = mbs_[static_cast<size_t>(i)];
    shape_.WriteBabP(out, col, row, p.bab, nullptr);
    TakeStatus(col, row, mb);
    const Mb& colocated = future[static_cast<size_t>(i)];
    std::array<ShapeVector, 5> none{};
    if (mb.status == 0 || colocated.skipped) {
      // Copied from the past reference without more bits.
      PredictFrom(reference_, col, row, none, false, mb, bPicture_);
      continue;
    }
    std::array<ShapeVector, 5> forward{}, backward{};
    bool four = false;
    int type = p.modb ? 0 : p.bType;
    if (p.modb) {
      out.Bit(true);
    } else {
      out.Bit(false).Bit(!p.withCbpb);  // mb_type follows, with or without cbpb
      WriteCode(out, VlcMbTypeBCodes, type);
      int n = 0;
      for (int s : mb.blockStatus) n += s != 0;
      if (p.withCbpb) out.Bits(0, n + 2);
    }
    // No dct_type without coded blocks; field_prediction unless direct.
    const bool fields = interlaced_ && type != 0 && p.fieldPrediction;
    if (interlaced_ && type != 0) out.Bit(fields);
    if (fields && type != 2) out.Bit(p.fieldRefs[0] != 0).Bit(p.fieldRefs[1] != 0);
    if (fields && type != 3) out.Bit(p.backwardFieldRefs[0] != 0).Bit(p.backwardFieldRefs[1] != 0);
    if (type == 0) {
      const ShapeVector delta = p.modb ? ShapeVector{} : p.delta;
      if (!p.modb) {
        WriteCode(out, VlcMvdCodes, delta.x + 32);
        WriteCode(out, VlcMvdCodes, delta.y + 32);
      }
      const bool still = colocated.intra || colocated.status == 0;
      four = colocated.fourMv && !still;
      for (int e = 0; e <= 4; ++e) {
        const ShapeVector c = still ? ShapeVector{} : colocated.vectors[e];
        forward[e] = ShapeVector{c.x * kTrb / kTrd + delta.x, c.y * kTrb / kTrd + delta.y};
        backward[e] = ShapeVector{delta.x != 0 ? forward[e].x - c.x : c.x * (kTrb - kTrd) / kTrd,
                                  delta.y != 0 ? forward[e].y - c.y : c.y * (kTrb - kTrd) / kTrd};
      }
    } else if (fields) {
      if (type != 2) fieldVectors(p.fieldVectors, forwardPredictor);
      if (type != 3) fieldVectors(p.backwardFieldVectors, backwardPredictor);
    } else {
      if (type != 2) vector(p.vectors[0], forwardPredictor);
      if (type != 3) vector(p.backward, backwardPredictor);
      forward.fill(p.vectors[0]);
      backward.fill(p.backward);
    }
    TexturePlanes fromPast = bPicture_, fromFuture = bPicture_;
    if (fields) {
      if (type != 2) PredictFields(reference_, col, row, p.fieldRefs, p.fieldVectors, fromPast);
      if (type != 3) PredictFields(current_, col, row, p.backwardFieldRefs, p.backwardFieldVectors, fromFuture);
    } else {
      if (type != 2) PredictFrom(reference_, col, row, forward, four, mb, fromPast);
      if (type != 3) PredictFrom(current_, col, row, backward, four, mb, fromFuture);
    }
    auto blend = [&](std::vector<uint8_t> TexturePlanes::*plane, int width, int size, int x0, int y0) {
      for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
          const size_t at = static_cast<size_t>((y0 + r) * width + x0 + c);
          const int f = (fromPast.*plane)[at], b = (fromFuture.*plane)[at];
          (bPicture_.*plane)[at] = static_cast<uint8_t>(type == 3 ? f : type == 2 ? b : (f + b + 1) >> 1);
        }
    };
    blend(&TexturePlanes::y, bPicture_.width, 16, 16 * col, 16 * row);
    blend(&TexturePlanes::u, bPicture_.width / 2, 8, 8 * col, 8 * row);
    blend(&TexturePlanes::v, bPicture_.width / 2, 8, 8 * col, 8 * row);
    if (grey_) {
      blend(&TexturePlanes::a, bPicture_.width, 16, 16 * col, 16 * row);
      WriteAlphaInter(out, col, row, p.alpha, mb, bPicture_);
    }
  }
  bShape_ = shape_.Plane();
  shape_ = savedShape;
  mbs_ = future;
}

void ShapeTextureModel::Pad() {
  const std::vector<uint8_t>& mask = shape_.Plane();
  auto pad = [&](ModelPlane& plane, int size) {
    if (interlaced_) ModelPadPlaneFields(plane, size, size, kGrey);
    else ModelPadPlane(plane, size, size, kGrey);
  };
  ModelPlane y{current_.width, current_.height, current_.y, mask};
  pad(y, 16);
  current_.y = y.samples;
  const std::vector<uint8_t> chromaMask = ModelChromaMask(mask, current_.width, current_.height, interlaced_);
  for (std::vector<uint8_t>* plane : {&current_.u, &current_.v}) {
    ModelPlane c{current_.width / 2, current_.height / 2, *plane, chromaMask};
    pad(c, 8);
    *plane = c.samples;
  }
  if (grey_) {
    ModelPlane a{current_.width, current_.height, current_.a, mask};
    pad(a, 16);
    current_.a = a.samples;
  }
}

std::vector<uint8_t> ShapeTextureModel::WriteVop(const ShapeTextureVopPlan& plan) {
  lastWasB_ = plan.bidirectional;
  if (plan.bidirectional) {
    BitWriter out;
    WriteBVop(out, plan);
    dataBits_ = static_cast<int64_t>(out.BitCount());
    out.Bit(false).AlignOnes();
    return out.Take();
  }
  // Data-partitioned VOPs collect each packet's first and second partition
  // apart and join them at the packet's end, with the marker between.
  // Their texture (here: alpha) follows the second partition, macroblock
  // by macroblock.
  BitWriter out, first, second, third;
  BitWriter& p1 = plan.partitioned ? first : out;
  BitWriter& p2 = plan.partitioned ? second : out;
  BitWriter& p3 = plan.partitioned ? third : out;
  auto flush = [&] {
    if (!plan.partitioned) return;
    AppendBits(out, first);
    if (plan.predicted) out.Bits(0x1F001, 17);  // motion marker
    else out.Bits(0x6B001, 19);                 // DC marker
    AppendBits(out, second);
    AppendBits(out, third);
    first = BitWriter{};
    second = BitWriter{};
    third = BitWriter{};
  };
  reference_ = current_;
  TakeWindow(nextWindow_);
  shape_.MoveTo(nextWindow_);
  shape_.BeginVop();
  packetStart_ = packet_ = 0;
  lastPacketBit_ = 0;
  for (int i = 0; i < cols_ * rows_; ++i) {
    const int col = i % cols_, row = i / cols_;
    if (std::find(plan.packetStarts.begin(), plan.packetStarts.end(), i) != plan.packetStarts.end()) {
      flush();
      out.Bit(false).AlignOnes();
      lastPacketBit_ = static_cast<int64_t>(out.BitCount());
      out.Bits(1, 17).Bits(static_cast<uint64_t>(i), MacroblockNumberBits());
      out.Bits(kQuant, 5).Bit(plan.headerExtension);  // quant_scale, header_extension_code
      if (plan.headerExtension) {
        // modulo_time_base, marker, vop_time_increment, marker, vop_coding_type
        out.Bit(false).Bit(true).Bits(static_cast<uint64_t>(i), kTimeIncrementBits).Bit(true);
        out.Bits(plan.predicted ? 1 : 0, 2);
        out.Bit(false);                      // change_conv_ratio_disable
        if (plan.predicted) out.Bit(true);   // vop_shape_coding_type
        out.Bits(0, 3);                      // intra_dc_vlc_thr
        if (plan.predicted) out.Bits(1, 3);  // vop_fcode_forward
      }
      shape_.StartPacket(i);
      packetStart_ = i;
      ++packet_;
    }
    const ShapeTextureMbPlan& p = plan.mbs[static_cast<size_t>(i)];
    Mb& mb = mbs_[static_cast<size_t>(i)];
    mb.packet = packet_;
    if (plan.shapeKept) {
      shape_.KeepBab(col, row);
    } else if (plan.predicted) {
      ShapeVector fallback;
      shape_.WriteBabP(p1, col, row, p.bab, ShapeFallback(col, row, fallback));
    } else {
      shape_.WriteBabI(p1, col, row, p.bab);
    }
    TakeStatus(col, row, mb);
    if (mb.status == 0) continue;
    int n = 0;
    for (int s : mb.blockStatus) n += s != 0;
    if (!plan.predicted) {
      WriteCode(p1, VlcMcbpcICodes, 0);  // intra, no chroma block coded
      // Partitioned I-VOPs keep the DC values in the first partition.
      if (plan.partitioned) WriteIntraBlocks(p1, col, row, p, mb);
      p2.Bit(false);                     // ac_pred_flag
      WriteCode(p2, CbpyCodes(n), 0);    // no block carries coefficients
      WriteDctType(p2, col, row, p.fieldDct, mb);
      if (!plan.partitioned) WriteIntraBlocks(p2, col, row, p, mb);
      if (grey_) WriteAlphaIntra(p3, col, row, p.alpha, mb);
      continue;
    }
    if (p.kind == TextureKind::Skipped) {
      mb.skipped = true;
      p1.Bit(true);
      Predict(col, row, mb);
      if (grey_) WriteAlphaInter(p3, col, row, p.alpha, mb, current_);
      continue;
    }
    p1.Bit(false);
    if (p.kind == TextureKind::Intra) {
      WriteCode(p1, VlcMcbpcPCodes, 12);
      p2.Bit(false);
      WriteCode(p2, CbpyCodes(n), 0);
      WriteDctType(p2, col, row, p.fieldDct, mb);
      WriteIntraBlocks(p2, col, row, p, mb);
      if (grey_) WriteAlphaIntra(p3, col, row, p.alpha, mb);
      continue;
    }
    WriteCode(p1, VlcMcbpcPCodes, p.kind == TextureKind::FourVectors ? 8 : 0);
    // Inter blocks code the inverse: none coded. Partitioned VOPs send the
    // vectors first, the others cbpy first.
    if (plan.partitioned) WriteVectors(p1, col, row, p, mb);
    WriteCode(p2, CbpyCodes(n), (1 << n) - 1);
    // No dct_type without coded blocks; one vector: field_prediction and
    // the field selectors.
    const bool fields = interlaced_ && p.kind == TextureKind::OneVector && p.fieldPrediction;
    if (interlaced_ && p.kind == TextureKind::OneVector) p2.Bit(fields);
    if (fields) p2.Bit(p.fieldRefs[0] != 0).Bit(p.fieldRefs[1] != 0);
    if (!plan.partitioned) WriteVectors(p2, col, row, p, mb);
    if (fields) PredictFields(reference_, col, row, p.fieldRefs, p.fieldVectors, current_);
    else Predict(col, row, mb);
    if (grey_) WriteAlphaInter(p3, col, row, p.alpha, mb, current_);
  }
  flush();
  dataBits_ = static_cast<int64_t>(out.BitCount());
  out.Bit(false).AlignOnes();
  Pad();
  return out.Take();
}

}  // namespace mpeg4dec_test
