// Key decoder: keys, bare Esc, escape sequences swallowed whole whatever
// their length, broken sequences, the start-up replies among keys, and a
// sequence split across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

constexpr int ESC_KEY = KEY_ESCAPE;

// What decoding a read gives: its keys, then whether the decoder is left
// inside a sequence, then what the end of the input makes of a lone ESC.
struct Decoded {
    std::vector<int> keys;
    bool in_sequence = false;
};

Decoded decode_read(KeyDecoder* decoder, const std::string& bytes)
{
    Decoded out;
    for (char c : bytes) {
        int key = decode_key_byte(decoder, static_cast<uint8_t>(c));
        if (key != KEY_NONE) {
            out.keys.push_back(key);
        }
    }
    out.in_sequence = key_decoder_in_sequence(*decoder);
    int key = decode_key_end(decoder);
    if (key != KEY_NONE) {
        out.keys.push_back(key);
    }
    return out;
}

Decoded decode(const std::string& bytes)
{
    KeyDecoder decoder;
    return decode_read(&decoder, bytes);
}

std::string repeat(const std::string& piece, size_t total)
{
    std::string s;
    while (s.size() < total) {
        s += piece;
    }
    return s;
}

}  // namespace

TEST(KeyDecoder, KeysAndSequences)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> keys;
        bool in_sequence;  // left waiting for the rest
    } cases[] = {
        {"letters", "ab", {'a', 'b'}, false},
        {"delete", "\x7f", {127}, false},
        {"enter", "\r", {13}, false},
        {"nothing", "", {}, false},
        {"lone escape at the end", "\x1b", {ESC_KEY}, false},
        {"escape twice", "\x1b\x1b", {ESC_KEY}, false},
        {"escape three times", "\x1b\x1b\x1b", {ESC_KEY, ESC_KEY}, false},
        {"up", "\x1b[A", {}, false},
        {"up then escape", "\x1b[A\x1b", {ESC_KEY}, false},
        {"ctrl right", "\x1b[1;5C", {}, false},
        {"F5", "\x1b[15~", {}, false},
        {"F1 application mode", "\x1bOP", {}, false},
        {"down application mode", "\x1bOB", {}, false},
        {"alt up (rxvt)", "\x1b\x1b[A", {}, false},
        {"alt F1 (rxvt)", "\x1b\x1bOP", {}, false},
        {"escape then alt x", "\x1b\x1bx", {ESC_KEY}, false},
        {"focus in", "\x1b[I", {}, false},
        {"focus out", "\x1b[O", {}, false},
        {"sgr mouse", "\x1b[<0;10;20M", {}, false},
        {"x10 mouse", "\x1b[M !!", {}, false},
        {"x10 mouse with escape and q bytes", "\x1b[M\x1bqQz", {'z'}, false},
        {"colour reply (BEL)", "\x1b]11;rgb:0000/0000/0000\x07", {}, false},
        {"colour reply (ST)", "\x1b]11;rgb:0/0/0\x1b\\x", {'x'}, false},
        {"alt x", "\x1bx", {}, false},
        {"alt q is no q", "\x1bq", {}, false},
        {"cursor style ends in q", "\x1b[2 q", {}, false},
        {"broken csi ends at escape", "\x1b[12\x1b", {ESC_KEY}, false},
        {"broken csi ends at a control byte", "\x1b[12\rx", {13, 'x'}, false},
        {"broken ss3 ends at a control byte", "\x1bO\ry", {13, 'y'}, false},
        {"string ended by another sequence", "\x1b]junk q\x1b[Az", {'z'}, false},
        {"string ended by a bare ESC, then another string", "\x1b]4;1;rgb:0/0/0\x1b\x1b]4;2;rgb:0/0/0\x07z", {'z'}, false},
        {"incomplete csi", "\x1b[1;5", {}, true},
        {"incomplete x10 mouse", "\x1b[M !", {}, true},
        {"incomplete ss3", "\x1bO", {}, true},
        {"incomplete string", "\x1b]11;rgb", {}, true},
        {"string cut at its ST", "\x1b]11;rgb\x1b", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.bytes);
        EXPECT_EQ(d.keys, c.keys);
        EXPECT_EQ(d.in_sequence, c.in_sequence);
    }
}

TEST(KeyDecoder, StreamOfKeysFindsOnlyTheRealEsc)
{
    // Arrows, a mouse click, F2 and a letter, then Esc pressed twice.
    Decoded d = decode("\x1b[A\x1b[B\x1b[<0;1;1m\x1bOQq\x1b\x1b");
    EXPECT_EQ(d.keys, (std::vector<int>{'q', ESC_KEY}));
}

// Whatever comes before it, the Esc after it is read: long replies, unknown
// and broken sequences are skipped to their end, and nothing inside them (a
// q, an ESC of a string) reads as a key that ends the show.
TEST(KeyDecoder, LongUnknownAndBrokenSequencesThenEsc)
{
    const std::string digits5000 = repeat("1234567890", 5000);
    const std::string noise64k = repeat("q;Q?9 q", 65536);  // parameter, intermediate and final-like bytes
    const std::string paste = repeat("lorem ipsum ", 3000).substr(0, 3000);
    const std::vector<int> paste_keys(paste.begin(), paste.end());
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> keys_before_esc;
    } cases[] = {
        {"cell size with a 5,000-digit parameter", "\x1b[6;" + digits5000 + ";8t", {}},
        {"mode reply with a 5,000-digit parameter", "\x1b[?2026;" + digits5000 + "$y", {}},
        {"csi of 64 KiB of parameters", "\x1b[" + repeat("1;", 65536) + "m", {}},
        {"osc of 64 KiB ended by BEL", "\x1b]" + noise64k + "\x07", {}},
        {"dcs of 64 KiB ended by ST", "\x1bP" + noise64k + "\x1b\\", {}},
        {"apc of 64 KiB ended by ST", "\x1b_" + noise64k + "\x1b\\", {}},
        {"pm", "\x1b^privacy q\x1b\\", {}},
        {"unknown csi final", "\x1b[?1;2;3;4;5;6;7z", {}},
        {"secondary device attributes", "\x1b[>0;276;0c", {}},
        {"csi with many intermediates", "\x1b[1 !\"#$%q", {}},
        {"csi broken by a UTF-8 byte", "\x1b[1;2\xc3\xa9", {0xc3, 0xa9}},
        {"csi broken by NUL", std::string("\x1b[4\0", 4), {0}},
        {"a paste of 3,000 characters", paste, paste_keys},
        {"a reply after an Esc typed while loading", "\x1b\x1b[?2026;2$y", {ESC_KEY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.bytes + "\x1b");
        std::vector<int> expected = c.keys_before_esc;
        expected.push_back(ESC_KEY);
        EXPECT_EQ(d.keys, expected);
    }
}

// A sequence whose rest never came is dropped; one that began ESC ESC [
// was the Esc key followed by a reply cut on its way.
TEST(KeyDecoder, DroppedSequenceGivesBackAnEscBeforeIt)
{
    struct Case {
        const char* name;
        std::string bytes;
        int dropped;
    } cases[] = {
        {"a cut reply", "\x1b[0", KEY_NONE},
        {"Esc, then a cut reply", "\x1b\x1b[0", ESC_KEY},
        {"a cut string", "\x1b]4;1;rgb:", KEY_NONE},
        {"a cut application key", "\x1bO", KEY_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        for (char b : c.bytes) {
            EXPECT_EQ(decode_key_byte(&decoder, static_cast<uint8_t>(b)), KEY_NONE);
        }
        ASSERT_TRUE(key_decoder_in_sequence(decoder));
        EXPECT_EQ(key_decoder_drop_sequence(&decoder), c.dropped);
        EXPECT_EQ(decode_key_byte(&decoder, 'x'), 'x') << "keys count again";
    }
}

// A sequence split across reads is still one sequence: what the reads give
// together is what the whole gives at once.
TEST(KeyDecoder, SequenceSplitAcrossReads)
{
    const std::string stream = "a\x1b[15~\x1b]11;rgb:0/0/0\x1b\\\x1b[M !!\x1bOPb\x1b[?2026;2$yc";
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        KeyDecoder decoder;
        std::vector<int> keys;
        for (size_t i = 0; i < stream.size(); ++i) {
            if (i == cut && !key_decoder_escape_pending(decoder)) {
                // The end of a read; after an ESC the caller waits for the rest first.
                EXPECT_EQ(decode_key_end(&decoder), KEY_NONE);
            }
            int key = decode_key_byte(&decoder, static_cast<uint8_t>(stream[i]));
            if (key != KEY_NONE) {
                keys.push_back(key);
            }
        }
        EXPECT_EQ(keys, (std::vector<int>{'a', 'b', 'c'}));
        EXPECT_EQ(decoder.replies.sync_mode, 2);
    }
}

// The replies to the start-up queries, taken from among typed keys: noted
// when whole and well formed, and no keys either way.
TEST(KeyDecoder, TakesRepliesFromAmongKeys)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> keys;
        int sync_mode, cell_w, cell_h;
        bool device_attributes;
    } cases[] = {
        {"xterm: 2026 unknown, cell 6x13", "\x1b[?2026;0$y\x1b[6;13;6t\x1b[?64;1;2;6;9;15;22c", {}, 0, 6, 13, true},
        {"supported (reset)", "\x1b[?2026;2$y\x1b[?62c", {}, 2, 0, 0, true},
        {"supported (set)", "\x1b[?2026;1$y", {}, 1, 0, 0, false},
        {"tmux: only device attributes", "\x1b[?1;2c", {}, -1, 0, 0, true},
        {"keys typed before, a lone Esc last", "ab\x1b\x1b[?2026;2$y\x1b[6;16;8t\x1b[?62c", {'a', 'b', ESC_KEY}, 2, 8, 16, true},
        {"keys between the replies", "\x1b[?2026;2$yq\x1b[A\x1b[6;16;8tz", {'q', 'z'}, 2, 8, 16, false},
        {"reply cut off", "x\x1b[?2026;2", {'x'}, -1, 0, 0, false},
        {"other modes and window reports", "\x1b[?1049;1$y\x1b[8;50;80t", {}, -1, 0, 0, false},
        {"broken cell size", "\x1b[6;16t\x1b[6;;8t", {}, -1, 0, 0, false},
        {"cell size with a 7-digit parameter", "\x1b[6;1000016;8t", {}, -1, 0, 0, false},
        {"cell size with a 5,000-digit parameter", "\x1b[6;" + repeat("9", 5000) + ";8t", {}, -1, 0, 0, false},
        {"cell size with a fourth parameter", "\x1b[6;16;8;1t", {}, -1, 0, 0, false},
        {"mode reply without $", "\x1b[?2026;2y", {}, -1, 0, 0, false},
        {"device attributes without ?", "\x1b[c", {}, -1, 0, 0, false},
        {"device attributes, ? not first", "\x1b[1?c", {}, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        std::vector<int> keys = decode_read(&decoder, c.bytes).keys;
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(decoder.replies.sync_mode, c.sync_mode);
        EXPECT_EQ(decoder.replies.cell_w, c.cell_w);
        EXPECT_EQ(decoder.replies.cell_h, c.cell_h);
        EXPECT_EQ(decoder.replies.device_attributes, c.device_attributes);
    }
}

// Answers to the device status question are counted wherever they come,
// never read as keys; an Esc typed just before one is still the Esc key.
TEST(KeyDecoder, CountsStatusAnswers)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> keys;
        uint32_t answers;
    } cases[] = {
        {"one answer", "\x1b[0n", {}, 1},
        {"\"not ok\" is an answer too", "\x1b[3n", {}, 1},
        {"three among keys", "a\x1b[0nb\x1b[0n\x1b[Ac\x1b[0n", {'a', 'b', 'c'}, 3},
        {"Esc typed before an answer", "\x1b\x1b[0n", {ESC_KEY}, 1},
        {"q right after an answer", "\x1b[0nq", {'q'}, 1},
        {"cursor position report is no answer", "\x1b[12;40R", {}, 0},
        {"private form is no answer", "\x1b[?0n", {}, 0},
        {"other status", "\x1b[5n\x1b[0;0n", {}, 0},
        {"answer cut off", "\x1b[0", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        EXPECT_EQ(decode_read(&decoder, c.bytes).keys, c.keys);
        EXPECT_EQ(decoder.status_answers, c.answers);
    }
    // Cut at every place, an answer is still one answer and no key.
    const std::string answer = "\x1b[0n";
    for (size_t cut = 1; cut < answer.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        KeyDecoder decoder;
        std::vector<int> keys;
        for (size_t i = 0; i < answer.size(); ++i) {
            int key = decode_key_byte(&decoder, static_cast<uint8_t>(answer[i]));
            if (key != KEY_NONE) {
                keys.push_back(key);
            }
            if (i + 1 == cut) {
                EXPECT_EQ(key_decoder_escape_pending(decoder), cut == 1);
            }
        }
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(decoder.status_answers, 1u);
    }
}
