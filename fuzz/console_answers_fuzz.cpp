// Fuzz target: the start-up answer reader over anything a terminal may send,
// and the colour specification parser over the raw input. Checks that what
// the reader keeps stays in its bounds (entry counts, the terminal's name a
// terminated printable string) and that it never gets stuck: after any
// input, BEL and a well-formed colour answer are read as that answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/console_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint16_t rgb[3];
    const int len = size > 64 ? 64 : static_cast<int>(size);
    if (parse_rgb_spec(reinterpret_cast<const char*>(data), len, rgb) &&
        (len < 9 || std::memcmp(data, "rgb:", 4) != 0)) {
        std::abort();  // "rgb:" and three channels of one digit at least
    }

    AnswerReader r;
    for (size_t i = 0; i < size; ++i) {
        answer_reader_byte(&r, data[i]);
        if (r.len < 0 || r.attributes_class < -1 || r.attributes_class > 999 || r.secondary_id < -1 ||
            r.secondary_version < -1 || r.secondary_id > 99999 || r.secondary_version > 99999) {
            std::abort();
        }
    }
    const size_t name = strnlen(r.terminal_name, TERMINAL_NAME_MAX);
    if (name >= static_cast<size_t>(TERMINAL_NAME_MAX)) {
        std::abort();
    }
    for (size_t i = 0; i < name; ++i) {
        if (r.terminal_name[i] < 0x20 || r.terminal_name[i] > 0x7e) {
            std::abort();
        }
    }
    const int set_rgb[PALETTE_ENTRIES][3] = {};
    const PaletteCheck check = check_palette(r, set_rgb);
    choose_colour_mode(check, size & 1, size & 2);

    const uint8_t before = r.answers[3];
    static const char answer[] = "\x07\x1b]4;3;rgb:12/34/56\x07";
    for (size_t i = 0; i + 1 < sizeof answer; ++i) {
        answer_reader_byte(&r, static_cast<uint8_t>(answer[i]));
    }
    const int kept = before < 2 ? before : -1;
    if ((before < 255 && r.answers[3] != before + 1) ||
        (kept >= 0 && (r.colour[kept][3][0] != 0x1212 || r.colour[kept][3][1] != 0x3434 ||
                       r.colour[kept][3][2] != 0x5656))) {
        std::abort();
    }
    return 0;
}
