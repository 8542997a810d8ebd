#pragma once
// The program's version as the user sees it.

#include <string>

// " Meltrix V<version>": the About box's version line; a report names the program with it.
std::string versionText();
