// Instrument synthesis: drums from pitch-swept sines and filtered noise, tonal
// instruments from additive saw and square spectra with baked envelopes.
// Sustained instruments (pad, lead) loop a whole number of periods of every
// partial so the loop joint is seamless. All maths in double; output int16.
#include "assetgen/music/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double RATE = 44100.0;
constexpr double PI = 3.14159265358979323846;

// Deterministic white noise in -1..1 (32-bit LCG, top bits).
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    double next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state_;
};

double note_hz(double note) { return 261.6255653005986 * std::pow(2.0, (note - 60.0) / 12.0); }

std::vector<double> silence(double seconds) { return std::vector<double>(static_cast<size_t>(seconds * RATE), 0.0); }

// Removes DC with a 15 Hz one-pole high-pass, fades the first fade_in and the last
// fade_out samples (no clicks at the ends), scales the peak to `peak` of full
// scale and rounds to 16 bits.
std::vector<int16_t> finish(std::vector<double> x, double peak, size_t fade_in, size_t fade_out, bool dc_block = true)
{
    if (dc_block) {
        double r = std::exp(-2.0 * PI * 15.0 / RATE), prev_in = 0.0, prev_out = 0.0;
        for (double& v : x) {
            double out = v - prev_in + r * prev_out;
            prev_in = v;
            prev_out = out;
            v = out;
        }
    }
    size_t n = x.size();
    for (size_t i = 0; i < std::min(fade_in, n); ++i) x[i] *= static_cast<double>(i) / static_cast<double>(fade_in);
    for (size_t i = 0; i < std::min(fade_out, n); ++i)
        x[n - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade_out);
    double max_abs = 1e-9;
    for (double v : x) max_abs = std::max(max_abs, std::fabs(v));
    std::vector<int16_t> pcm(n);
    for (size_t i = 0; i < n; ++i) pcm[i] = static_cast<int16_t>(std::lround(x[i] / max_abs * peak * 32767.0));
    return pcm;
}

Sample make(const char* name, std::vector<int16_t> pcm, uint32_t c5_speed = 44100)
{
    Sample s;
    s.name = name;
    s.pcm = std::move(pcm);
    s.c5_speed = c5_speed;
    return s;
}

// One-pole low-pass state.
struct Lowpass {
    double a, y = 0.0;
    explicit Lowpass(double hz) : a(std::exp(-2.0 * PI * hz / RATE)) {}
    double operator()(double x) { return y = (1.0 - a) * x + a * y; }
};

// Chamberlin state-variable filter; returns the band-pass output.
struct BandPass {
    double low = 0.0, band = 0.0;
    double operator()(double x, double hz, double damping)
    {
        double f = 2.0 * std::sin(PI * std::min(hz, RATE / 6.0) / RATE);
        low += f * band;
        double high = x - low - damping * band;
        band += f * high;
        return band;
    }
};

Sample kick()
{
    std::vector<double> x = silence(0.45);
    Noise noise(11);
    double phase = 0.0;
    Lowpass click(3000.0);
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double hz = 44.0 + 120.0 * std::exp(-t / 0.028);
        phase += 2.0 * PI * hz / RATE;
        double body = std::sin(phase) * std::exp(-t / 0.22);
        double c = click(noise.next()) * std::exp(-t / 0.004) * 0.8;
        x[i] = std::tanh(1.6 * (body + c));
    }
    return make("kick", finish(x, 1.0, 16, 400));
}

Sample snare()
{
    std::vector<double> x = silence(0.35);
    Noise noise(23);
    BandPass bp;
    Lowpass lp(9000.0);
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double tone = (std::sin(2.0 * PI * 185.0 * t) + 0.5 * std::sin(2.0 * PI * 330.0 * t)) * std::exp(-t / 0.05);
        double n = noise.next();
        double rattle = (0.6 * bp(n, 3500.0, 0.7) + 0.5 * lp(n)) * std::exp(-t / 0.1);
        x[i] = 0.45 * tone + 1.2 * rattle;  // mostly crack: it has to cut through the pad
    }
    return make("snare", finish(x, 1.0, 20, 800));
}

Sample hat(const char* name, double seconds, double decay, uint32_t seed)
{
    std::vector<double> x = silence(seconds);
    Noise noise(seed);
    double prev1 = 0.0, prev2 = 0.0;
    BandPass bp;
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double n = noise.next();
        double high = n - 2.0 * prev1 + prev2;  // second difference: a steep high-pass
        prev2 = prev1;
        prev1 = n;
        double metal = bp(high, 8000.0, 0.4);
        x[i] = (0.5 * high + metal) * std::exp(-t / decay);
    }
    return make(name, finish(x, 1.0, 10, 400));
}

// Additive saw partial amplitude with a spectral tilt that closes as `bright` falls.
double saw_partial(int k, double bright) { return std::exp(-static_cast<double>(k - 1) * (1.0 - bright) * 0.9) / k; }

Sample bass()
{
    // Root C-3 (65.4 Hz) plays at 44100 Hz; C-5 is two octaves up.
    const double hz = note_hz(36.0);
    std::vector<double> x = silence(0.9);
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double bright = 0.25 + 0.6 * std::exp(-t / 0.09);  // filter envelope: a pluck that darkens
        double v = 0.0;
        for (int k = 1; k <= 24; ++k) v += saw_partial(k, bright) * std::sin(2.0 * PI * hz * k * t);
        v += 0.6 * std::sin(2.0 * PI * hz * t);  // sub weight
        double amp = std::min(1.0, t / 0.004) * (0.55 + 0.45 * std::exp(-t / 0.15));
        x[i] = std::tanh(1.3 * v) * amp;
    }
    return make("bass", finish(x, 1.0, 0, 3000), 176400);
}

// A looped additive voice: `voices` detunes by whole cycles per loop, so every
// partial completes an integer number of cycles between loop start and end.
// The period at the base pitch is 168 samples (262.5 Hz); c5_speed retunes to C.
// `bright` sets the saw's spectral tilt; `sweep` (0..1) lets the upper partials
// swell and fall once per loop, a slow filter movement that stays seamless.
Sample looped_voice(const char* name, int partials, bool square, int voices, double attack_s, double peak,
                    double bright = 0.55, double sweep = 0.0)
{
    constexpr int PERIOD = 168;
    constexpr int LOOP_PERIODS = 200;
    const double base_hz = RATE / PERIOD;
    const size_t attack = static_cast<size_t>(attack_s * RATE);
    const size_t loop_len = static_cast<size_t>(PERIOD) * LOOP_PERIODS;
    std::vector<double> x(attack + loop_len, 0.0);
    static const double DETUNE_CYCLES[3] = {0.0, 1.0, -1.0};
    for (int v = 0; v < voices; ++v) {
        double hz = base_hz * (LOOP_PERIODS + DETUNE_CYCLES[v]) / LOOP_PERIODS;
        double start_phase = 0.7 * v;
        for (int k = 1; k <= partials; ++k) {
            if (square && k % 2 == 0) continue;
            double amp = square ? 1.0 / k : saw_partial(k, bright);
            double w = 2.0 * PI * hz * k / RATE;
            double depth = sweep * std::min(1.0, (k - 1) / 4.0);
            for (size_t i = 0; i < x.size(); ++i) {
                double lfo = 1.0;
                if (depth > 0) {
                    size_t j = i < attack ? 0 : i - attack;  // the loop starts where the attack ends
                    lfo = 1.0 - depth * (0.5 + 0.5 * std::cos(2.0 * PI * static_cast<double>(j) / static_cast<double>(loop_len)));
                }
                x[i] += amp * lfo * std::sin(w * static_cast<double>(i) + start_phase * k);
            }
        }
    }
    for (size_t i = 0; i < attack; ++i) x[i] *= static_cast<double>(i) / static_cast<double>(attack);
    Sample s = make(name, finish(x, peak, 0, 0, false), static_cast<uint32_t>(std::lround(44100.0 * 261.6255653005986 / base_hz)));
    s.loop_start = static_cast<uint32_t>(attack);
    s.loop_end = static_cast<uint32_t>(x.size());
    return s;
}

Sample arp()
{
    std::vector<double> x = silence(0.5);
    const double hz = note_hz(60.0);
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double bright = 0.3 + 0.7 * std::exp(-t / 0.05);
        double v = 0.0;
        for (int k = 1; k <= 11; k += 2) v += std::exp(-(k - 1) * (1.0 - bright) * 0.5) / k * std::sin(2.0 * PI * hz * k * t);
        x[i] = v * std::min(1.0, t / 0.005) * std::exp(-t / 0.12);
    }
    return make("arp", finish(x, 1.0, 0, 2000));
}

Sample bell()
{
    // Two-operator FM, ratio 3.5, the index falling with the tone.
    std::vector<double> x = silence(2.6);
    const double hz = note_hz(72.0);
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double index = 2.2 * std::exp(-t / 0.5);
        double mod = index * std::sin(2.0 * PI * hz * 3.5 * t);
        x[i] = std::sin(2.0 * PI * hz * t + mod) * std::min(1.0, t / 0.006) * std::exp(-t / 0.7);
    }
    return make("bell", finish(x, 1.0, 0, 4000), 44100 / 2);
}

Sample crash()
{
    std::vector<double> x = silence(2.2);
    Noise noise(37);
    BandPass bp1, bp2;
    double prev = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double n = noise.next();
        double high = n - prev;
        prev = n;
        double v = 0.6 * high + 0.5 * bp1(n, 5200.0, 0.3) + 0.3 * bp2(n, 9800.0, 0.3);
        x[i] = v * std::min(1.0, t / 0.002) * std::exp(-t / 0.55);
    }
    return make("crash", finish(x, 1.0, 0, 6000));
}

Sample swell()
{
    // The flares: a band of noise and a shimmer of fifths opening up over 2.4 s.
    std::vector<double> x = silence(2.8);
    Noise noise(41);
    BandPass bp;
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double rise = std::min(1.0, t / 2.4);
        double env = rise * rise * (t > 2.4 ? std::exp(-(t - 2.4) / 0.1) : 1.0);
        double band = bp(noise.next(), 400.0 + 5000.0 * rise * rise, 0.25);
        double shimmer = 0.0;
        static const double RATIOS[4] = {1.0, 1.5, 2.0, 3.0};
        for (int k = 0; k < 4; ++k) shimmer += std::sin(2.0 * PI * 440.0 * RATIOS[k] * t + std::sin(3.0 * t + k)) / (k + 1);
        x[i] = (band * 1.5 + 0.25 * shimmer) * env;
    }
    return make("swell", finish(x, 1.0, 0, 2000));
}

Sample impact()
{
    std::vector<double> x = silence(1.3);
    Noise noise(53);
    Lowpass lp(1800.0);
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        phase += 2.0 * PI * (38.0 + 90.0 * std::exp(-t / 0.06)) / RATE;
        double boom = std::sin(phase) * std::exp(-t / 0.4);
        double crack = lp(noise.next()) * std::exp(-t / 0.15);
        x[i] = std::tanh(1.8 * (boom + 1.2 * crack));
    }
    return make("impact", finish(x, 1.0, 16, 6000));
}

Sample stab()
{
    // A power chord on C-5 (root, fifth, octave) of bright saws; pitched like any note.
    std::vector<double> x = silence(0.6);
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double bright = 0.45 + 0.5 * std::exp(-t / 0.08);
        double v = 0.0;
        for (int semis : STAB_INTERVALS) {
            double iv = semis;
            double hz = note_hz(60.0 + iv);
            for (int k = 1; k <= 12; ++k) v += saw_partial(k, bright) * std::sin(2.0 * PI * hz * k * t * (1.0 + 0.002 * iv));
        }
        x[i] = v * std::min(1.0, t / 0.003) * std::exp(-t / 0.18);
    }
    return make("stab", finish(x, 1.0, 0, 3000));
}

Sample riser()
{
    std::vector<double> x = silence(2.6);
    Noise noise(67);
    BandPass bp;
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double rise = t / 2.6;
        x[i] = bp(noise.next(), 300.0 + 7000.0 * rise * rise * rise, 0.2) * rise * rise;
    }
    return make("riser", finish(x, 1.0, 0, 800));
}

Sample sweep()
{
    // The spin-out: a falling whistle over a noise wash.
    std::vector<double> x = silence(1.8);
    Noise noise(71);
    BandPass bp;
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        double t = static_cast<double>(i) / RATE;
        double hz = 1400.0 * std::exp(-t / 0.45) + 50.0;
        phase += 2.0 * PI * hz / RATE;
        double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.6);
        x[i] = (0.7 * std::sin(phase) + 0.8 * bp(noise.next(), hz * 2.0, 0.3)) * env;
    }
    return make("spin", finish(x, 1.0, 0, 4000));
}

}  // namespace

std::vector<Sample> synth_samples()
{
    std::vector<Sample> s;
    s.push_back(kick());
    s.push_back(snare());
    s.push_back(hat("hat", 0.09, 0.018, 29));
    s.push_back(hat("open hat", 0.5, 0.13, 31));
    s.push_back(bass());
    // The pad is dark (its partials fall steeply) and breathes: the middle belongs to the lead.
    s.push_back(looped_voice("pad", 14, false, 3, 0.35, 1.0, 0.3, 0.6));
    s.push_back(arp());
    s.push_back(looped_voice("lead", 16, true, 2, 0.015, 1.0));
    s.push_back(bell());
    s.push_back(crash());
    s.push_back(swell());
    s.push_back(impact());
    s.push_back(stab());
    s.push_back(riser());
    s.push_back(sweep());
    // The climax's new voice: three detuned bright saws.
    s.push_back(looped_voice("saw lead", 20, false, 3, 0.01, 1.0, 0.8));
    // A pure sine an octave or two under the bass: the floor of the quiet sections.
    s.push_back(looped_voice("sub", 1, false, 1, 0.04, 1.0));
    return s;
}
