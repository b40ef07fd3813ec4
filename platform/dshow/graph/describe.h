#pragma once
// A text listing of a graph: each filter in the graph's order with its
// class, then each pin with its direction, its peer and the connection
// type. Tests compare graphs by it; graph views show it.
//
//   "Name" {clsid}
//     in "In" <- "Source"."Output" {major}/{subtype}
//     out "Out" unconnected

#include <string>

#include "platform/dshow/interfaces.h"

std::string DescribeGraph(IFilterGraph* graph);
