#pragma once
// A kernel table whose every entry is a distinct recording function, so a
// test can tell which entry a slot holds and which rows a driver hands it.

#include <cstdint>
#include <utility>
#include <vector>

#include "mpeg4dec/colorconv/kernels/row_kernels.h"

namespace colorconv_test {

struct KernelCall {
  int level;  // the table level of the entry; -1 for the unaligned average
  int type;   // ConverterOutputType of a row kernel; -1 for an average
  const uint8_t* a;  // Y row, or average row a
  const uint8_t* u;  // U row, or average row b
  const uint8_t* v;
  uint8_t* dst;
  int32_t width;
};

inline std::vector<KernelCall>& RecordedCalls() {
  static std::vector<KernelCall> calls;
  return calls;
}

template <int Level, int Type>
void RecordRow(const YuvRowArgs* a) {
  RecordedCalls().push_back({Level, Type, a->y, a->u, a->v, a->dst, a->width});
}

template <int Level>
void RecordAverage(const PlaneRowAvg2Args* a) {
  RecordedCalls().push_back({Level, -1, a->a, a->b, nullptr, a->dst, a->length});
}

template <int Level, int... Types>
void FillRecordingRows(ColorConvKernels& k, std::integer_sequence<int, Types...>) {
  ((k.yuvRow[Level][Types] = (Types == 2 || Types == 3) ? nullptr : RecordRow<Level, Types>), ...);
}

inline ColorConvKernels RecordingKernels() {
  ColorConvKernels k{};
  FillRecordingRows<0>(k, std::make_integer_sequence<int, 8>{});
  FillRecordingRows<1>(k, std::make_integer_sequence<int, 8>{});
  FillRecordingRows<2>(k, std::make_integer_sequence<int, 8>{});
  k.planeRowAvg2[0] = RecordAverage<0>;
  k.planeRowAvg2[1] = RecordAverage<1>;
  k.planeRowAvg2[2] = RecordAverage<2>;
  k.planeRowAvg2Unaligned = RecordAverage<-1>;
  return k;
}

}  // namespace colorconv_test
