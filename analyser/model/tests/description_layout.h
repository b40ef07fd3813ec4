#pragma once
// The layout of an element's description as text that shows every run's
// indent and colour, for goldens that pin them down: one line per line of
// the description, each run as "[indent 0xCOLOUR]text".

#include <string>

#include "analyser/model/syntax_element.h"

namespace model_test {

// Describes the element opened or closed for the moment of the call.
std::string Layout(const CSyntaxElement& element, bool open);

}  // namespace model_test
