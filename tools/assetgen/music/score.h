// The composition: order plan, chords, melodies and drum grooves as readable
// tables, and the arranger that turns them into the song's patterns.
// 38 orders of 64 rows (some shorter or longer: order 6, the spin-out, 16;
// order 10, 48; order 11, the wipe, 32; order 20, a break, 8; the climax's last
// order 27, 144; order 28, 40; orders 32-35, 32; order 36, 16; the song's last 128), speed 4 at
// tempo 125: 80 ms per row, 8 rows per beat, 32 rows per bar. The last bar
// before the climax slows down (see RIT_TEMPO).
#pragma once

#include "assetgen/music/song.h"

// Channels of the song.
enum ChannelId : int {
    CH_KICK,
    CH_SNARE,
    CH_HATS,
    CH_BASS,
    CH_PAD1,
    CH_PAD2,
    CH_PAD3,
    CH_ARP,
    CH_ARP_ECHO,
    CH_LEAD,
    CH_LEAD_ECHO,
    CH_COUNTER,
    CH_COUNTER_ECHO,
    CH_FX,
    CH_FX2,
    CH_PERC,
    CH_WIDE_L,  // the wide stab layer of the drops and the climax, hard left
    CH_WIDE_R,  // and hard right
    CH_HOOK_L,  // the climax's hook an octave down, left
    CH_HOOK_R,  // and plucked an octave up, right
    CH_SUB,     // sine sub bass under the quiet sections
    CH_GLOBAL,  // global volume (Vxx) only, no notes
    CH_SYNC,    // the show's sync effect (S2x) only, no notes
    CH_COUNT
};

constexpr int SONG_ORDERS = 38;
constexpr int LAST_ORDER_ROWS = 128;
constexpr uint8_t SYNC_PARAM = 0x20;  // S20: the show's flash cue

// Rows of an order's pattern.
int order_rows(int order);

// Where the sync effect sits: the downbeats of the climax (orders 24-27) that
// flash the picture, each on a kick. The first rows of orders 24-27 already open
// on white in the pictures, so they carry none.
struct SyncCue {
    int order, row;
};
constexpr SyncCue SYNC_CUES[] = {{24, 32}, {25, 32}, {26, 32}, {27, 32}, {27, 64}, {27, 96}};

// The countdown into the climax: from order 23 row 56 (the welcome's three
// flashes fall on rows 56, 59 and 62, the climax opens on white at 24:0) the
// tempo drops so that no second holds more than two of those four flashes;
// 24:0 is back at 125.
constexpr int RIT_ORDER = 23;
constexpr int RIT_ROW = 56;
constexpr int RIT_TEMPO = 45;  // 222 ms a row: rows 59 and 24:0 are 1.1 s apart

// The last note of the song: a hit on every drum and the tonic, left to ring out
// until the show ends at order 37, row 122. It lands as the last text page
// (the thanks) starts to appear, 22 s after the pages begin at 31:0.
constexpr int FINAL_HIT_ROW = 72;  // in order 37

// The whole song: synthesised samples and the arranged patterns.
Song build_song();
