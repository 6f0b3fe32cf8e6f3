// MO3 writer: music chunk layout, track building and the LZ compressor
// (hash-chained greedy matcher with a one-step lazy check).
#include "assetgen/music/mo3_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "assetgen/music/byte_writer.h"

namespace {

// MO3 header flags.
constexpr uint32_t MO3_LINEAR_SLIDES = 0x0001;
constexpr uint32_t MO3_IS_IT = 0x0100;
constexpr uint32_t MO3_IT_COMPAT_GXX_OFF = 0x0400;  // set: plain Gxx, as an IT file without the compat flag
constexpr uint32_t MO3_IT_NEW_EFFECTS = 0x0800;     // set: IT "new" effects, as an IT file without the old-effects flag
constexpr uint32_t MO3_MODULE = 0x20000;            // always set by the original encoder

constexpr uint16_t MO3_SAMPLE_16BIT = 0x01;
constexpr uint16_t MO3_SAMPLE_LOOP = 0x10;
constexpr uint16_t MO3_SAMPLE_DELTA = 0x2000;

// Track commands.
constexpr uint8_t CMD_NOTE = 0x01, CMD_INSTRUMENT = 0x02, CMD_VOLUME = 0x0F;

// IT effect letter -> MO3 command, for the letters the song uses.
uint8_t mo3_effect(uint8_t it_effect)
{
    switch (it_effect) {
    case FX_VOL_SLIDE: return 0x22;  // the IT and S3M volume slide
    case FX_TONE_PORTA: return 0x06;  // parameters in IT's volume-column table would read back there
    case FX_VIBRATO: return 0x07;    // parameters below 10 would read back as a volume-column vibrato
    case FX_EXTENDED: return 0x2B;
    case FX_GLOBAL_VOL: return 0x16;
    case FX_TEMPO: return 0x2C;  // the IT and S3M tempo
    default: return 0;
    }
}

// The header's signed "sample volume" v for an IT mixing volume: readers take
// 52 + v for negative v and 51 + trunc(exp(v x 3.1 / 20)) otherwise.
int8_t mo3_sample_volume(int mix_volume)
{
    if (mix_volume <= 52) return static_cast<int8_t>(std::max(mix_volume, 1) - 52);
    for (int v = 0; v < 128; ++v)
        if (static_cast<int>(std::exp(v * 3.1 / 20.0)) + 51 >= mix_volume) return static_cast<int8_t>(v);
    return 127;
}

void cell_commands(const NoteCell& c, std::vector<uint8_t>& out)
{
    auto put = [&](uint8_t cmd, uint8_t param) {
        out.push_back(cmd);
        out.push_back(param);
    };
    if (c.note != NOTE_NONE) put(CMD_NOTE, c.note == NOTE_OFF ? 0xFF : c.note == NOTE_CUT ? 0xFE : c.note);
    if (c.instrument) put(CMD_INSTRUMENT, static_cast<uint8_t>(c.instrument - 1));
    if (c.vol != VOL_NONE) put(CMD_VOLUME, c.vol);
    if (c.effect != FX_NONE && mo3_effect(c.effect)) put(mo3_effect(c.effect), c.param);
}

// One channel of one pattern: runs of equal rows, up to 15 per run, then 0.
std::vector<uint8_t> build_track(const Song& song, const Pattern& pattern, int channel)
{
    std::vector<uint8_t> out;
    const size_t channels = song.channels.size();
    int row = 0;
    while (row < pattern.rows) {
        const NoteCell& c = pattern.cells[row * channels + channel];
        int run = 1;
        while (run < 15 && row + run < pattern.rows && pattern.cells[(row + run) * channels + channel] == c) ++run;
        std::vector<uint8_t> commands;
        cell_commands(c, commands);
        out.push_back(static_cast<uint8_t>((run << 4) | (commands.size() / 2)));
        out.insert(out.end(), commands.begin(), commands.end());
        row += run;
    }
    out.push_back(0);
    return out;
}

// Control bits interleaved with data bytes in the order a reader consumes them.
class LzOutput {
public:
    void bit(unsigned b)
    {
        if (bits_left_ == 0) {
            ctrl_pos_ = out.size();
            out.push_back(0);
            bits_left_ = 8;
        }
        --bits_left_;
        if (b) out[ctrl_pos_] |= static_cast<uint8_t>(1u << bits_left_);
    }
    // Gamma code for v >= 2: the bits after the leading 1, each followed by a
    // "more" bit.
    void gamma(uint32_t v)
    {
        int top = 31;
        while (!((v >> top) & 1)) --top;
        for (int i = top - 1; i >= 0; --i) {
            bit((v >> i) & 1);
            bit(i > 0 ? 1 : 0);
        }
    }
    void byte(uint8_t b) { out.push_back(b); }
    std::vector<uint8_t> out;

private:
    size_t ctrl_pos_ = 0;
    int bits_left_ = 0;
};

constexpr uint32_t MAX_DISTANCE = 65535;
constexpr uint32_t MAX_LENGTH = 65535;
constexpr int HASH_BITS = 15;
constexpr int CHAIN_LIMIT = 96;

uint32_t extra_length(uint32_t distance) { return 1 + (distance > 1280 ? 1 : 0) + (distance > 32000 ? 1 : 0); }

struct Match {
    uint32_t length = 0, distance = 0;
};

class MatchFinder {
public:
    explicit MatchFinder(const std::vector<uint8_t>& data)
        : data_(data), head_(1u << HASH_BITS, -1), prev_(data.size(), -1)
    {
    }
    void insert(size_t pos)
    {
        if (pos + 3 > data_.size()) return;
        uint32_t h = hash(pos);
        prev_[pos] = head_[h];
        head_[h] = static_cast<int32_t>(pos);
    }
    size_t match_length(size_t pos, size_t from) const
    {
        size_t n = 0, limit = std::min<size_t>(MAX_LENGTH, data_.size() - pos);
        while (n < limit && data_[from + n] == data_[pos + n]) ++n;
        return n;
    }
    // Longest match at pos worth coding with a new distance.
    Match best(size_t pos) const
    {
        Match m;
        if (pos + 3 > data_.size()) return m;
        int32_t cand = head_[hash(pos)];
        for (int chain = 0; cand >= 0 && chain < CHAIN_LIMIT; ++chain, cand = prev_[cand]) {
            uint32_t distance = static_cast<uint32_t>(pos - cand);
            if (distance > MAX_DISTANCE) break;
            uint32_t len = static_cast<uint32_t>(match_length(pos, cand));
            if (len >= extra_length(distance) + 2 && len > m.length) m = {len, distance};
        }
        return m;
    }

private:
    uint32_t hash(size_t pos) const
    {
        uint32_t v = data_[pos] | (data_[pos + 1] << 8) | (data_[pos + 2] << 16);
        return (v * 2654435761u) >> (32 - HASH_BITS);
    }
    const std::vector<uint8_t>& data_;
    std::vector<int32_t> head_, prev_;
};

void code_length(LzOutput& out, uint32_t coded)
{
    if (coded <= 3) {
        out.bit(coded >> 1);
        out.bit(coded & 1);
    } else {
        out.bit(0);
        out.bit(0);
        out.gamma(coded - 2);
    }
}

}  // namespace

std::vector<uint8_t> mo3_compress(const std::vector<uint8_t>& data)
{
    LzOutput out;
    if (data.empty()) return out.out;
    MatchFinder finder(data);
    out.byte(data[0]);
    finder.insert(0);
    uint32_t previous_distance = 0;  // 0: no match yet, "repeat distance" not allowed
    size_t pos = 1;
    while (pos < data.size()) {
        Match fresh = finder.best(pos);
        Match repeat;
        if (previous_distance && pos >= previous_distance)
            repeat = {static_cast<uint32_t>(finder.match_length(pos, pos - previous_distance)), previous_distance};
        // Lazy step: a clearly longer new match one byte on beats coding this one.
        bool use_repeat = repeat.length >= 2 && repeat.length + 1 >= fresh.length;
        uint32_t here = use_repeat ? repeat.length : fresh.length;
        if (here && !use_repeat && pos + 1 < data.size()) {
            Match next = finder.best(pos + 1);
            if (next.length > here + 1) here = 0;
        }
        if (here == 0) {
            out.bit(0);
            out.byte(data[pos]);
            finder.insert(pos);
            ++pos;
            continue;
        }
        out.bit(1);
        if (use_repeat) {
            out.gamma(2);
            code_length(out, repeat.length);
        } else {
            uint32_t d = fresh.distance - 1;
            out.gamma((d >> 8) + 3);
            out.byte(static_cast<uint8_t>(d & 0xFF));
            code_length(out, fresh.length - extra_length(fresh.distance));
            previous_distance = fresh.distance;
        }
        for (uint32_t i = 0; i < here; ++i) finder.insert(pos + i);
        pos += here;
    }
    return out.out;
}

std::vector<uint8_t> mo3_delta_pack(const std::vector<int16_t>& pcm)
{
    LzOutput out;  // control bits only: the whole stream is bits
    unsigned dh = 8;
    int16_t previous = 0;
    for (int16_t value : pcm) {
        int delta = static_cast<int16_t>(static_cast<uint16_t>(value - previous));
        uint32_t v = delta >= 0 ? 2u * static_cast<uint32_t>(delta) + 1u : 2u * static_cast<uint32_t>(-delta - 1);
        uint32_t high = v >> dh;
        int high_bits = 1;
        while ((high >> high_bits) != 0) ++high_bits;
        if (dh < 5) {
            if (high_bits < 2) high_bits = 2;
            high_bits += high_bits & 1;
            for (int i = high_bits - 1; i > 0; i -= 2) {
                out.bit((high >> i) & 1);
                out.bit((high >> (i - 1)) & 1);
                out.bit(i > 1 ? 1 : 0);
            }
        } else {
            for (int i = high_bits - 1; i >= 0; --i) {
                out.bit((high >> i) & 1);
                out.bit(i > 0 ? 1 : 0);
            }
        }
        for (int i = static_cast<int>(dh) - 1; i >= 0; --i) out.bit((v >> i) & 1);
        unsigned top = 1;
        if (v >= 4) {
            top = 15;
            while (!((v >> top) & 1) && top > 1) --top;
        }
        dh = (dh + top) >> 1;
        previous = value;
    }
    return out.out;
}

std::vector<uint8_t> mo3_music_chunk(const Song& song)
{
    const size_t channels = song.channels.size();
    // Tracks, stored once each.
    std::vector<std::vector<uint8_t>> tracks;
    std::map<std::string, uint16_t> track_index;  // track bytes -> track number
    std::vector<uint16_t> assignment;
    for (const Pattern& p : song.patterns) {
        for (size_t ch = 0; ch < channels; ++ch) {
            std::vector<uint8_t> t = build_track(song, p, static_cast<int>(ch));
            std::string key(t.begin(), t.end());
            auto it = track_index.find(key);
            if (it == track_index.end()) {
                it = track_index.emplace(key, static_cast<uint16_t>(tracks.size())).first;
                tracks.push_back(t);
            }
            assignment.push_back(it->second);
        }
    }

    ByteWriter w;
    w.zero_text(song.name);
    w.zero_text("");
    w.u8(static_cast<unsigned>(channels));
    w.u16(static_cast<unsigned>(song.orders.size()));
    w.u16(0);  // restart position
    w.u16(static_cast<unsigned>(song.patterns.size()));
    w.u16(static_cast<unsigned>(tracks.size()));
    w.u16(0);  // instruments: sample mode
    w.u16(static_cast<unsigned>(song.samples.size()));
    w.u8(song.speed);
    w.u8(song.tempo);
    w.u32(MO3_LINEAR_SLIDES | MO3_IS_IT | MO3_IT_COMPAT_GXX_OFF | MO3_IT_NEW_EFFECTS | MO3_MODULE);
    w.u8(song.global_volume);
    w.u8(128);  // panning separation
    w.u8(static_cast<uint8_t>(mo3_sample_volume(song.mix_volume)));
    for (size_t ch = 0; ch < 64; ++ch) w.u8(ch < channels ? song.channels[ch].volume : 64);
    // Panning 0..256 in a byte: 255 stands for 256 and 127 for surround, never hit by pan x 4.
    for (size_t ch = 0; ch < 64; ++ch) {
        unsigned pan = ch < channels ? song.channels[ch].pan * 4u : 128u;
        w.u8(pan >= 256 ? 255 : pan);
    }
    for (int i = 0; i < 16; ++i) w.u8(0);   // SFx macros: none
    for (int i = 0; i < 256; ++i) w.u8(0);  // fixed macros: none

    for (uint8_t order : song.orders) w.u8(order);
    for (uint16_t t : assignment) w.u16(t);
    for (const Pattern& p : song.patterns) w.u16(static_cast<unsigned>(p.rows));
    for (const std::vector<uint8_t>& t : tracks) {
        w.u32(static_cast<uint32_t>(t.size()));
        w.append(t);
    }
    for (const Sample& s : song.samples) {
        bool loop = s.loop_end > s.loop_start;
        w.zero_text(s.name);
        w.zero_text("");
        w.u32(s.c5_speed);
        w.u8(0);  // transpose
        w.u8(s.default_volume);
        w.u16(0xFFFF);  // no default panning
        w.u32(static_cast<uint32_t>(s.pcm.size()));
        w.u32(s.loop_start);
        w.u32(s.loop_end);
        w.u16(MO3_SAMPLE_16BIT | MO3_SAMPLE_DELTA | (loop ? MO3_SAMPLE_LOOP : 0));
        w.u8(0);  // auto-vibrato type, sweep, depth, rate: none
        w.u8(0);
        w.u8(0);
        w.u8(0);
        w.u8(s.global_volume);
        w.u32(0);  // sustain loop: none
        w.u32(0);
        w.u32(static_cast<uint32_t>(mo3_delta_pack(s.pcm).size()));  // packed data follows the music chunk
        w.u16(0);
    }
    return w.bytes;
}

std::vector<uint8_t> write_mo3(const Song& song)
{
    std::vector<uint8_t> music = mo3_music_chunk(song);
    std::vector<uint8_t> packed = mo3_compress(music);
    ByteWriter w;
    w.fixed_text("MO3", 3);
    w.u8(5);
    w.u32(static_cast<uint32_t>(music.size()));
    w.u32(static_cast<uint32_t>(packed.size()));
    w.append(packed);
    for (const Sample& s : song.samples) w.append(mo3_delta_pack(s.pcm));
    return w.bytes;
}
