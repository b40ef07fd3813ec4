#pragma once
// Writes a whole text file so that a failure leaves any existing file as it
// was: the text goes to a temporary file beside the target, which then
// replaces it. A target that exists but may not be written is refused.

#include <functional>
#include <string>
#include <string_view>

bool WriteTextFileReplacing(const std::string& path, const std::string& text);

// The same for a text too large to hold whole: `produce` hands the text's
// pieces in order to the writer it is given, which returns false once a
// write failed; `produce` returns false to give up.
using TextPieceWriter = std::function<bool(std::string_view piece)>;
bool WriteTextFileReplacing(const std::string& path, const std::function<bool(const TextPieceWriter&)>& produce);
