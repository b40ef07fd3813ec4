#pragma once
// The analyser never opens a window: what a message box would tell the user
// goes to a notifier the client sets, standard error until it does.

#include "bufferanalysis/model/picture_timing.h"

namespace vessrin {

// Replaces the notifier of the whole library; an empty one restores the
// standard-error default.
void SetNotifier(Notifier notifier);
void Notify(const char* text, const char* caption);
// The notifier in force, for the model's procedures.
Notifier CurrentNotifier();

// The texts and captions of the user's messages.
namespace text {
inline constexpr const char* kComponentNotFound = "Component is not founded:\n\n";
inline constexpr const char* kFormatNotSupported = "Format not supported!";
inline constexpr const char* kStreamErrors = "Stream have some errors. Analyse is not complete.";
inline constexpr const char* kCaptionInformation = "Information";
inline constexpr const char* kCaptionError = "Error";
inline constexpr const char* kCaptionDetectError = "Detect error!";
}  // namespace text

}  // namespace vessrin
