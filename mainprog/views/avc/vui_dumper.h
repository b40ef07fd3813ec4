#pragma once
// vui_parameters() of a sequence parameter set, with an HrdDumper under each
// HRD condition line while the VUI carries those parameters.

#include <array>
#include <memory>

#include "decoderrecords/avc_records.h"
#include "mainprog/views/avc/hrd_dumper.h"
#include "mainprog/views/tree/syntax_tree.h"

class VuiDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;
  ~VuiDumper() override;

  void Build(TreeHandle parent, int index) override;
  // Null records are ignored.
  void Update(const avc_records::AvcVuiRecord* vui);

  const HrdDumper* NalHrd() const { return nalHrd_.get(); }
  const HrdDumper* VclHrd() const { return vclHrd_.get(); }

 private:
  // Creates, refreshes or deletes one HRD dumper as its present flag says.
  void UpdateHrd(std::unique_ptr<HrdDumper>& dumper, TreeHandle condition, bool present,
                 const avc_records::AvcHrdRecord& hrd);

  std::array<TreeHandle, 50> items_{};
  std::unique_ptr<HrdDumper> nalHrd_;
  std::unique_ptr<HrdDumper> vclHrd_;
};
