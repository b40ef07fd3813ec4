/*
 * Keeps the rows in five parallel arrays that grow together through Append, with one counter per
 * stream kind. Readers first check the index against Count, so one out of range gives zero.
 */
#include "bufferanalysis/model/picture_timing_table.h"

namespace vessrin {

void PictureTimingTable::Append(double arrival, double removal, int32_t size, int32_t type, int32_t extra) {
  removal_.push_back(removal);
  arrival_.push_back(arrival);
  size_.push_back(size);
  type_.push_back(type);
  extra_.push_back(extra);
}

void PictureTimingTable::AppendMpeg2(double arrival, double removal, int32_t size, int32_t type, int32_t extra) {
  Append(arrival, removal, size, type, extra);
  ++mpeg2Count_;
}

void PictureTimingTable::AppendH264(double arrival, double removal, int32_t size, int32_t type, int32_t extra) {
  Append(arrival, removal, size, type, extra);
  ++h264Count_;
}

void PictureTimingTable::AppendVc1(double removal, int32_t size) {
  // Zeros fill the columns VC-1 does not use, so the arrays stay equally long and one index fits
  // them all.
  Append(0, removal, size, 0, 0);
  ++vc1Count_;
}

void PictureTimingTable::Clear() {
  removal_.clear();
  arrival_.clear();
  size_.clear();
  type_.clear();
  extra_.clear();
  mpeg2Count_ = h264Count_ = vc1Count_ = 0;
}

int32_t PictureTimingTable::Count() const {
  // Kinds are not added up: after 3 MPEG-2 and 2 H.264 rows this gives 3, and the accessors return
  // 0 for rows 3 and 4.
  if (mpeg2Count_ != 0) return mpeg2Count_;
  if (h264Count_ != 0) return h264Count_;
  return vc1Count_;
}

double PictureTimingTable::Removal(int32_t k) const { return InRange(k) ? removal_[static_cast<size_t>(k)] : 0.0; }
double PictureTimingTable::Arrival(int32_t k) const { return InRange(k) ? arrival_[static_cast<size_t>(k)] : 0.0; }
int32_t PictureTimingTable::Size(int32_t k) const { return InRange(k) ? size_[static_cast<size_t>(k)] : 0; }
int32_t PictureTimingTable::Type(int32_t k) const { return InRange(k) ? type_[static_cast<size_t>(k)] : 0; }
int32_t PictureTimingTable::Extra(int32_t k) const { return InRange(k) ? extra_[static_cast<size_t>(k)] : 0; }

}  // namespace vessrin
