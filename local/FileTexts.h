#pragma once
// Why a file could not be opened or saved, in the user's words: every reader and saver says it
// the same way.

#include <string>

#include "platform/AtomicFile.h"
#include "platform/FileOpen.h"

// The reason an open failed.
std::string fileProblemText(fileopen::Problem problem, int error);
// The reason atomicfile::write replaced nothing; empty when it did replace the file.
std::string saveRefusalText(const atomicfile::Outcome& outcome);
