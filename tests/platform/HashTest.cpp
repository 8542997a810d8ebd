// SHA-256 against the published vectors and against sha256sum for every length around the
// 64-byte block and its 56-byte padding limit, whole and fed in uneven pieces: the hashes of
// saved files, kept downloads and signatures all come from here.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/Hash.h"

namespace {

std::string sha256sum(const std::string& bytes) {
    const std::string path = "/tmp/meltrix-hash-" + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary) << bytes;
    std::string out;
    FILE* pipe = ::popen(("sha256sum '" + path + "'").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[128];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    std::remove(path.c_str());
    return out.substr(0, 64);
}

std::string pieces(const std::string& bytes, size_t step) {
    ui::Sha256 hash;
    for (size_t at = 0; at < bytes.size(); at += step) {
        hash.add(bytes.data() + at, std::min(step, bytes.size() - at));
    }
    return hash.hex();
}

TEST(Sha256, PublishedVectors) {
    struct Case {
        std::string bytes;
        const char* hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::Sha256Hex(c.bytes), c.hex) << c.bytes.size() << " bytes";
        EXPECT_EQ(pieces(c.bytes, 7), c.hex) << c.bytes.size() << " bytes in pieces";
    }
}

TEST(Sha256, EveryLengthAroundTheBlockMatchesSha256sum) {
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    for (size_t length = 0; length <= bytes.size(); ++length) {
        const std::string part = bytes.substr(0, length);
        const std::string expected = sha256sum(part);
        ASSERT_EQ(expected.size(), 64u) << "sha256sum ran";
        EXPECT_EQ(ui::Sha256Hex(part), expected) << length << " bytes";
        // Pieces that straddle the block edge and one that fills it exactly.
        for (size_t step : {1u, 63u, 64u, 65u}) {
            EXPECT_EQ(pieces(part, step), expected) << length << " bytes in pieces of " << step;
        }
    }
}

TEST(Sha256, EmptyPiecesChangeNothingAndHexCanBeTakenTwice) {
    ui::Sha256 hash;
    hash.add(nullptr, 0);
    hash.add("ab", 2);
    hash.add("", 0);
    hash.add("c", 1);
    const std::string first = hash.hex();
    EXPECT_EQ(first, ui::Sha256Hex("abc"));
    EXPECT_EQ(hash.hex(), first);
}

}  // namespace
