/*
 * Holds two independent dumpers for sub-sequence messages. The first has a fixed set of lines, one
 * of them under a condition. The second has a short fixed part and a loop whose lines are resized
 * to the layer count on each Update. In both, Build makes the lines and stores their handles, and
 * Update relies on those handles, so Build has to run first.
 */
#include "mainprog/views/avc/sei_sub_seq_dumpers.h"

#include <fmt/format.h>

#include "mainprog/views/tree/nested_lines.h"

namespace {

using avc_records::AvcSeiSubSeqInfo;
using avc_records::AvcSeiSubSeqLayerCharacteristics;
using namespace syntax_show;

// Used by both the condition row and the value row under it, so the two are present or absent
// together.
bool FrameNum(const AvcSeiSubSeqInfo& s) { return s.sub_seq_frame_num_flag != 0; }

constexpr auto kInfoLines = Nest<AvcSeiSubSeqInfo>({
    {0, "sub_seq_layer_num", kElement, nullptr, &Int<&AvcSeiSubSeqInfo::sub_seq_layer_num>},
    {0, "sub_seq_id", kElement, nullptr, &Int<&AvcSeiSubSeqInfo::sub_seq_id>},
    {0, "first_ref_pic_flag", kElement, nullptr, &Bool<&AvcSeiSubSeqInfo::first_ref_pic_flag>},
    {0, "leading_non_ref_pic_flag", kElement, nullptr, &Bool<&AvcSeiSubSeqInfo::leading_non_ref_pic_flag>},
    {0, "last_pic_flag", kElement, nullptr, &Bool<&AvcSeiSubSeqInfo::last_pic_flag>},
    {0, "sub_seq_frame_num_flag", kElement, nullptr, &Bool<&AvcSeiSubSeqInfo::sub_seq_frame_num_flag>},
    {0, "if_sub_seq_frame_num_flag", kConstruct, &FrameNum, nullptr},
    {1, "sub_seq_frame_num", kElement, &FrameNum, &Int<&AvcSeiSubSeqInfo::sub_seq_frame_num>},
});

// The loop row needs no condition: the count is stored minus one, so there is at least one layer.
constexpr auto kLayerLines = Nest<AvcSeiSubSeqLayerCharacteristics>({
    {0, "num_sub_seq_layers_minus1", kElement, nullptr,
     &Int<&AvcSeiSubSeqLayerCharacteristics::num_sub_seq_layers_minus1>},
    {0, "for (layer = 0; layer <= num_sub_seq_layers_minus1; layer++) {", kConstruct, nullptr, nullptr},
});
// Update uses this as an index into items_ to hang the layer lines on. The text must match the row
// above exactly, which the assertion checks during the build.
constexpr int kLayerLoop =
    LineIndex(kLayerLines, "for (layer = 0; layer <= num_sub_seq_layers_minus1; layer++) {");
static_assert(kLayerLoop >= 0);

// Numbers are padded to three digits, so layer 5 reads "[005]". That is wide enough for the
// highest layer, 255.
constexpr const char* kLayerNames[] = {"accurate_statistics_flag[{:03d}]", "average_bit_rate[{:03d}]",
                                       "average_frame_rate[{:03d}]"};

}  // namespace

void SeiSubSeqInfoDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("sub_seq_info", parent, index) == kTreeRoot) return;
  static_assert(std::size(kInfoLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<AvcSeiSubSeqInfo>(*this, kInfoLines, items_, OpenBlockItem());
  CloseBlock();
}

void SeiSubSeqInfoDumper::Update(const avc_records::AvcSeiRecord& record, std::span<const avc_records::AvcSpsRecord>) {
  if (!IsAttached()) return;
  UpdateLines<AvcSeiSubSeqInfo>(*this, kInfoLines, items_, record.sub_seq_info);
}

void SeiSubSeqLayerCharacteristicsDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("sub_seq_layer_characteristics", parent, index) == kTreeRoot) return;
  static_assert(std::size(kLayerLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<AvcSeiSubSeqLayerCharacteristics>(*this, kLayerLines, items_, OpenBlockItem());
  CloseBlock();
  // The new block starts without layer lines; the next Update creates as many as its record asks
  // for.
  layers_.Reset();
}

void SeiSubSeqLayerCharacteristicsDumper::Update(const avc_records::AvcSeiRecord& record,
                                                 std::span<const avc_records::AvcSpsRecord>) {
  if (!IsAttached()) return;
  const AvcSeiSubSeqLayerCharacteristics& s = record.sub_seq_layer_characteristics;
  UpdateLines<AvcSeiSubSeqLayerCharacteristics>(*this, kLayerLines, items_, s);
  // A uint8 count: at most 256 layers, as many as the record holds.
  const int layers = s.num_sub_seq_layers_minus1 + 1;
  layers_.Resize(*this, items_[kLayerLoop], 3 * layers,
                 [](int i) { return fmt::format(fmt::runtime(kLayerNames[i % 3]), i / 3); });
  // The offsets 0, 1 and 2 follow the order of kLayerNames; if they differed, values would appear
  // under the wrong names. The Resize above guarantees that each entry used here exists.
  for (int l = 0; l < layers; ++l) {
    SetInt(layers_.Entry(3 * l), s.accurate_statistics_flag[l], true);
    SetInt(layers_.Entry(3 * l + 1), s.average_bit_rate[l], true);
    SetInt(layers_.Entry(3 * l + 2), s.average_frame_rate[l], true);
  }
}
