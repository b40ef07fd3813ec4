#pragma once
// The colour schemes of the chart bar and of the three codec views'
// overlays, with their defaults and their registry values
// ("<prefix>::<field>").

#include "platform/gui/colorref.h"
#include "platform/registry/registry.h"

// The chart bar and type picture of a picture whose type is unknown: one
// fixed colour, apart from the three types' own.
constexpr COLORREF kUnknownTypeColour = 0x808080;

struct ChartBarColors {
  ChartBarColors() { SetDefaults(); }
  void SetDefaults();
  void Save(HKEY key) const;
  void Load(HKEY key);

  COLORREF m_clrIFrame, m_clrPFrame, m_clrBFrame, m_clrBkGround, m_clrMVSize;
  COLORREF m_clrIPredSize;  // fixed: neither stored nor offered
  COLORREF m_clrTCoeffSize, m_clrBRAvg, m_clrBRMom, m_clrBRCur;
};

struct Mpeg2Colors {
  Mpeg2Colors() { SetDefaults(); }
  void SetDefaults();
  void Save(HKEY key) const;
  void Load(HKEY key);

  COLORREF m_clrIntraBlk, m_clrForwardBlk, m_clrBackwardBlk, m_clrInterSkip, m_clrFrwFrame, m_clrBkwFrame,
      m_clrFrwTopField, m_clrBkwTopField, m_clrFrwBotField, m_clrBkwBotField, m_clrDMVTopField, m_clrDMVBotField;
};

struct AvcColors {
  AvcColors() { SetDefaults(); }
  void SetDefaults();
  void Save(HKEY key) const;
  void Load(HKEY key);

  COLORREF m_clrIntraBlk, m_clrIntra8x8Blk, m_clrInterBlk, m_clrDirectBlk, m_clrInterSkipBlk, m_clrMVL0, m_clrMVL1;
};

struct Mpeg4Colors {
  Mpeg4Colors() { SetDefaults(); }
  void SetDefaults();
  void Save(HKEY key) const;
  void Load(HKEY key);

  COLORREF m_clrIntraBlk, m_clrInterForwardBlk, m_clrInterBackwardBlk, m_clrDirectBlk, m_clrInterSkipBlk,
      m_clrMVForward, m_clrMVBackward;
};
