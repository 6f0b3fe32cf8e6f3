// Impulse Tracker writer. Layout: 0xC0-byte header, orders (ending in 255),
// sample and pattern offset tables, sample headers (0x50 bytes), packed
// patterns, then the sample data.
#include "assetgen/music/it_writer.h"

#include "assetgen/music/byte_writer.h"

namespace {

constexpr uint16_t IT_VERSION = 0x0214;
constexpr uint16_t FLAG_STEREO = 1;
constexpr uint16_t FLAG_LINEAR_SLIDES = 8;
constexpr uint8_t SAMPLE_PRESENT = 1, SAMPLE_16BIT = 2, SAMPLE_LOOP = 16;
constexpr uint8_t MASK_NOTE = 1, MASK_INSTRUMENT = 2, MASK_VOLPAN = 4, MASK_EFFECT = 8;

// IT keeps 255 for note off and 254 for note cut. The caller skips NOTE_NONE, so that marker needs
// no case here.
uint8_t it_note(uint8_t note)
{
    if (note == NOTE_OFF) return 255;
    if (note == NOTE_CUT) return 254;
    return note;
}

// Walks the cells row by row, so pattern.cells must hold rows x channels entries in row-major
// order. The result is the packed rows alone; write_it puts the 8-byte pattern header in front.
std::vector<uint8_t> pack_pattern(const Song& song, const Pattern& pattern)
{
    ByteWriter w;
    int channels = static_cast<int>(song.channels.size());
    for (int row = 0; row < pattern.rows; ++row) {
        for (int ch = 0; ch < channels; ++ch) {
            const NoteCell& c = pattern.cells[static_cast<size_t>(row) * channels + ch];
            uint8_t mask = 0;
            if (c.note != NOTE_NONE) mask |= MASK_NOTE;
            if (c.instrument) mask |= MASK_INSTRUMENT;
            if (c.vol != VOL_NONE) mask |= MASK_VOLPAN;
            if (c.effect != FX_NONE) mask |= MASK_EFFECT;
            // An empty cell writes nothing: the reader leaves alone any channel not named before
            // the row ends.
            if (!mask) continue;
            // Channels count from 1 because a 0 here ends the row. Bit 0x80 says a mask byte
            // follows, so channel index 2 gives 0x83.
            w.u8((ch + 1) | 0x80);
            w.u8(mask);
            // The fields must follow in this order, since the mask tells the reader only which are
            // present. A note with an instrument on the first channel is 0x81, 0x03, note,
            // instrument.
            if (mask & MASK_NOTE) w.u8(it_note(c.note));
            if (mask & MASK_INSTRUMENT) w.u8(c.instrument);
            if (mask & MASK_VOLPAN) w.u8(c.vol);
            if (mask & MASK_EFFECT) {
                w.u8(c.effect);
                w.u8(c.param);
            }
        }
        // Ends the row, even one without cells, so the reader's row count stays in step.
        w.u8(0);
    }
    return w.bytes;
}

}  // namespace

// The buffer starts at file offset 0, so w.bytes.size() is the file position of whatever comes
// next. Offsets not yet known are written as zeros and patched with put32_at.
std::vector<uint8_t> write_it(const Song& song)
{
    ByteWriter w;
    const size_t num_orders = song.orders.size() + 1;  // with the closing 255
    const size_t num_samples = song.samples.size();
    const size_t num_patterns = song.patterns.size();

    w.fixed_text("IMPM", 4);
    w.fixed_text(song.name, 26);
    w.u8(8);   // rows per beat (highlight)
    w.u8(32);  // rows per measure
    w.u16(static_cast<unsigned>(num_orders));
    w.u16(0);  // instruments: sample mode
    w.u16(static_cast<unsigned>(num_samples));
    w.u16(static_cast<unsigned>(num_patterns));
    w.u16(IT_VERSION);
    w.u16(IT_VERSION);
    w.u16(FLAG_STEREO | FLAG_LINEAR_SLIDES);
    w.u16(0);  // special: no message
    w.u8(song.global_volume);
    w.u8(song.mix_volume);
    w.u8(song.speed);
    w.u8(song.tempo);
    w.u8(128);  // panning separation
    w.u8(0);    // pitch wheel depth
    w.u16(0);
    w.u32(0);
    w.u32(0);
    // Both channel tables have 64 entries whatever the song uses. Spare channels get centre pan 32
    // plus 128, which disables them.
    for (size_t ch = 0; ch < 64; ++ch) w.u8(ch < song.channels.size() ? song.channels[ch].pan : 128 + 32);
    for (size_t ch = 0; ch < 64; ++ch) w.u8(ch < song.channels.size() ? song.channels[ch].volume : 64);
    for (uint8_t order : song.orders) w.u8(order);
    w.u8(255);

    const size_t sample_offsets = w.bytes.size();
    // One table serves both, samples first: with 3 samples, pattern 0 has its slot 12 bytes in.
    for (size_t i = 0; i < num_samples + num_patterns; ++i) w.u32(0);

    std::vector<size_t> sample_header_pos(num_samples);
    for (size_t i = 0; i < num_samples; ++i) {
        const Sample& s = song.samples[i];
        w.put32_at(sample_offsets + 4 * i, static_cast<uint32_t>(w.bytes.size()));
        sample_header_pos[i] = w.bytes.size();
        bool loop = s.loop_end > s.loop_start;
        w.fixed_text("IMPS", 4);
        w.fixed_text(s.name, 12);
        w.u8(0);
        w.u8(s.global_volume);
        w.u8(SAMPLE_PRESENT | SAMPLE_16BIT | (loop ? SAMPLE_LOOP : 0));
        w.u8(s.default_volume);
        w.fixed_text(s.name, 26);
        w.u8(1);  // convert: signed samples
        w.u8(32);  // default pan, not enabled
        // Length and loop points count 16-bit values, not bytes.
        w.u32(static_cast<uint32_t>(s.pcm.size()));
        w.u32(s.loop_start);
        w.u32(s.loop_end);
        w.u32(s.c5_speed);
        w.u32(0);
        w.u32(0);
        w.u32(0);  // sample data pointer, filled below
        w.u32(0);  // auto-vibrato: none
    }
    for (size_t p = 0; p < num_patterns; ++p) {
        w.put32_at(sample_offsets + 4 * (num_samples + p), static_cast<uint32_t>(w.bytes.size()));
        std::vector<uint8_t> packed = pack_pattern(song, song.patterns[p]);
        // The size leaves out this 8-byte header and has to fit 16 bits.
        w.u16(static_cast<unsigned>(packed.size()));
        w.u16(static_cast<unsigned>(song.patterns[p].rows));
        w.u32(0);
        w.append(packed);
    }
    for (size_t i = 0; i < num_samples; ++i) {
        // The pointer sits 0x48 = 72 bytes into the header: 48 bytes up to the length field, then
        // six 32-bit fields.
        w.put32_at(sample_header_pos[i] + 0x48, static_cast<uint32_t>(w.bytes.size()));
        for (int16_t v : song.samples[i].pcm) w.u16(static_cast<uint16_t>(v));
    }
    return w.bytes;
}
