#pragma once
// Diagnostic texts of the engine. They are discarded unless a test or a
// debugging session installs a sink.

namespace mpeg4dec {

using EngineTraceSink = void (*)(const char* text);

// printf-style; formats only when a sink is installed.
void EngineTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Installs a sink for the whole process (null: discard); returns the previous one.
EngineTraceSink SetEngineTraceSink(EngineTraceSink sink);

}  // namespace mpeg4dec
