#pragma once
// A kernel table whose every entry is a distinct recording function, so a
// test can tell which entry a slot holds and which rows a driver hands it.

#include <cstdint>
#include <utility>
#include <vector>

#include "mpeg4dec/colorconv/kernels/row_kernels.h"

namespace colorconv_test {

enum class KernelKind { Row, PlaneAvg2, RowAvg2, RowInterp4, RowChroma6, PlaneInterp4 };

struct KernelCall {
  int level;  // the table level of the entry; -1 for the unaligned average
  int type;   // ConverterOutputType of a row kernel; -1 for a plane kernel
  const uint8_t* a;  // Y row, or average row a
  const uint8_t* u;  // U row, or average row b
  const uint8_t* v;
  uint8_t* dst;
  int32_t width;
  KernelKind kind = KernelKind::Row;
  // The source rows of the filtering kernels, in the kernel's order (a plane
  // kernel's rows are in ys).
  std::vector<const uint8_t*> ys = {}, us = {}, vs = {};
  const Chroma6Weights* weights = nullptr;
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
  RecordedCalls().push_back({Level, -1, a->a, a->b, nullptr, a->dst, a->length, KernelKind::PlaneAvg2, {a->a, a->b}});
}

template <int Level, int Type>
void RecordRowAvg2(const YuvRowAvg2Args* a) {
  RecordedCalls().push_back({Level, Type, a->ya, a->ua, a->va, a->dst, a->width, KernelKind::RowAvg2, {a->ya, a->yb},
                             {a->ua, a->ub}, {a->va, a->vb}});
}

template <int Level, int Type>
void RecordRowInterp4(const YuvRowInterp4Args* a) {
  RecordedCalls().push_back({Level, Type, a->y[0], a->u[0], a->v[0], a->dst, a->width, KernelKind::RowInterp4,
                             {a->y, a->y + 4}, {a->u, a->u + 4}, {a->v, a->v + 4}});
}

template <int Level, int Type>
void RecordRowChroma6(const YuvRowChroma6Args* a) {
  RecordedCalls().push_back({Level, Type, a->y, a->u[0], a->v[0], a->dst, a->width, KernelKind::RowChroma6, {a->y},
                             {a->u, a->u + 6}, {a->v, a->v + 6}, a->weights});
}

template <int Level>
void RecordPlaneInterp4(const PlaneRowInterp4Args* a) {
  RecordedCalls().push_back({Level, -1, a->rows[0], a->rows[1], nullptr, a->dst, a->length, KernelKind::PlaneInterp4,
                             {a->rows, a->rows + 4}});
}

template <int Level, int... Types>
void FillRecordingRows(ColorConvKernels& k, std::integer_sequence<int, Types...>) {
  constexpr auto planar = [](int t) { return t == 2 || t == 3; };
  ((k.yuvRow[Level][Types] = planar(Types) ? nullptr : RecordRow<Level, Types>), ...);
  ((k.yuvRowAvg2[Level][Types] = planar(Types) ? nullptr : RecordRowAvg2<Level, Types>), ...);
  ((k.yuvRowInterp4[Level][Types] = planar(Types) ? nullptr : RecordRowInterp4<Level, Types>), ...);
  ((k.yuvRowChroma6[Level][Types] = planar(Types) ? nullptr : RecordRowChroma6<Level, Types>), ...);
  k.planeRowInterp4[Level] = RecordPlaneInterp4<Level>;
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
