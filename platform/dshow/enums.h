#pragma once
// Enumerators of pins, media types and filters. Each takes a snapshot when
// made and again on Reset, so a pin list changing underneath (a demultiplexer
// adding pins while connecting) never invalidates a walk in progress.

#include <functional>
#include <type_traits>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/cunknown.h"
#include "platform/dshow/interfaces.h"
#include "platform/dshow/mediatype.h"

using PinSnapshot = std::function<std::vector<ComPtr<IPin>>()>;
using MediaTypeSnapshot = std::function<std::vector<CMediaType>()>;
using FilterSnapshot = std::function<std::vector<ComPtr<IBaseFilter>>()>;

// The snapshot logic shared by the three enumerators; `Hand` gives one item
// to the caller with its own reference or copy.
template <class Interface, class Item, class Out>
class SnapshotEnumerator : public ComObject<Interface> {
 public:
  using Source = std::function<std::vector<Item>()>;
  explicit SnapshotEnumerator(Source source) : source_(std::move(source)), items_(source_()) {}

  HRESULT Next(ULONG count, Out* out, ULONG* fetched) override {
    return GuardedCall([&]() -> HRESULT {
      if (!out) return E_POINTER;
      if (!fetched && count != 1) return E_INVALIDARG;
      ULONG n = 0;
      while (n < count && pos_ < items_.size()) {
        out[n] = Hand(items_[pos_]);
        if (!out[n]) break;
        ++n;
        ++pos_;
      }
      if (fetched) *fetched = n;
      return n == count ? S_OK : S_FALSE;
    });
  }
  HRESULT Skip(ULONG count) override {
    size_t left = items_.size() - pos_;
    if (count > left) {
      pos_ = items_.size();
      return S_FALSE;
    }
    pos_ += count;
    return S_OK;
  }
  HRESULT Reset() override {
    return GuardedCall([&]() -> HRESULT {
      items_ = source_();
      pos_ = 0;
      return S_OK;
    });
  }
  HRESULT Clone(Interface** clone) override {
    return GuardedCall([&]() -> HRESULT {
      if (!clone) return E_POINTER;
      auto* copy = new SnapshotEnumerator(source_);
      copy->items_ = items_;
      copy->pos_ = pos_;
      *clone = copy;
      return S_OK;
    });
  }

 private:
  static Out Hand(const ComPtr<std::remove_pointer_t<Out>>& item) {
    item->AddRef();
    return item.Get();
  }
  static Out Hand(const CMediaType& item) { return CreateMediaType(&item); }

  Source source_;
  std::vector<Item> items_;
  size_t pos_ = 0;
};

using CEnumPins = SnapshotEnumerator<IEnumPins, ComPtr<IPin>, IPin*>;
using CEnumMediaTypes = SnapshotEnumerator<IEnumMediaTypes, CMediaType, AM_MEDIA_TYPE*>;
using CEnumFilters = SnapshotEnumerator<IEnumFilters, ComPtr<IBaseFilter>, IBaseFilter*>;

HRESULT CreatePinEnumerator(PinSnapshot source, IEnumPins** out);
HRESULT CreateMediaTypeEnumerator(MediaTypeSnapshot source, IEnumMediaTypes** out);
HRESULT CreateFilterEnumerator(FilterSnapshot source, IEnumFilters** out);
