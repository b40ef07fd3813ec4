#pragma once
// MaskEditModel: the text of a fixed-length edit that overwrites instead of
// inserting. One class character per position says what may be typed there
// ('0' a decimal digit, 'f' a hexadecimal digit, '-' a literal); the
// template holds '_' at an editable position and the literal elsewhere.
// Literals are stepped over by themselves, a refused character is dropped
// with a beep, and backspace puts back the character of the last text set.
// Without a mask the model is a plain inserting edit. No Qt here: the line
// edit widget forwards its keys and shows the text and caret.

#include <cstddef>
#include <functional>
#include <string>

class MaskEditModel {
 public:
  static constexpr char32_t kBackspace = 0x08;

  MaskEditModel() = default;
  virtual ~MaskEditModel() = default;
  MaskEditModel(const MaskEditModel&) = delete;
  MaskEditModel& operator=(const MaskEditModel&) = delete;

  // Sets the mask, the template and the first text; the mask is active after.
  virtual void InitMask() = 0;

  // The text typed over from now on, and the text backspace restores.
  void SetText(const std::string& text);
  // A character typed at the caret (printable characters and backspace).
  void Char(char32_t ch);
  // Whether a key press of the edit is swallowed: Insert and Delete, so
  // that the text keeps its length.
  static bool SwallowsKey(bool isInsert, bool isDelete) { return isInsert || isDelete; }

  // The caret, and the selection around it (start <= end). The widget
  // reports the user's moves with Select.
  void Select(size_t start, size_t end);
  size_t SelectionStart() const { return selStart_; }
  size_t SelectionEnd() const { return selEnd_; }
  size_t Caret() const { return selEnd_; }

  const std::string& Text() const { return text_; }
  const std::string& DefaultText() const { return defaultText_; }
  bool Enabled() const { return enabled_; }

  // Called for each refused key; nothing by default.
  void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

 protected:
  // Whether `ch` may stand at `position`, whose class character is `maskChar`.
  virtual bool IsValidChar(size_t position, char maskChar, char32_t ch) const = 0;
  void SetMask(const std::string& mask, const std::string& templ);

 private:
  static bool IsPrintable(char32_t ch) { return ch >= 0x20 && ch != 0x7F; }
  bool IsLiteral(size_t position) const { return position < template_.size() && template_[position] != '_'; }
  // The character checks of a typed character; false when it is dropped.
  bool Accepts(char32_t ch);
  // A character the edit sends itself: no checks, no stepping after it.
  void Apply(char32_t ch);
  void Overwrite(char ch);
  void Backspace();
  void InsertPlain(char32_t ch);
  void BackspacePlain();
  void Beep() const {
    if (beep_) beep_();
  }

  bool enabled_ = false;
  std::string text_;
  std::string mask_;
  std::string template_;
  std::string extraChars_;  // accepted anywhere; none in this program
  std::string defaultText_;
  size_t selStart_ = 0;
  size_t selEnd_ = 0;
  std::function<void()> beep_;
};
