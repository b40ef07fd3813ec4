/*
 * Shows an unregistered user data SEI payload as tree lines. Build makes the uuid line and an
 * empty loop through BuildBytes(0); Update then fills the values and calls BuildBytes again when
 * the record's byte count differs from count_. bytes_ and shown_ run in parallel, so BuildBytes
 * resizes both together.
 */
#include "mainprog/views/avc/sei_user_data_dumper.h"

#include <fmt/format.h>

#include <algorithm>

using avc_records::kAvcUserDataCapacity;

std::string AvcUserDataByteText(uint8_t byte) {
  const char shown = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
  return fmt::format("0x{:02x} '{}'", byte, shown);
}

void SeiUserDataUnregisteredDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("user_data_unregistered", parent, index) == kTreeRoot) return;
  AddChild(uuid_, "uuid_iso_iec_11578", OpenBlockItem(), false);
  loop_ = kTreeRoot;
  bytes_.clear();
  shown_.clear();
  BuildBytes(0);
  CloseBlock();
}

void SeiUserDataUnregisteredDumper::BuildBytes(int32_t count) {
  for (auto it = bytes_.rbegin(); it != bytes_.rend(); ++it) Remove(*it);
  bytes_.clear();
  // No loop line yet means the first build, where Build closes the block itself. Later the closing
  // line is removed and made again, so that it stays below the new loop.
  const bool closingMoves = loop_ != kTreeRoot;
  Remove(loop_);
  loop_ = kTreeRoot;
  if (closingMoves) Remove(ClosingItem());
  // The loop line names the true size; the byte lines cover what the record
  // holds of it.
  count_ = count;
  AddChild(loop_, fmt::format("for (i = 16; i < payloadSize({}); i++ )", count), OpenBlockItem(), true);
  // A negative count gives no byte lines, and one above the capacity stops there. count_ keeps the
  // unclamped number, so an oversized payload is not rebuilt on each refresh.
  const int held = std::clamp(count, 0, kAvcUserDataCapacity);
  bytes_.resize(static_cast<size_t>(held), kTreeRoot);
  shown_.assign(static_cast<size_t>(held), -1);
  for (int i = 0; i < held; ++i)
    AddChild(bytes_[static_cast<size_t>(i)], fmt::format("user_data_payload_byte[{:04d}]", i), loop_, false);
  if (closingMoves) CloseBlock();
}

void SeiUserDataUnregisteredDumper::Update(const avc_records::AvcSeiRecord& record,
                                           std::span<const avc_records::AvcSpsRecord>) {
  if (!IsAttached()) return;
  const avc_records::AvcSeiUserDataUnregistered& u = record.user_data_unregistered;
  std::string uuid = "0x";
  for (uint8_t b : u.uuid_iso_iec_11578) uuid += fmt::format("{:02x}", b);
  SetString(uuid_, uuid, true);
  if (u.byte_count != count_) BuildBytes(u.byte_count);
  for (size_t i = 0; i < bytes_.size(); ++i) {
    const uint8_t byte = record.user_data_unregistered_bytes[i];
    if (shown_[i] == byte) continue;
    shown_[i] = byte;
    SetString(bytes_[i], AvcUserDataByteText(byte), true);
  }
}
