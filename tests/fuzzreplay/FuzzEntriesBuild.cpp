// The fuzz targets' entries, built into this test too: each test program is made from the .cpp
// files of its own folder, so the shared source comes in here.
#include "fuzz/FuzzEntries.cpp"
