#pragma once
// What the fuzz targets and the corpus replay test run on one input. Each entry brings the state
// it touches back to a known start, feeds the bytes to the program's own code and checks what
// must hold afterwards. The result is empty when everything held, else what broke, so the fuzzer
// can abort on it and the replay test can name the file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Once per process, after the toolkit is up: the record store, the main and table windows and
// the pseudo-terminal that stands in for the logger. False when any of them is missing.
bool setUpOnce();

// The bytes as they come from the logger: cut into lines the way the receiver cuts them and fed
// to parseLine, then written to the open port for the real receive path; both outside and during
// live monitoring. The two paths must leave the same state, the store must stay inside its
// layout, and the program may answer with nothing but "Q\r".
std::string runParser(const uint8_t* data, std::size_t size);

// The bytes as a data file, loaded into the store; a line holding only a form feed starts the
// next file, loaded after it. After each file the store stays inside its layout.
std::string runDataFile(const uint8_t* data, std::size_t size);

// The bytes as an ini file: the reader, its write-back, setValue, and the local settings and
// language file loaders on them.
std::string runIni(const uint8_t* data, std::size_t size);

}  // namespace fuzz
