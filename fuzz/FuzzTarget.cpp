// libFuzzer glue shared by the fuzz targets: FUZZ_ENTRY names the entry the target runs.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzEntries.h"
#include "platform/Ui.h"

#ifndef FUZZ_ENTRY
#error "FUZZ_ENTRY must name one of the entries of fuzz/FuzzEntries.h"
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Only the program name: the fuzzer's own options are no business of the toolkit.
    char* name[] = {argc != nullptr && *argc > 0 ? (*argv)[0] : const_cast<char*>("fuzz"), nullptr};
    if (ui::InitRunTime(1, name) != 0 || !fuzz::setUpOnce()) {
        std::fprintf(stderr, "fuzz: cannot set up the toolkit, the windows or the pseudo-terminal\n");
        std::abort();
    }
    return 0;
}

namespace {
// MELTRIX_FUZZ_TOLERATE: '|'-separated pieces of messages of faults already reported, so that a
// run can look past them for new ones.
bool tolerated(const std::string& broken) {
    const char* list = std::getenv("MELTRIX_FUZZ_TOLERATE");
    if (list == nullptr) return false;
    const std::string pieces = list;
    std::size_t begin = 0;
    while (begin <= pieces.size()) {
        std::size_t end = pieces.find('|', begin);
        if (end == std::string::npos) end = pieces.size();
        if (end > begin && broken.find(pieces.substr(begin, end - begin)) != std::string::npos) return true;
        begin = end + 1;
    }
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken = FUZZ_ENTRY(data, size);
    if (!broken.empty() && !tolerated(broken)) {
        std::fprintf(stderr, "fuzz: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
