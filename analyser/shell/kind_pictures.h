#pragma once
// The small picture at the right end of each row header: a 100 x 16
// horizontal gradient from white to a colour that groups the element kinds
// (grey for packs and MPEG-4/VC-1 headers, pink for audio, blue for H.264
// slices and so on).

#include <QImage>
#include <array>
#include <cstdint>

#include "platform/gui/colorref.h"

constexpr int kKindPictureWidth = 100;
constexpr int kKindPictureHeight = 16;

// The right-edge colour of the picture of an element kind; kinds outside
// 0..36 take the grey of kind 0.
COLORREF KindPictureColour(int32_t kind);

class KindPictures {
 public:
  KindPictures() { Load(); }
  // (Re)builds the table of pictures by kind.
  void Load();
  const QImage& For(int32_t kind) const;

 private:
  std::array<QImage, 37> pictures_;
};
