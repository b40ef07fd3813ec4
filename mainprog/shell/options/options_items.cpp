/*
 * Pairs each colour name offered to the user with the address of its field, and resets the four
 * colour records behind those names. The list is plain data, so a caller edits a colour by writing
 * through the pointer.
 */
#include "mainprog/shell/options/options_items.h"

// The result points into `s` and must not outlive it; a copy of the settings needs a list of its
// own. The order given here is the order of the rows on the page, and the tests check both it and
// the names.
std::vector<ColourItem> ColourItems(AppSettings& s) {
  // These have to be references: with copies, the addresses returned below would dangle.
  ChartBarColors& c = s.m_chartBarColors;
  Mpeg2Colors& m2 = s.m_mpeg2Colors;
  AvcColors& avc = s.m_avcColors;
  Mpeg4Colors& m4 = s.m_mpeg4Colors;
  return {
      {"ChartBar.Background", &c.m_clrBkGround},
      {"ChartBar.FrameI", &c.m_clrIFrame},
      {"ChartBar.FrameP", &c.m_clrPFrame},
      {"ChartBar.FrameB", &c.m_clrBFrame},
      {"ChartBar.MVSize", &c.m_clrMVSize},
      {"ChartBar.TransformCoefficient", &c.m_clrTCoeffSize},
      {"BitrateLines.Average", &c.m_clrBRAvg},
      {"BitrateLines.Instant", &c.m_clrBRMom},
      {"BitrateLines.Current", &c.m_clrBRCur},
      {"MPEG2.IntraBlock", &m2.m_clrIntraBlk},
      {"MPEG2.ForwardBlock", &m2.m_clrForwardBlk},
      {"MPEG2.BackwardBlock", &m2.m_clrBackwardBlk},
      {"MPEG2.InterSkipBlock", &m2.m_clrInterSkip},
      {"MPEG2.MVForwardFrame", &m2.m_clrFrwFrame},
      {"MPEG2.MVBackwardFrame", &m2.m_clrBkwFrame},
      {"MPEG2.MVForwardTopField", &m2.m_clrFrwTopField},
      {"MPEG2.MVBackwardTopField", &m2.m_clrBkwTopField},
      {"MPEG2.MVForwardBottomField", &m2.m_clrFrwBotField},
      {"MPEG2.MVBackwardBottomField", &m2.m_clrBkwBotField},
      {"MPEG2.DMVTopField", &m2.m_clrDMVTopField},
      {"MPEG2.DMVBotField", &m2.m_clrDMVBotField},
      {"AVC.IntraBlock", &avc.m_clrIntraBlk},
      {"AVC.Intra8x8Block", &avc.m_clrIntra8x8Blk},
      {"AVC.InterBlock", &avc.m_clrInterBlk},
      {"AVC.DirectBlock", &avc.m_clrDirectBlk},
      {"AVC.InterSkipBlock", &avc.m_clrInterSkipBlk},
      {"AVC.MVL0", &avc.m_clrMVL0},
      {"AVC.MVL1", &avc.m_clrMVL1},
      {"MPEG4.IntraBlock", &m4.m_clrIntraBlk},
      {"MPEG4.InterForwardBlock", &m4.m_clrInterForwardBlk},
      {"MPEG4.InterBackwardBlock", &m4.m_clrInterBackwardBlk},
      {"MPEG4.DirectBlock", &m4.m_clrDirectBlk},
      {"MPEG4.InterSkipBlock", &m4.m_clrInterSkipBlk},
      {"MPEG4.MVForward", &m4.m_clrMVForward},
      {"MPEG4.MVBackward", &m4.m_clrMVBackward},
  };
}

// Resets the records in place, so a list made earlier by ColourItems() stays valid and shows the
// new values.
void SetDefaultColours(AppSettings& s) {
  s.m_chartBarColors.SetDefaults();
  s.m_mpeg2Colors.SetDefaults();
  s.m_avcColors.SetDefaults();
  s.m_mpeg4Colors.SetDefaults();
}
