/*
 * Turns a frame record, a chart maximum and the dialog's state into plain values for the dialog to
 * show, keeping nothing between calls.
 */
#include "mainprog/shell/maindlg/frame_info.h"

#include "mainprog/backend/statistics_texts.h"

FrameInfoTexts FrameInfoOf(const std::optional<FrameRecord>& frame, int64_t duration) {
  FrameInfoTexts texts;
  if (!frame) return texts;
  texts.displayNumber = FormatGroupedInt(frame->number);
  texts.streamNumber = FormatGroupedInt(frame->index);
  texts.gop = FormatGroupedInt(frame->gop);
  texts.size = FormatGroupedInt(frame->size);
  const std::string time = FormatReferenceTime(frame->time);
  texts.time = time + " / " + FormatReferenceTime(duration);
  texts.offset = FormatHex64(frame->offset);
  texts.captionSuffix = " (" + time + ")";
  texts.type = frame->type;
  return texts;
}

ChartLabels ChartLabelsOf(int32_t chartMaximum) {
  // The division truncates before the multiplying, so a maximum of 10 gives 2, 4, 6 and 10, with
  // the half at 4 and not 5.
  const int64_t q = chartMaximum / 4;
  return {std::to_string(q), std::to_string(2 * q), std::to_string(3 * q), std::to_string(chartMaximum)};
}

InfoPageFill InfoPagesToFill(bool force, int32_t shownPage, bool playing, bool internalMode, bool updateStatWhenPlay) {
  enum { kFile = 0, kPicture = 1, kHeaders = 2, kMb = 3 };
  InfoPageFill fill;
  fill.picture = true;
  // `force` overrides both the shown page and playing; the picture page, set above, is refilled on
  // either path.
  if (force) {
    fill.file = fill.headers = fill.mb = true;
    return fill;
  }
  fill.file = shownPage == kFile;
  fill.headers = shownPage == kHeaders && (!playing || (internalMode && updateStatWhenPlay));
  fill.mb = shownPage == kMb;
  return fill;
}
