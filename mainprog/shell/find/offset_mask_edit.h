#pragma once
// OffsetMaskEdit: a 64-bit byte offset typed as "0x" and 16 hexadecimal
// digits over a fixed text.

#include <cstdint>

#include "mainprog/shell/find/mask_edit_model.h"

class OffsetMaskEdit final : public MaskEditModel {
 public:
  void InitMask() override;
  // Shows `offset` as the text backspace returns to; false before InitMask.
  bool SetOffset(int64_t offset);
  // The offset the text shows; 0 before InitMask. Digits that do not parse
  // end their half.
  int64_t GetOffset() const;

 protected:
  bool IsValidChar(size_t position, char maskChar, char32_t ch) const override;
};
