#pragma once
// The settings as engine threads see them: the user interface publishes a
// copy after each change, and readers take the latest copy, which stays the
// same for as long as they hold it.

#include <memory>
#include <mutex>

#include "mainprog/backend/app_settings.h"

class SettingsStore {
 public:
  SettingsStore() : current_(std::make_shared<const AppSettings>()) {}

  void Publish(const AppSettings& settings) {
    auto copy = std::make_shared<const AppSettings>(settings);
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = std::move(copy);
  }
  std::shared_ptr<const AppSettings> Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const AppSettings> current_;
};
