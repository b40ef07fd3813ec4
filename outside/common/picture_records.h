#pragma once
// The per-picture record a decoder hands to the codec views: what each
// access unit needs is kept as it goes into libavcodec (its bytes and the
// parameter state it was decoded with), the picture about to be delivered
// is named before its Receive, and the record is built from those only when
// somebody asks for it, so a caller that never asks pays little more than
// the copy of each unit.

#include <cstdint>
#include <span>

extern "C" {
struct AVFrame;
}

namespace outside {

class PictureRecords {
 public:
  virtual ~PictureRecords() = default;

  // A new stream: forgets every unit and picture, then takes the parameter
  // sets or sequence headers among the stream's headers.
  virtual void Restart(std::span<const uint8_t> streamHeaders) = 0;
  // A unit going into libavcodec, in decoding order, tagged with the serial
  // libavcodec hands back as the picture's pts.
  virtual void KeepUnit(int64_t serial, std::span<const uint8_t> unit) = 0;
  // The picture about to be delivered: the record describes it from now on
  // until the next call. Only references are taken here.
  virtual void NextPicture(const AVFrame& picture) = 0;
  // The record of the current picture, built at the first call after
  // NextPicture; null before the first picture.
  const void* Record() {
    if (!havePicture_) return nullptr;
    if (!built_) {
      Build();
      built_ = true;
    }
    return BuiltRecord();
  }
  // Units and pictures under way are dropped (a flush); the record of the
  // last delivered picture stays.
  virtual void DropUnits() = 0;

 protected:
  // NextPicture names a new picture: its record is built when asked.
  void PictureChanged() {
    havePicture_ = true;
    built_ = false;
  }
  virtual void Build() = 0;
  virtual const void* BuiltRecord() const = 0;

 private:
  bool havePicture_ = false;
  bool built_ = false;
};

}  // namespace outside
