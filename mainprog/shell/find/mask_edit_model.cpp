#include "mainprog/shell/find/mask_edit_model.h"

#include <algorithm>

void MaskEditModel::SetMask(const std::string& mask, const std::string& templ) {
  mask_ = mask;
  template_ = templ;
  enabled_ = true;
}

void MaskEditModel::SetText(const std::string& text) {
  defaultText_ = text;
  text_ = text;
  selStart_ = selEnd_ = 0;
}

void MaskEditModel::Select(size_t start, size_t end) {
  if (start > end) std::swap(start, end);
  selStart_ = std::min(start, text_.size());
  selEnd_ = std::min(end, text_.size());
}

void MaskEditModel::Char(char32_t ch) {
  if (!Accepts(ch)) return;
  Apply(ch);
  // Typing onto a literal steps over it, so the caret always waits on an
  // editable position.
  if (enabled_ && IsPrintable(ch) && IsLiteral(selEnd_)) Apply(static_cast<unsigned char>(template_[selEnd_]));
}

bool MaskEditModel::Accepts(char32_t ch) {
  if (!enabled_ || !IsPrintable(ch)) return true;
  selEnd_ = selStart_;
  size_t p = selStart_;
  if (p >= mask_.size()) {
    Beep();
    return false;
  }
  // Literals in a row ("0x") are all stepped over.
  while (IsLiteral(p)) {
    Apply(static_cast<unsigned char>(template_[p]));
    p = selEnd_;
  }
  if (ch < 0x80 && extraChars_.find(static_cast<char>(ch)) != std::string::npos) return true;
  if (p >= mask_.size() || !IsValidChar(p, mask_[p], ch)) {
    Beep();
    return false;
  }
  return true;
}

void MaskEditModel::Apply(char32_t ch) {
  if (enabled_ && IsPrintable(ch)) {
    // Accepted characters are ASCII: the mask classes and the literals.
    Overwrite(static_cast<char>(ch));
  } else if (enabled_ && ch == kBackspace) {
    Backspace();
  } else if (IsPrintable(ch)) {
    InsertPlain(ch);
  } else if (ch == kBackspace) {
    BackspacePlain();
  }
}

void MaskEditModel::Overwrite(char ch) {
  const size_t p = selStart_;
  if (p < text_.size()) {
    text_[p] = ch;
  } else if (text_.size() < mask_.size()) {
    text_.push_back(ch);
  } else {
    return;
  }
  selStart_ = selEnd_ = p + 1;
}

void MaskEditModel::Backspace() {
  const size_t s = selStart_;
  if (s != selEnd_ || s < 1 || s > text_.size()) {
    Beep();
    return;
  }
  // The character before the caret returns to its default, and the caret
  // moves back over it.
  selStart_ = selEnd_ = s - 1;
  if (s - 1 < defaultText_.size()) {
    Overwrite(defaultText_[s - 1]);
    selStart_ = selEnd_ = s - 1;
  }
}

void MaskEditModel::InsertPlain(char32_t ch) {
  // Without a mask only ASCII is kept: the texts read back are numbers.
  if (ch >= 0x80) {
    Beep();
    return;
  }
  text_.replace(selStart_, selEnd_ - selStart_, 1, static_cast<char>(ch));
  selStart_ = selEnd_ = selStart_ + 1;
}

void MaskEditModel::BackspacePlain() {
  if (selStart_ != selEnd_) {
    text_.erase(selStart_, selEnd_ - selStart_);
  } else if (selStart_ > 0) {
    text_.erase(--selStart_, 1);
  }
  selEnd_ = selStart_;
}
