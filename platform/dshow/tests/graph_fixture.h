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
