#pragma once
// The one conversion from the back end's UTF-8 text to what Qt shows.

#include <QString>
#include <string>

inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }
