// SHA-256 against the standard's own examples and, for every length around
// the padding's block boundaries, against coreutils' sha256sum.
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/process.h"

TEST(Sha256, StandardExamples)
{
    const struct {
        const char* name;
        std::string message;
        const char* digest;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sha256_hex(c.message.data(), c.message.size()), c.digest);
    }
}

// The tail of a message is padded into one block or two: every length from 0
// to 130 bytes crosses both boundaries twice. Bytes of every value, 0x80 among them.
TEST(Sha256, EveryTailLengthMatchesSha256sum)
{
    if (run_command("sha256sum --version >/dev/null 2>&1").status != 0) {
        GTEST_SKIP() << "sha256sum is not installed";
    }
    std::string message;
    for (int i = 0; i <= 130; ++i) {
        SCOPED_TRACE(i);
        char hex[8];
        std::string printf_bytes;
        for (unsigned char c : message) {
            std::snprintf(hex, sizeof hex, "\\%03o", c);
            printf_bytes += hex;
        }
        const CommandResult r = run_command("printf '" + printf_bytes + "' | sha256sum");
        EXPECT_EQ(sha256_hex(message.data(), message.size()), r.output.substr(0, 64));
        message.push_back(static_cast<char>((i * 97 + 0x80) & 0xff));
    }
}
