#include "tests/support/decimal_comma.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

namespace {

// The system's German locale, when it is installed.
constexpr const char* kSystemLocale = "de_DE.UTF-8";
// Ours otherwise: only the numbers, German style.
constexpr const char* kOwnLocale = "veloran_decimal_comma";
constexpr const char* kOwnLocaleSource =
    "comment_char %\n"
    "escape_char /\n"
    "LC_NUMERIC\n"
    "decimal_point \",\"\n"
    "thousands_sep \".\"\n"
    "grouping 3;3\n"
    "END LC_NUMERIC\n";

bool CommaIsTheDecimalPoint() {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  return std::string(text) == "0,5";
}

// A folder holding kOwnLocale, compiled once per user; empty when localedef
// could not make it.
std::string CompiledLocales(std::string* why) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("veloran-locales-" + std::to_string(getuid()));
  if (fs::exists(folder / kOwnLocale / "LC_NUMERIC")) return folder.string();
  std::error_code ec;
  fs::create_directories(folder, ec);
  // Compiled beside and renamed into place: tests running at once never see
  // half a locale.
  const std::string unique = std::to_string(getpid());
  const fs::path source = folder / ("source-" + unique);
  const fs::path building = folder / ("building-" + unique);
  if (FILE* f = std::fopen(source.c_str(), "w")) {
    std::fputs(kOwnLocaleSource, f);
    std::fclose(f);
  }
  // -c: the other categories are left undefined on purpose (localedef then
  // says 1 and still writes the locale).
  const std::string command =
      "localedef -c -i '" + source.string() + "' '" + building.string() + "' >/dev/null 2>&1";
  (void)std::system(command.c_str());
  fs::remove(source, ec);
  if (!fs::exists(building / "LC_NUMERIC")) {
    *why = "localedef could not compile a decimal-comma locale";
    fs::remove_all(building, ec);
    return {};
  }
  fs::rename(building, folder / kOwnLocale, ec);
  fs::remove_all(building, ec);  // another test was first
  return folder.string();
}

}  // namespace

DecimalCommaNumbers::DecimalCommaNumbers() {
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  savedNumeric_ = numeric ? numeric : "C";
  if (const char* path = std::getenv("LOCPATH")) {
    savedLocPath_ = path;
    hadLocPath_ = true;
  }
  if (std::setlocale(LC_NUMERIC, kSystemLocale) && CommaIsTheDecimalPoint()) {
    active_ = true;
    return;
  }
  const std::string folder = CompiledLocales(&why_);
  if (folder.empty()) return;
  setenv("LOCPATH", folder.c_str(), 1);
  active_ = std::setlocale(LC_NUMERIC, kOwnLocale) && CommaIsTheDecimalPoint();
  if (!active_) why_ = "the compiled locale does not write a decimal comma";
}

DecimalCommaNumbers::~DecimalCommaNumbers() {
  if (hadLocPath_)
    setenv("LOCPATH", savedLocPath_.c_str(), 1);
  else
    unsetenv("LOCPATH");
  std::setlocale(LC_NUMERIC, savedNumeric_.c_str());
}

}  // namespace test_support
