#pragma once
// Writes a whole text file so that a failure leaves any existing file as it
// was: the text goes to a temporary file beside the target, which then
// replaces it. A target that exists but may not be written is refused.

#include <string>

bool WriteTextFileReplacing(const std::string& path, const std::string& text);
