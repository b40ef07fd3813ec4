#pragma once
// The codec views the program makes for the decoder found in a graph. Kinds
// without a view of their own yet get none.

#include "mainprog/backend/graph/graph_manager_ports.h"

class PeliskCodecViewFactory : public CodecViewFactory {
 public:
  std::unique_ptr<CodecView> Create(int codecKind) override;
};
