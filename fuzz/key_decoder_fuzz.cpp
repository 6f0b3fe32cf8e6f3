// Fuzz target: the key decoder over all a terminal (or anyone on the other
// end of a link) may send, split into reads where the input says. Checks
// that the keys are bytes, the parameter counts stay in their bounds, a
// dropped sequence gives back at most an Esc, and that the decoder never
// gets stuck: after any input, "xxx BEL ESC \" brings it back to its
// ground, where a letter is a key again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/key_decoder.h"

namespace {

void check_key(int key)
{
    if (key != KEY_NONE && (key < 0 || key > 255)) {
        std::abort();
    }
}

void check_bounds(const KeyDecoder& d)
{
    if (d.csi_count < 0 || d.csi_count > CSI_PARAMS_MAX + 1 || d.csi_digits < 0 ||
        d.csi_digits > CSI_DIGITS_MAX || d.mouse_left < 0 || d.mouse_left > 3) {
        std::abort();
    }
    for (int i = 0; i < CSI_PARAMS_MAX; ++i) {
        if (d.csi_params[i] < -1 || d.csi_params[i] > 999999) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte: where reads end (every (step + 1)th byte) and whether
    // unfinished sequences are dropped there, as a caller does once idle.
    const size_t step = (data[0] & 0x3F) + 1;
    const bool drop = (data[0] & 0x40) != 0;
    KeyDecoder d;
    for (size_t i = 1; i < size; ++i) {
        check_key(decode_key_byte(&d, data[i]));
        check_bounds(d);
        if (i % step == 0) {
            check_key(decode_key_end(&d));
            if (drop && key_decoder_in_sequence(d)) {
                const int back = key_decoder_drop_sequence(&d);
                if (back != KEY_NONE && back != KEY_ESCAPE) {
                    std::abort();
                }
            }
            if (key_decoder_escape_pending(d) || (drop && key_decoder_in_sequence(d))) {
                std::abort();
            }
        }
    }
    static const uint8_t resync[] = {'x', 'x', 'x', 0x07, 0x1b, '\\'};
    for (uint8_t b : resync) {
        check_key(decode_key_byte(&d, b));
    }
    if (decode_key_byte(&d, 'z') != 'z' || key_decoder_in_sequence(d) || key_decoder_escape_pending(d)) {
        std::abort();
    }
    return 0;
}
