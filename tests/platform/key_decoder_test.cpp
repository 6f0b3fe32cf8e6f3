// Key decoder: keys, bare Esc, and escape sequences swallowed whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"

static int decode(const std::string& bytes, int* key)
{
    return decode_key(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), key);
}

TEST(KeyDecoder, KeysAndSequences)
{
    struct Case {
        const char* name;
        std::string bytes;
        int used;
        int key;
    } cases[] = {
        {"letter", "ab", 1, 'a'},
        {"delete", "\x7f", 1, 127},
        {"enter", "\r", 1, 13},
        {"nothing", "", 0, KEY_NONE},
        {"lone escape waits", "\x1b", 0, KEY_NONE},
        {"escape twice", "\x1b\x1b", 1, KEY_ESCAPE},
        {"up", "\x1b[A", 3, KEY_NONE},
        {"up then escape", "\x1b[A\x1b", 3, KEY_NONE},
        {"ctrl right", "\x1b[1;5C", 6, KEY_NONE},
        {"F5", "\x1b[15~", 5, KEY_NONE},
        {"F1 application mode", "\x1bOP", 3, KEY_NONE},
        {"down application mode", "\x1bOB", 3, KEY_NONE},
        {"alt up (rxvt)", "\x1b\x1b[A", 4, KEY_NONE},
        {"focus in", "\x1b[I", 3, KEY_NONE},
        {"focus out", "\x1b[O", 3, KEY_NONE},
        {"sgr mouse", "\x1b[<0;10;20M", 11, KEY_NONE},
        {"x10 mouse", "\x1b[M !!", 6, KEY_NONE},
        {"x10 mouse with escape byte", "\x1b[M\x1b!!", 6, KEY_NONE},
        {"colour reply (BEL)", "\x1b]11;rgb:0000/0000/0000\x07", 24, KEY_NONE},
        {"colour reply (ST)", "\x1b]11;rgb:0/0/0\x1b\\x", 16, KEY_NONE},
        {"alt x", "\x1bx", 2, KEY_NONE},
        {"broken sequence ends at escape", "\x1b[12\x1b", 4, KEY_NONE},
        {"incomplete csi", "\x1b[1;5", 0, KEY_NONE},
        {"incomplete x10 mouse", "\x1b[M !", 0, KEY_NONE},
        {"incomplete ss3", "\x1bO", 0, KEY_NONE},
        {"incomplete string", "\x1b]11;rgb", 0, KEY_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int key = 12345;
        EXPECT_EQ(decode(c.bytes, &key), c.used);
        EXPECT_EQ(key, c.key);
    }
}

TEST(KeyDecoder, StreamOfKeysFindsOnlyTheRealEsc)
{
    // Arrows, a mouse click, F2 and a letter, then Esc pressed twice.
    std::string stream = "\x1b[A\x1b[B\x1b[<0;1;1m\x1bOQq\x1b\x1b";
    std::vector<int> keys;
    size_t pos = 0;
    while (pos < stream.size()) {
        int key;
        int used = decode(stream.substr(pos), &key);
        if (used == 0) {
            keys.push_back(KEY_ESCAPE);  // lone ESC at the end of the read
            break;
        }
        keys.push_back(key);
        pos += static_cast<size_t>(used);
    }
    EXPECT_EQ(keys, (std::vector<int>{KEY_NONE, KEY_NONE, KEY_NONE, KEY_NONE, 'q', KEY_ESCAPE, KEY_ESCAPE}));
}
