#pragma once
// user_data_unregistered() of an SEI record: the uuid and one line per
// payload byte, in hexadecimal and as a character. The byte lines are made
// again whenever the byte count changes.

#include <string>
#include <string_view>
#include <vector>

#include "mainprog/views/avc/sei_payload_dumper.h"

// "0x%02x '%c'", with '.' for a byte that is no printable ASCII character,
// so no control character or NUL reaches the tree.
std::string AvcUserDataByteText(uint8_t byte);

class SeiUserDataUnregisteredDumper : public SeiPayloadDumper {
 public:
  void Build(TreeHandle parent, int index) override;
  void Update(const avc_records::AvcSeiRecord& record, std::span<const avc_records::AvcSpsRecord> spsTable) override;

  int ByteLines() const { return static_cast<int>(bytes_.size()); }

 private:
  // Makes the loop line for `count` bytes and the byte lines the record
  // holds, after removing the old ones.
  void BuildBytes(int32_t count);

  TreeHandle uuid_ = kTreeRoot;
  TreeHandle loop_ = kTreeRoot;
  int32_t count_ = 0;
  std::vector<TreeHandle> bytes_;
  // The byte each line shows, -1 before its first value: a refresh formats
  // only the bytes that changed, which keeps long payloads cheap.
  std::vector<int> shown_;
};
