// Tiny modules for tests: a TinyIt becomes the generator's song model (one
// looped square-wave sample, 16-bit) and the generator's IT writer, the
// project's one, writes the bytes.
#include "support/tiny_it.h"

#include "assetgen/music/it_writer.h"
#include "assetgen/music/song.h"

constexpr int SAMPLE_LENGTH = 64;  // one period of a square wave, looped
constexpr int16_t SAMPLE_LEVEL = 64 * 256;  // half of full scale
constexpr uint8_t CHANNEL_OFF = 32 + 128;   // centre pan; +128 disables the channel

std::vector<uint8_t> write_tiny_it(const TinyIt& module)
{
    Song song;
    song.name = "tiny";
    song.speed = module.speed;
    song.tempo = module.tempo;
    // Cells may sit on channels beyond the enabled ones; those exist, muted.
    int channels = module.channels;
    for (const TinyItPattern& p : module.patterns) {
        for (const TinyItCell& c : p.cells) {
            channels = c.channel + 1 > channels ? c.channel + 1 : channels;
        }
    }
    for (int c = 0; c < channels; ++c) {
        song.channels.push_back(c < module.channels ? Channel{} : Channel{CHANNEL_OFF, 64});
    }
    song.orders = module.orders;
    for (const TinyItPattern& p : module.patterns) {
        Pattern pattern;
        pattern.rows = p.rows;
        pattern.cells.resize(static_cast<size_t>(p.rows) * channels);
        for (const TinyItCell& c : p.cells) {
            // Cells on the same row and channel merge, as a player reads them.
            NoteCell& cell = pattern.cells[static_cast<size_t>(c.row) * channels + c.channel];
            if (c.note != 0) cell.note = c.note;
            if (c.instrument != 0) cell.instrument = c.instrument;
            if (c.effect != 0) {
                cell.effect = c.effect;
                cell.param = c.param;
            }
        }
        song.patterns.push_back(pattern);
    }
    Sample square;
    square.name = "square";
    for (int i = 0; i < SAMPLE_LENGTH; ++i) {
        square.pcm.push_back(i < SAMPLE_LENGTH / 2 ? SAMPLE_LEVEL : -SAMPLE_LEVEL);
    }
    square.c5_speed = 8363;
    square.loop_start = 0;
    square.loop_end = SAMPLE_LENGTH;
    song.samples.push_back(square);
    return write_it(song);
}

TinyItCell tiny_it_note(int row, int channel)
{
    TinyItCell cell{row, channel};
    cell.note = IT_NOTE_C5;
    cell.instrument = 1;
    return cell;
}

TinyItCell tiny_it_sync(int row, int channel, int x)
{
    TinyItCell cell{row, channel};
    cell.effect = IT_EFFECT_S;
    cell.param = static_cast<uint8_t>(0x20 | (x & 0x0F));
    return cell;
}

void tiny_it_reach_show_end(TinyIt& module)
{
    const uint8_t last = static_cast<uint8_t>(module.patterns.size());
    TinyItPattern end;
    end.rows = 128;
    module.patterns.push_back(end);
    while (module.orders.size() < 37) {
        module.orders.push_back(0);
    }
    module.orders.push_back(last);
}
