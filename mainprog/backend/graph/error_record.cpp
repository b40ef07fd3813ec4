/*
 * Stores an error text with its HRESULT under a mutex and turns the pair into a message for the
 * user. Show formats into a 256-byte buffer and passes the result to the notifier; without a
 * notifier, or when Format writes nothing, it shows nothing.
 */
#include "mainprog/backend/graph/error_record.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <cstring>

#include "platform/com/system_message.h"

CErrorRecord::CErrorRecord(const CErrorRecord& other) {
  std::lock_guard lock(other.mutex_);
  text_ = other.text_;
  code_ = other.code_;
}

CErrorRecord& CErrorRecord::operator=(const CErrorRecord& other) {
  if (this == &other) return *this;
  // Both mutexes are taken in one step, so two records assigned to each other at the same time
  // cannot deadlock.
  std::scoped_lock lock(mutex_, other.mutex_);
  text_ = other.text_;
  code_ = other.code_;
  return *this;
}

void CErrorRecord::Set(std::string text, HRESULT code) {
  std::lock_guard lock(mutex_);
  text_ = std::move(text);
  code_ = code;
}

void CErrorRecord::Clear() { Set({}, S_OK); }

std::string CErrorRecord::GetText() const {
  std::lock_guard lock(mutex_);
  return text_;
}

HRESULT CErrorRecord::GetCode() const {
  std::lock_guard lock(mutex_);
  return code_;
}

void CErrorRecord::Show(Notifier* notifier) const {
  char buffer[256];
  if (notifier && Format(buffer, sizeof buffer)) notifier->Message(buffer, "Error!", MessageIcon::kError);
}

bool CErrorRecord::Format(char* buffer, size_t size) const {
  if (!buffer) return false;
  const std::string text = GetText();
  const HRESULT code = GetCode();
  const std::string message = SystemMessageText(code);
  std::string formatted;
  if (!message.empty()) {
    if (size <= 7) return false;
    formatted = fmt::sprintf("%s\n(%s hr = 0x%x)\n", text, message, static_cast<uint32_t>(code));
  } else {
    if (size <= 3) return false;
    formatted = text;
  }
  // The size checks above keep size − 1 from wrapping round. A formatted text of 300 characters in
  // Show's buffer is cut to 255 plus the terminating zero.
  const size_t length = std::min(formatted.size(), size - 1);
  std::memcpy(buffer, formatted.data(), length);
  buffer[length] = '\0';
  return true;
}
