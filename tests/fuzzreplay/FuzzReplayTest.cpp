// Every file of each fuzz corpus, run through the same entry as its fuzz target: the seeds, what
// the fuzzer kept, and the reproducers of every fault it found.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"

namespace {

using Entry = std::string (*)(const uint8_t*, std::size_t);

// Pairs a corpus folder under fuzz/corpus with the entry its files are fed to. The entry answers
// with an empty string when an input passes; other text makes the test fail and is shown.
struct Corpus {
    const char* target;
    Entry entry;
};
// GoogleTest finds this by argument-dependent lookup and prints the target's name instead of the
// struct's raw bytes.
void PrintTo(const Corpus& corpus, std::ostream* out) {
    *out << corpus.target;
}

std::vector<std::filesystem::path> corpusFiles(const char* target) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder =
        std::filesystem::path(MELTRIX_SOURCE_DIR) / "fuzz" / "corpus" / target;
    // With an error_code a missing folder yields an empty list instead of an exception, and the
    // caller's ASSERT_FALSE then names the target.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the order of failures the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzCorpus : public ::testing::TestWithParam<Corpus> {};

TEST_P(FuzzCorpus, EveryFileKeepsTheInvariants) {
    ASSERT_TRUE(fuzz::setUpOnce());
    const std::vector<std::filesystem::path> files = corpusFiles(GetParam().target);
    ASSERT_FALSE(files.empty()) << "no corpus for " << GetParam().target;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(GetParam().entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "")
            << path.filename().string();
    }
}

// The name generator drops the five characters of "fuzz_", so "fuzz_port_cuts" becomes
// "port_cuts". A shorter target name would make substr throw.
INSTANTIATE_TEST_SUITE_P(
    Targets, FuzzCorpus,
    ::testing::Values(Corpus{"fuzz_parser", &fuzz::runParser}, Corpus{"fuzz_lines", &fuzz::runLines},
                      Corpus{"fuzz_port_cuts", &fuzz::runPortCuts},
                      Corpus{"fuzz_datafile", &fuzz::runDataFile},
                      Corpus{"fuzz_saveload", &fuzz::runSaveLoad}, Corpus{"fuzz_ini", &fuzz::runIni}),
    [](const ::testing::TestParamInfo<Corpus>& info) { return std::string(info.param.target).substr(5); });

}  // namespace
