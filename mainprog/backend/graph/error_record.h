#pragma once
// The last error of a player: a text naming where it happened and its
// HRESULT. Written on the player thread and read by the control thread,
// hence the lock.

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>

#include "mainprog/backend/navigator_ports.h"
#include "platform/com/hresult.h"

class CErrorRecord {
 public:
  CErrorRecord() = default;
  CErrorRecord(std::string text, HRESULT code) : text_(std::move(text)), code_(code) {}
  CErrorRecord(const CErrorRecord& other);
  CErrorRecord& operator=(const CErrorRecord& other);
  virtual ~CErrorRecord() = default;

  virtual void Set(std::string text, HRESULT code);
  virtual void Clear();
  virtual std::string GetText() const;
  virtual HRESULT GetCode() const;
  // Shows the formatted record in a message box captioned "Error!".
  virtual void Show(Notifier* notifier) const;
  // With a system message for the code: "<text>\n(<message> hr = 0x<code>)\n"
  // when `size` is more than 7; else the text alone when `size` is more
  // than 3. Cut to size − 1 characters; answers whether it wrote.
  virtual bool Format(char* buffer, size_t size) const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
  HRESULT code_ = S_OK;
};
