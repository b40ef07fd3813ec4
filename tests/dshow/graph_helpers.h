#pragma once
// A new filter graph, and graph descriptions (DescribeGraph) compared with
// one filter left aside, as a saved graph leaves out the program's renderer.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/module_loader.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/interfaces.h"

namespace dshow_test {

inline ComPtr<IGraphBuilder> NewFilterGraph() {
  ComPtr<IGraphBuilder> graph;
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             graph.ReleaseAndGetVoidAddress()),
            S_OK);
  return graph;
}

// The description without the block of the filter named `name`.
inline std::string WithoutFilter(const std::string& description, const std::string& name) {
  std::istringstream in(description);
  std::string line, out;
  bool skipping = false;
  while (std::getline(in, line)) {
    if (!line.starts_with(" ")) skipping = line.starts_with("\"" + name + "\"");
    if (!skipping) out += line + "\n";
  }
  return out;
}

// The description with every connection to the filter named `name` undone.
inline std::string WithoutConnectionsTo(const std::string& description, const std::string& name) {
  std::istringstream in(description);
  std::string line, out;
  while (std::getline(in, line)) {
    const size_t at = line.find(" -> \"" + name + "\".");
    out += (at == std::string::npos ? line : line.substr(0, at) + " unconnected") + "\n";
  }
  return out;
}

}  // namespace dshow_test
