// Key decoder: keys, bare Esc, and escape sequences swallowed whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"

// Feeds byte strings to the decoder and checks how many bytes it uses and which key it reports. A
// swallowed sequence uses its bytes but gives KEY_NONE, while a count of 0 means that nothing can
// be decided yet, so the caller must wait for more bytes or settle the matter itself. The last
// test covers the separate step that cuts terminal replies out of a buffer and leaves the other
// bytes for this decoder.
static int decode(const std::string& bytes, int* key)
{
    return decode_key(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), key);
}

TEST(KeyDecoder, KeysAndSequences)
{
    // Bytes beyond the used count belong to the next call: "ab" uses 1 and leaves b. Two escapes
    // use only the first and report Esc, but with [A behind them all 4 bytes are one sequence. An
    // x10 mouse report is ESC [ M plus three raw bytes, so an escape byte among those three starts
    // nothing new.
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
        // A value no case expects, so the check on key also proves that the decoder sets it when
        // it uses 0 bytes.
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
        // Of the two final escapes, the first is decoded with the second behind it and uses 1
        // byte. The second is alone and gives 0, so the caller decides that it is Esc; without the
        // break, pos would stop moving and the loop would not end.
        if (used == 0) {
            keys.push_back(KEY_ESCAPE);  // lone ESC at the end of the read
            break;
        }
        keys.push_back(key);
        pos += static_cast<size_t>(used);
    }
    EXPECT_EQ(keys, (std::vector<int>{KEY_NONE, KEY_NONE, KEY_NONE, KEY_NONE, 'q', KEY_ESCAPE, KEY_ESCAPE}));
}

// The replies to the start-up queries read as nothing at all when they come
// late, among keys: the whole reply is one swallowed sequence.
TEST(KeyDecoder, StartUpRepliesAreSwallowedWhole)
{
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"mode 2026 reset", "\x1b[?2026;2$y"},
        {"mode 2026 not recognised", "\x1b[?2026;0$y"},
        {"cell size", "\x1b[6;15;8t"},
        {"device attributes", "\x1b[?62;22c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int key = 12345;
        // The added x must stay unread. The cell size reply has 9 bytes, so 9 of the 10 given must
        // be used.
        EXPECT_EQ(decode(c.bytes + "x", &key), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(key, KEY_NONE);
    }
}

// The replies taken out from among typed keys at start-up.
TEST(KeyDecoder, TakesRepliesFromAmongKeys)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string left;  // what stays for the key decoder
        // Without a matching reply these stay at -1, 0 and 0. The mode is the number after
        // "2026;", so 0 is an answer and differs from -1. The cell reply gives height before
        // width: 6;13;6t means 6 wide and 13 high.
        int sync_mode, cell_w, cell_h;
        bool device_attributes;
    } cases[] = {
        {"xterm: 2026 unknown, cell 6x13", "\x1b[?2026;0$y\x1b[6;13;6t\x1b[?64;1;2;6;9;15;22c", "", 0, 6, 13, true},
        {"supported (reset)", "\x1b[?2026;2$y\x1b[?62c", "", 2, 0, 0, true},
        {"supported (set)", "\x1b[?2026;1$y", "", 1, 0, 0, false},
        {"tmux: only device attributes", "\x1b[?1;2c", "", -1, 0, 0, true},
        {"keys typed before, a lone Esc last", "ab\x1b\x1b[?2026;2$y\x1b[6;16;8t\x1b[?62c", "ab\x1b", 2, 8, 16, true},
        {"keys between the replies", "\x1b[?2026;2$yq\x1b[A\x1b[6;16;8tz", "q\x1b[Az", 2, 8, 16, false},
        {"reply cut off: kept until the rest comes", "x\x1b[?2026;2", "x\x1b[?2026;2", -1, 0, 0, false},
        {"other modes are keys' business", "\x1b[?1049;1$y\x1b[8;50;80t", "\x1b[?1049;1$y\x1b[8;50;80t", -1, 0, 0, false},
        {"broken cell size", "\x1b[6;16t\x1b[6;;8t", "\x1b[6;16t\x1b[6;;8t", -1, 0, 0, false},
        {"device attributes without ?", "\x1b[c", "\x1b[c", -1, 0, 0, false},
    };
    // An escape typed just before a reply stays as a key, and incomplete or malformed replies stay
    // in the buffer byte for byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        TerminalReplies replies;
        int len = take_terminal_replies(bytes.data(), static_cast<int>(bytes.size()), &replies);
        // The buffer is edited in place: the kept bytes move to the front in their old order, and
        // only the first len of them count.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + len), c.left);
        EXPECT_EQ(replies.sync_mode, c.sync_mode);
        EXPECT_EQ(replies.cell_w, c.cell_w);
        EXPECT_EQ(replies.cell_h, c.cell_h);
        EXPECT_EQ(replies.device_attributes, c.device_attributes);
    }
}
