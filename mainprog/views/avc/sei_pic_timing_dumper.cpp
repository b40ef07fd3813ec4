/*
 * Shows a picture timing message, whose layout depends on the sequence parameter set it names.
 * Update first works out from that set which branches exist, bundles the answer with the message,
 * and passes the bundle through a constant table of lines. It then adjusts the number of clock
 * timestamp groups to pic_struct and runs a second table once per group. Build must come before
 * Update, since the groups are inserted under the loop line it creates. The handles in items_ and
 * clocks_ run parallel to the rows of the two tables.
 */
#include "mainprog/views/avc/sei_pic_timing_dumper.h"

#include <fmt/format.h>

#include "mainprog/views/avc/avc_active_sets.h"
#include "mainprog/views/tree/nested_lines.h"
#include "mainprog/views/names/syntax_value_names.h"

namespace {

using avc_records::AvcClockTimestamp;
using avc_records::AvcSeiPicTiming;
using avc_records::AvcSpsRecord;
using namespace syntax_names;

// The message with what its set says it carries.
struct Timing {
  // A reference, not a copy: a Timing must not outlive the record it was made from. Update builds
  // one on its stack for a single pass.
  const AvcSeiPicTiming& pt;
  bool delays;   // CpbDpbDelaysPresentFlag
  bool structs;  // pic_struct_present_flag
};

bool Delays(const Timing& t) { return t.delays; }
bool Structs(const Timing& t) { return t.structs; }

// The field is a template argument, so each instance is an ordinary function whose address fits in
// a constant table row.
template <auto Member>
void TimingInt(SyntaxTree& tree, TreeHandle item, const Timing& t, bool present) {
  tree.SetInt(item, t.pt.*Member, present);
}
// The bounds 0 and 15 are the range of the four-bit pic_struct field.
void PicStruct(SyntaxTree& tree, TreeHandle item, const Timing& t, bool present) {
  tree.SetValueName(item, t.pt.pic_struct, NameOf(0, 15, t.pt.pic_struct, AvcPicStructNames), present);
}

// A "}" row sits one level deeper than the "if" it closes, as a child of that line. The last row
// closes the pic_struct branch; the loop's own "}" is not in the table, because it has to move
// when groups are added.
constexpr auto kLines = Nest<Timing>({
    {0, "if (CpbDpbDelaysPresentFlag) {", kConstruct, &Delays, nullptr},
    {1, "cpb_removal_delay", kElement, &Delays, &TimingInt<&AvcSeiPicTiming::cpb_removal_delay>},
    {1, "dpb_output_delay", kElement, &Delays, &TimingInt<&AvcSeiPicTiming::dpb_output_delay>},
    {1, "}", kConstruct, &Delays, nullptr},
    {0, "if (pic_struct_present_flag) {", kConstruct, &Structs, nullptr},
    {1, "pic_struct", kElement, &Structs, &PicStruct},
    {1, "for (i = 0; i < NumClockTS; i++) {", kConstruct, &Structs, nullptr},
    {1, "}", kConstruct, &Structs, nullptr},
});
constexpr int kClockLoop = LineIndex(kLines, "for (i = 0; i < NumClockTS; i++) {");
static_assert(kClockLoop >= 0);

// One clock timestamp with the conditions it is read under.
struct Stamp {
  // Refers into the record, so a Stamp is only good while that record is. One is made for each
  // group in every Update.
  const AvcClockTimestamp& ts;
  bool shown;  // pic_struct is present
  int timeOffsetLength;
};

// The conditions from here to Hours build on each other, so an inner branch cannot show while an
// outer one is off. With full_timestamp_flag 0, seconds_flag 1 and minutes_flag 0, Seconds holds
// and Minutes does not: the minutes_flag line counts as present, minutes_value as absent.
bool Flagged(const Stamp& s) { return s.shown && s.ts.clock_timestamp_flag; }
bool Full(const Stamp& s) { return Flagged(s) && s.ts.full_timestamp_flag; }
bool Partial(const Stamp& s) { return Flagged(s) && !s.ts.full_timestamp_flag; }
bool Seconds(const Stamp& s) { return Partial(s) && s.ts.seconds_flag; }
bool Minutes(const Stamp& s) { return Seconds(s) && s.ts.minutes_flag; }
bool Hours(const Stamp& s) { return Minutes(s) && s.ts.hours_flag; }
// Depends on the clock flag but not on which of the full or partial branches was taken, as the
// offset follows both.
bool Offset(const Stamp& s) { return Flagged(s) && s.timeOffsetLength > 0; }

template <auto Member>
void StampInt(SyntaxTree& tree, TreeHandle item, const Stamp& s, bool present) {
  tree.SetInt(item, s.ts.*Member, present);
}
template <auto Member>
void StampBool(SyntaxTree& tree, TreeHandle item, const Stamp& s, bool present) {
  tree.SetBool(item, s.ts.*Member, present);
}
void CtType(SyntaxTree& tree, TreeHandle item, const Stamp& s, bool present) {
  tree.SetValueName(item, s.ts.ct_type, NameOf(0, 3, s.ts.ct_type, AvcCtTypeNames), present);
}
void CountingType(SyntaxTree& tree, TreeHandle item, const Stamp& s, bool present) {
  tree.SetValueName(item, s.ts.counting_type, NameOf(0, 7, s.ts.counting_type, AvcCountingTypeNames, "reserved"),
                    present);
}

// The lines under "if (clock_timestamp_flag[i]) {".
constexpr auto kStampLines = Nest<Stamp>({
    {0, "ct_type", kElement, &Flagged, &CtType},
    {0, "nuit_field_based_flag", kElement, &Flagged, &StampInt<&AvcClockTimestamp::nuit_field_based_flag>},
    {0, "counting_type", kElement, &Flagged, &CountingType},
    {0, "full_timestamp_flag", kElement, &Flagged, &StampBool<&AvcClockTimestamp::full_timestamp_flag>},
    {0, "discontinuity_flag", kElement, &Flagged, &StampBool<&AvcClockTimestamp::discontinuity_flag>},
    {0, "cnt_dropped_flag", kElement, &Flagged, &StampBool<&AvcClockTimestamp::cnt_dropped_flag>},
    {0, "n_frames", kElement, &Flagged, &StampInt<&AvcClockTimestamp::n_frames>},
    {0, "if (full_timestamp_flag) {", kConstruct, &Full, nullptr},
    {1, "seconds_value", kElement, &Full, &StampInt<&AvcClockTimestamp::seconds_value>},
    {1, "minutes_value", kElement, &Full, &StampInt<&AvcClockTimestamp::minutes_value>},
    {1, "hours_value", kElement, &Full, &StampInt<&AvcClockTimestamp::hours_value>},
    {0, "} else {", kConstruct, &Partial, nullptr},
    {1, "seconds_flag", kElement, &Partial, &StampInt<&AvcClockTimestamp::seconds_flag>},
    {1, "if (seconds_flag) {", kConstruct, &Seconds, nullptr},
    {2, "seconds_value", kElement, &Seconds, &StampInt<&AvcClockTimestamp::seconds_value>},
    {2, "minutes_flag", kElement, &Seconds, &StampBool<&AvcClockTimestamp::minutes_flag>},
    {2, "if (minutes_flag) {", kConstruct, &Minutes, nullptr},
    {3, "minutes_value", kElement, &Minutes, &StampInt<&AvcClockTimestamp::minutes_value>},
    {3, "hours_flag", kElement, &Minutes, &StampBool<&AvcClockTimestamp::hours_flag>},
    {3, "if (hours_flag)", kConstruct, &Hours, nullptr},
    {4, "hours_value", kElement, &Hours, &StampInt<&AvcClockTimestamp::hours_value>},
    {3, "}", kConstruct, &Minutes, nullptr},
    {2, "}", kConstruct, &Seconds, nullptr},
    {1, "}", kConstruct, &Partial, nullptr},
    {0, "if (time_offset_length > 0)", kConstruct, &Offset, nullptr},
    {1, "time_offset", kElement, &Offset, &StampInt<&AvcClockTimestamp::time_offset>},
    {0, "}", kConstruct, &Flagged, nullptr},
});

constexpr int kMaxClocks = 3;

}  // namespace


// The bounds are tested before the table is read, so a pic_struct of 5 gives 3 while the reserved
// 9 gives 0 and leaves the loop without groups.
int AvcNumClockTs(int picStruct) {
  constexpr int kCounts[] = {1, 1, 1, 2, 2, 3, 3, 2, 3};
  return picStruct >= 0 && picStruct < static_cast<int>(std::size(kCounts)) ? kCounts[picStruct] : 0;
}

void SeiPicTimingDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("pic_timing", parent, index) == kTreeRoot) return;
  static_assert(std::size(kStampLines) == std::tuple_size_v<decltype(Clock::lines)>);
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<Timing>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
  // The old handles are dropped without Remove, as they do not belong to the block just built.
  // That block starts with no groups and only the loop's "}", which is the state ResizeClocks
  // expects.
  clocks_.clear();
  loopClosing_ = kTreeRoot;
  AddChild(loopClosing_, "}", items_[kClockLoop], true);
}

// Groups that stay keep their lines and handles; only the end of the list changes. Going from 1 to
// 3 takes the loop's "}" away, adds groups 1 and 2, and puts the "}" back behind them. Shrinking
// leaves the "}" alone, and an unchanged count touches nothing.
void SeiPicTimingDumper::ResizeClocks(int count) {
  while (static_cast<int>(clocks_.size()) > count) {
    // Last inserted first: the group's lines, then its two own lines.
    const Clock& clock = clocks_.back();
    // In the table a line comes after the one it is nested under, so walking backwards removes
    // children before their parents.
    for (auto it = clock.lines.rbegin(); it != clock.lines.rend(); ++it) Remove(*it);
    Remove(clock.condition);
    Remove(clock.flag);
    clocks_.pop_back();
  }
  if (static_cast<int>(clocks_.size()) >= count) return;
  Remove(loopClosing_);
  loopClosing_ = kTreeRoot;
  while (static_cast<int>(clocks_.size()) < count) {
    const size_t i = clocks_.size();
    // Growing the vector can move its elements, so this reference is fetched anew on each pass and
    // must not be kept across the next emplace_back.
    Clock& clock = clocks_.emplace_back();
    AddChild(clock.flag, fmt::format("clock_timestamp_flag[{}]", i), items_[kClockLoop], false);
    // The doubled brace is the fmt escape for a single one: group 0 reads "if
    // (clock_timestamp_flag[0]) {".
    AddChild(clock.condition, fmt::format("if (clock_timestamp_flag[{}]) {{", i), items_[kClockLoop], true);
    BuildLines<Stamp>(*this, kStampLines, clock.lines, clock.condition);
  }
  AddChild(loopClosing_, "}", items_[kClockLoop], true);
}

void SeiPicTimingDumper::Update(const avc_records::AvcSeiRecord& record, std::span<const AvcSpsRecord> spsTable) {
  if (!IsAttached()) return;
  const AvcSeiPicTiming& pt = record.pic_timing;
  // The id comes from the stream and may name no usable set. A null sps makes vui false, and nal
  // and both Timing flags follow from it, so the pointer is not dereferenced later either.
  const AvcSpsRecord* sps = avc_sets::ValidAt(spsTable, pt.seq_parameter_set_id);
  const bool vui = sps && sps->vui_parameters_present_flag;
  const bool nal = vui && sps->vui.nal_hrd_parameters_present_flag;
  // Either kind of HRD parameters is enough for the delays: with the NAL flag 0 and the VCL flag 1
  // they are present.
  const Timing timing{pt, vui && (nal || sps->vui.vcl_hrd_parameters_present_flag),
                      vui && sps->vui.pic_struct_present_flag};
  UpdateLines<Timing>(*this, kLines, items_, timing);

  // The record has room for three timestamps, as many as NumClockTS reaches.
  const int clocks = timing.structs ? std::min(AvcNumClockTs(pt.pic_struct), kMaxClocks) : 0;
  // Must run before the loop below, which takes its bound from clocks_.size() and uses it to index
  // pt.clock. The cap of three keeps that index inside the record.
  ResizeClocks(clocks);
  const int timeOffsetLength = nal ? sps->vui.nal_hrd.time_offset_length : 0;
  for (size_t i = 0; i < clocks_.size(); ++i) {
    const Stamp stamp{pt.clock[i], timing.structs, timeOffsetLength};
    // The flag's own line is present whenever pic_struct is, even if the flag is 0. The condition
    // line and the lines under it also need the flag to be set.
    SetBool(clocks_[i].flag, pt.clock[i].clock_timestamp_flag, timing.structs);
    SetLineColour(clocks_[i].condition, Flagged(stamp));
    UpdateLines<Stamp>(*this, kStampLines, clocks_[i].lines, stamp);
  }
  SetLineColour(loopClosing_, timing.structs);
}
