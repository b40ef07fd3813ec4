#pragma once
// The program's components in its "dll" folder, registered at start when
// the class registry names none of them, so the program runs from a fresh
// build on a fresh machine.

#include <string>
#include <vector>

// Registers each shared object of `folder` whose file name no existing
// server entry of the class registry names; gives the files registered.
std::vector<std::string> RegisterUnnamedComponents(const std::string& folder);
