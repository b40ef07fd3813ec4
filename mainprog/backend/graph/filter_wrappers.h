#pragma once
// Filter and pin wrappers: an interface reference together with a snapshot
// of its information, pin predicates, and counting and finding pins. The
// graph operations that need the graph itself are members of CDSGraph.

#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/dshow/interfaces.h"

class PinWrapper {
 public:
  PinWrapper() = default;
  // Takes a new reference to `pin` and reads its PIN_INFO.
  explicit PinWrapper(IPin* pin);
  PinWrapper(const PinWrapper& other);
  PinWrapper& operator=(const PinWrapper& other);
  PinWrapper(PinWrapper&&) noexcept = default;
  PinWrapper& operator=(PinWrapper&&) noexcept = default;

  IPin* Get() const { return pin_.Get(); }
  explicit operator bool() const { return pin_ != nullptr; }
  // The owning filter (not referenced: the pin keeps it alive), the
  // direction and the name as the pin gave them.
  IBaseFilter* Filter() const { return info_.pFilter; }
  PIN_DIRECTION Direction() const { return info_.dir; }
  const char16_t* Name() const { return info_.achName; }

 private:
  void Refresh();

  ComPtr<IPin> pin_;
  PIN_INFO info_{};
};

// Pin predicates: 1 or 0.
using PinPredicate = int (*)(const PinWrapper&);
int IsNotConnected(const PinWrapper& pin);
int IsConnected(const PinWrapper& pin);
int IsUnconnectedOutput(const PinWrapper& pin);
int IsUnconnectedInput(const PinWrapper& pin);

class FilterWrapper {
 public:
  FilterWrapper() = default;
  // Takes a new reference to `filter` and reads its FILTER_INFO.
  explicit FilterWrapper(IBaseFilter* filter);
  FilterWrapper(const FilterWrapper& other);
  FilterWrapper& operator=(const FilterWrapper& other);
  FilterWrapper& operator=(IBaseFilter* filter);
  FilterWrapper(FilterWrapper&&) noexcept = default;
  FilterWrapper& operator=(FilterWrapper&&) noexcept = default;
  virtual ~FilterWrapper() = default;

  // Removes the filter from the graph it is in, then lets go of it.
  virtual HRESULT RemoveFromGraph();

  IBaseFilter* Get() const { return filter_.Get(); }
  explicit operator bool() const { return filter_ != nullptr; }
  const char16_t* Name() const { return info_.achName; }
  // The filter's pin enumerator, created on first use; null without a
  // filter or when the filter cannot enumerate.
  IEnumPins* Pins();

 private:
  void Attach(IBaseFilter* filter);

  ComPtr<IBaseFilter> filter_;
  FILTER_INFO info_{};
  ComPtr<IEnumPins> pins_;
};

using FilterWrapperArray = std::vector<FilterWrapper>;
using PinWrapperArray = std::vector<PinWrapper>;
using FilterPredicate = int (*)(FilterWrapper&);

// Pins of `filter` for which `predicate` answers 1 (all without one), in
// enumeration order; 0 when the filter cannot enumerate.
int CountPins(FilterWrapper& filter, PinPredicate predicate = nullptr);
int EnumPins(FilterWrapper& filter, PinWrapperArray& pins, PinPredicate predicate = nullptr);
// Whether any pin of the filter is connected.
bool HasConnectedPin(FilterWrapper& filter);
// The (n+1)-th pin matching `predicate` (any pin without one); empty when
// there is none.
PinWrapper FindPin(FilterWrapper& filter, int n, PinPredicate predicate = nullptr);

enum class PinConnection { kAny, kUnconnected, kConnected };
// The first pin of `direction` in the wanted connection state that, unless
// `majorType` is GUID_NULL, offers a media type of that major type.
PinWrapper FindPin(FilterWrapper& filter, PIN_DIRECTION direction, PinConnection connection, REFGUID majorType);
PinWrapper FindOutputPin(FilterWrapper& filter, REFGUID majorType);

// Loads the filter file through the component loader (no registration) and
// makes an IBaseFilter of `clsid` for `out`.
HRESULT CreateFilterFromFile(REFCLSID clsid, const std::string& filterFile, FilterWrapper* out);
