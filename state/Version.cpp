/*
 * Joins literals into the version line; MELTRIX_VERSION must be a quoted string.
 */
#include "state/Version.h"

#ifndef MELTRIX_VERSION
#error "MELTRIX_VERSION comes from the project's version in CMakeLists.txt"
#endif

std::string versionText() {
    return " Meltrix V" MELTRIX_VERSION;
}
