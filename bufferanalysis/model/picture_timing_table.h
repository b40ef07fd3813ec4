#pragma once
// One row per picture: when its first bit arrives in the decoder buffer,
// when it is removed, its size, its coding type and one extra number.
// MPEG-2, H.264 and VC-1 rows share the arrays; each kind has its count.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vessrin {

class PictureTimingTable {
 public:
  // extra: MPEG-2 zero bytes before the next picture boundary, H.264 filler
  // bytes of the access unit.
  void AppendMpeg2(double arrival, double removal, int32_t size, int32_t type, int32_t extra);
  void AppendH264(double arrival, double removal, int32_t size, int32_t type, int32_t extra);
  // VC-1 rows carry only removal time and size.
  void AppendVc1(double removal, int32_t size);
  void Clear();

  int32_t Mpeg2Count() const { return mpeg2Count_; }
  int32_t H264Count() const { return h264Count_; }
  int32_t Vc1Count() const { return vc1Count_; }
  // The first non-zero count of MPEG-2, H.264, VC-1.
  int32_t Count() const;

  // 0 for k outside 0 .. Count() - 1.
  double Removal(int32_t k) const;
  double Arrival(int32_t k) const;
  int32_t Size(int32_t k) const;
  int32_t Type(int32_t k) const;
  int32_t Extra(int32_t k) const;

 private:
  void Append(double arrival, double removal, int32_t size, int32_t type, int32_t extra);
  bool InRange(int32_t k) const { return k >= 0 && k < Count(); }

  std::vector<double> removal_;
  std::vector<double> arrival_;
  std::vector<int32_t> size_;
  std::vector<int32_t> type_;
  std::vector<int32_t> extra_;
  int32_t mpeg2Count_ = 0;
  int32_t h264Count_ = 0;
  int32_t vc1Count_ = 0;
};

}  // namespace vessrin
