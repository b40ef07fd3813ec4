#pragma once
// Numbers formatted as under a user's German desktop: LC_NUMERIC set to a
// locale whose decimal point is a comma, for as long as the object lives.
// The system's own de_DE locale is taken when it is installed; otherwise a
// locale holding only German numbers is compiled with localedef once per
// user into the temporary folder.

#include <string>

namespace test_support {

class DecimalCommaNumbers {
 public:
  DecimalCommaNumbers();
  ~DecimalCommaNumbers();
  DecimalCommaNumbers(const DecimalCommaNumbers&) = delete;
  DecimalCommaNumbers& operator=(const DecimalCommaNumbers&) = delete;

  // True while printf writes 0.5 as "0,5"; Why() says what failed otherwise.
  bool Active() const { return active_; }
  const std::string& Why() const { return why_; }

 private:
  std::string savedNumeric_;
  std::string savedLocPath_;
  bool hadLocPath_ = false;
  bool active_ = false;
  std::string why_;
};

}  // namespace test_support
