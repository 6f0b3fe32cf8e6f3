// The composition: order plan, chords, melodies and drum grooves as readable
// tables, and the arranger that turns them into the song's patterns.
// 38 orders of 64 rows (the last 128), speed 4 at tempo 125: 80 ms per row,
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
    CH_GLOBAL,  // global volume (Vxx) only, no notes
    CH_SYNC,    // the show's sync effect (S2x) only, no notes
    CH_COUNT
};

constexpr int SONG_ORDERS = 38;
constexpr int LAST_ORDER_ROWS = 128;
constexpr uint8_t SYNC_PARAM = 0x20;  // S20 on the kick rows of orders 24-27

// The whole song: synthesised samples and the arranged patterns.
Song build_song();
