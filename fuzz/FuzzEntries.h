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

// The fast parser entry: the bytes cut into lines as the receiver cuts them and fed straight to
// parseLine with the windows left out, idle and during live monitoring. Every plain record line
// ("d" and one number per recorded channel) must add exactly one record whose values are the
// readings converted as the model table says.
std::string runLines(const uint8_t* data, std::size_t size);

// The receive path with the cuts chosen by the input: byte 0 bit 0 live monitoring, byte 1 the
// number of pieces written before the rest (up to 32), then each piece's length less one; the
// rest is what the logger sends. Written piece by piece to the pseudo-terminal, it must leave what
// parseLine leaves with the same bytes.
std::string runPortCuts(const uint8_t* data, std::size_t size);

// Store contents built from the bytes (device type, unit, date order, recording mask, start,
// interval, readings up to 300 records) are saved, read back and saved again: both files must be
// the same bytes.
std::string runSaveLoad(const uint8_t* data, std::size_t size);

// The bytes as a data file, loaded into the store; a line holding only a form feed starts the
// next file, loaded after it. After each file the store stays inside its layout.
std::string runDataFile(const uint8_t* data, std::size_t size);

// The bytes as an ini file: the reader, its write-back, setValue, and the local settings and
// language file loaders on them.
std::string runIni(const uint8_t* data, std::size_t size);

}  // namespace fuzz
