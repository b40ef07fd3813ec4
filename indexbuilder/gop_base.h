#pragma once
// The pictures of one group of pictures, in coding order, with their
// numbers in display order. Numbers come from the stream (temporal
// references, picture order counts …), so they are only trusted within a
// window that moves by at most 100 per picture: a wild number cannot stretch
// the group's timing over thousands of pictures.

#include <cstdint>
#include <memory>
#include <new>
#include <typeinfo>
#include <utility>
#include <vector>

#include "indexbuilder/picture_base.h"
#include "indexbuilder/stamp_times.h"
#include "indexbuilder/unit_entry.h"

class GOPBase {
 public:
  GOPBase() = default;
  virtual ~GOPBase() = default;
  GOPBase(const GOPBase&) = delete;
  GOPBase& operator=(const GOPBase&) = delete;

  static constexpr int32_t kWindowStep = 100;

  // Takes the picture. A number already in the group is replaced by the next
  // free number above the window's maximum.
  virtual void AddPicture(std::unique_ptr<PictureBase> picture);

  // A new picture P(args...), built in the memory of a picture of that type
  // the group held before it was cleared when there is one: a stream's
  // groups allocate only while they grow.
  template <class P, class... Args>
  std::unique_ptr<P> NewPicture(Args&&... args) {
    if (!spare_.empty() && typeid(*spare_.back()) == typeid(P)) {
      P* picture = static_cast<P*>(spare_.back().release());
      spare_.pop_back();
      // Its type is P, as tested: the destructor is called directly.
      picture->P::~P();
      return std::unique_ptr<P>(new (picture) P(std::forward<Args>(args)...));
    }
    return std::make_unique<P>(std::forward<Args>(args)...);
  }

  int32_t GetMinNumber() const { return minNumber_; }
  int32_t GetMaxNumber() const { return maxNumber_; }
  size_t GetCount() const { return pictures_.size(); }
  bool IsEmpty() const { return pictures_.empty(); }
  // Coding order; null past the end.
  PictureBase* GetAt(size_t i) const { return i < pictures_.size() ? pictures_[i].get() : nullptr; }
  PictureBase* FindByNumber(int32_t number) const;
  // Shows a picture the group holds at a higher number that no picture
  // holds and the window allows; false (nothing changes) otherwise.
  bool MoveLater(PictureBase* picture, int32_t number);
  // The picture shown last (the later one in coding order on equal numbers).
  PictureBase* LastInDisplayOrder() const { return lastShown_; }

  // Display times from the first picture numbered at least start (the first
  // of all when none is): forward from t0 by each duration, and backwards
  // from t0 for the pictures numbered below it. Returns the time after the
  // last picture. With stamps, the pictures from the start on are kept on
  // their time stamps (StampTimes). Each time is the exact sum, rounded
  // once.
  RunningTime ComputeTimes(int32_t start, RunningTime t0, StampTimes* stamps = nullptr);
  // Each picture's rank in display order.
  void AssignDisplayIndexes();

  // Appends the group's entries to out (anything with push_back(UnitEntry))
  // in coding order, numbered from base. typeOf gives a picture's entry
  // type, or false for a kind the index has no letter for: that picture is
  // still an entry, typed "0", so neither it nor the pictures after it go
  // missing.
  template <class Out, class TypeOf>
  void Emit(int64_t base, Out& out, TypeOf typeOf) {
    AssignDisplayIndexes();
    for (const auto& picture : pictures_) {
      int32_t type = Entry_Other;
      if (!typeOf(*picture, &type)) type = Entry_Other;
      out.push_back(UnitEntry{picture->displayTime, picture->presentationTime,
                              static_cast<int32_t>(base + picture->displayIndex), picture->offset, type});
    }
  }

  void Clear();

 private:
  struct Numbered {
    int32_t number;
    PictureBase* picture;
  };
  // The first picture numbered at least number (end() when none is).
  std::vector<Numbered>::iterator LowerBound(int32_t number);
  // The same, looked for from the end first.
  std::vector<Numbered>::iterator LowerBoundNearEnd(int32_t number);
  bool HoldsNumber(int32_t number);
  // The time stamps of the pictures from first on do not run backwards.
  bool StampsInDisplayOrder(std::vector<Numbered>::iterator first) const;

  // Both keep their room when the group is cleared, so a stream's groups
  // allocate only while they grow.
  std::vector<std::unique_ptr<PictureBase>> pictures_;
  std::vector<Numbered> byNumber_;  // ascending numbers
  // The pictures of groups cleared, for NewPicture.
  std::vector<std::unique_ptr<PictureBase>> spare_;
  // LastInDisplayOrder's picture and its own number (not the one the
  // window gave it), followed as pictures are added.
  PictureBase* lastShown_ = nullptr;
  int32_t lastShownNumber_ = 0;
  int32_t minNumber_ = 0;
  int32_t maxNumber_ = 0;
};
