#pragma once
// The names of the MPEG demultiplexer's container codes, as the file
// information shows them.

#include <cstdint>
#include <string>

// "TS", "PS", "ES", ...; the empty string for a code above the table.
std::string ContainerTypeText(int32_t code);
