// The composition: order plan, chords, melodies and drum grooves as readable
// tables, and the arranger that turns them into the song's patterns.
// 38 orders of 64 rows (a few shorter where a picture fades out: order 6, the
// spin-out, 24; order 10, 48; order 20, a break, 16; order 28, 56; the climax's
// last order and the song's last 128), speed 4 at tempo 125: 80 ms per row,
// 8 rows per beat, 32 rows per bar.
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

// The last note of the song: a hit on every drum and the tonic, left to ring out
// until the show ends at order 37, row 122.
constexpr int FINAL_HIT_ROW = 96;  // in order 37

// The whole song: synthesised samples and the arranged patterns.
Song build_song();
