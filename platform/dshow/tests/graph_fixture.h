#pragma once
// A filter graph made by class id in a private registry, with helpers the
// graph tests share.

#include <gtest/gtest.h>

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/graph/describe.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/interfaces.h"
#include "platform/dshow/mediatype.h"
#include "tests/dshow/call_log.h"
#include "tests/dshow/temp_registry.h"

namespace dshow_test {

inline CMediaType VideoOf(const char* fourcc) {
  CMediaType mt(MEDIATYPE_Video);
  mt.subtype = FourccGuid(MakeFourcc(fourcc));
  return mt;
}

class GraphTest : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.ReleaseAndGetVoidAddress()),
              S_OK);
  }
  template <class I>
  ComPtr<I> As() {
    ComPtr<I> out;
    EXPECT_EQ(graph->QueryInterface(I::iid, out.ReleaseAndGetVoidAddress()), S_OK);
    return out;
  }
  static ComPtr<IPin> Pin(IBaseFilter* filter, const char16_t* id) {
    ComPtr<IPin> pin;
    EXPECT_EQ(filter->FindPin(id, pin.ReleaseAndGetAddressOf()), S_OK);
    return pin;
  }
  std::string Describe() { return DescribeGraph(graph.Get()); }
  // What a connection put in front of an input pin: the class of the filter
  // and the name of the pin it connects from.
  struct Upstream {
    CLSID filterClass{};
    std::u16string pinName;
  };
  static Upstream UpstreamOf(IPin* input) {
    Upstream upstream;
    ComPtr<IPin> pin;
    EXPECT_EQ(input->ConnectedTo(pin.ReleaseAndGetAddressOf()), S_OK);
    if (!pin) return upstream;
    PIN_INFO info;
    EXPECT_EQ(pin->QueryPinInfo(&info), S_OK);
    ComPtr<IBaseFilter> filter;
    filter.Attach(info.pFilter);
    if (filter) filter->GetClassID(&upstream.filterClass);
    upstream.pinName = info.achName;
    return upstream;
  }
  // Adds a filter the test created with one reference of its own.
  template <class F>
  ComPtr<IBaseFilter> Add(F* created, const char16_t* name) {
    ComPtr<IBaseFilter> filter;
    filter.Attach(static_cast<IBaseFilter*>(created));
    EXPECT_TRUE(SUCCEEDED(graph->AddFilter(filter.Get(), name)));
    return filter;
  }

  TempRegistry registry;
  CallLog log;
  ComPtr<IGraphBuilder> graph;
};

}  // namespace dshow_test
