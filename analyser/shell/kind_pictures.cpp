/*
 * Prepares one gradient image for each element kind up front, so that drawing a row header only
 * needs a lookup. Load asks KindPictureColour for the colour of each kind and draws a gradient the
 * first time a colour turns up; For then serves the images from the table.
 */
#include "analyser/shell/kind_pictures.h"

#include <map>

namespace {

// Tied to the 37 entries of pictures_ in the header: a higher last kind needs a larger array too.
constexpr int kLastKind = 36;

// The ten picture colours and the kinds that share each one.
struct KindGroup {
  COLORREF colour;
  int kinds[11];  // ended by -1 when shorter
};

// Searched from the top. Grey must stay first, because kinds found in no group fall back to entry
// 0.
const KindGroup kGroups[] = {
    {RGB(208, 209, 210), {0, 12, 13, 19, 20, 21, 22, 23, 24, 25, 26}},  // grey
    {RGB(157, 211, 172), {1, 11, 14, -1}},                              // light green
    {RGB(133, 174, 146), {2, 15, 16, -1}},                              // grey green
    {RGB(250, 185, 73), {3, 35, -1}},                                   // orange
    {RGB(247, 162, 250), {4, 10, 17, 32, -1}},                          // pink
    {RGB(141, 182, 255), {5, 27, 28, 29, 30, 31, 33, 34, -1}},          // light blue
    {RGB(226, 219, 41), {6, 18, 36, -1}},                               // yellow
    {RGB(92, 148, 248), {7, -1}},                                       // blue
    {RGB(248, 91, 91), {8, -1}},                                        // red
    {RGB(153, 229, 44), {9, -1}},                                       // lime
};

QImage MakeGradient(COLORREF colour) {
  QImage image(kKindPictureWidth, kKindPictureHeight, QImage::Format_RGB32);
  const int end[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
  for (int x = 0; x < kKindPictureWidth; ++x) {
    int c[3];
    // Multiplying before dividing keeps the integer steps fine, and dividing by width - 1 makes
    // the last column exact. For an end value of 157, columns 0, 50 and 99 give 255, 206 and 157.
    for (int k = 0; k < 3; ++k) c[k] = 255 + (end[k] - 255) * x / (kKindPictureWidth - 1);
    QRgb pixel = qRgb(c[0], c[1], c[2]);
    for (int y = 0; y < kKindPictureHeight; ++y) image.setPixel(x, y, pixel);
  }
  return image;
}

}  // namespace

COLORREF KindPictureColour(int32_t kind) {
  for (const KindGroup& group : kGroups)
    for (int k : group.kinds) {
      // Ends this group's list only; the search goes on with the next group.
      if (k < 0) break;
      if (k == kind) return group.colour;
    }
  return kGroups[0].colour;
}

void KindPictures::Load() {
  std::map<COLORREF, QImage> made;  // kinds of one colour share one image
  for (int kind = 0; kind <= kLastKind; ++kind) {
    COLORREF colour = KindPictureColour(kind);
    auto [it, isNew] = made.try_emplace(colour);
    if (isNew) it->second = MakeGradient(colour);
    pictures_[static_cast<size_t>(kind)] = it->second;
  }
}

const QImage& KindPictures::For(int32_t kind) const {
  // An unknown kind such as 40 or -1 gets the picture of kind 0, so the index stays inside the
  // array.
  return pictures_[static_cast<size_t>(kind >= 0 && kind <= kLastKind ? kind : 0)];
}
