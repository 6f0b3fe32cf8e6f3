// MO3 LZ and delta decoders for the writer's round-trip checks.
#include "support/mo3_decoder.h"

namespace {

// MO3 LZ decoder. Control bits come MSB first from control bytes that sit in
// the stream where the first of their bits is needed. After one literal byte:
// bit 0 = next byte is a literal; bit 1 = a match: gamma code v (a leading 1,
// then pairs of data bit and "more" bit); v = 2 reuses the last distance,
// otherwise distance = ((v - 3) << 8 | next byte) + 1 and the length gains 1,
// plus 1 beyond 1280 and 1 more beyond 32000. The length is then 2 bits, or
// 00 followed by a gamma code g meaning g + 2.
class Decoder {
public:
    explicit Decoder(const std::vector<uint8_t>& in) : in_(in) {}

    std::optional<std::vector<uint8_t>> run(size_t size)
    {
        std::vector<uint8_t> out;
        if (size == 0) return out;
        uint8_t b;
        if (!byte(b)) return std::nullopt;
        out.push_back(b);
        int64_t previous = 0;
        while (out.size() < size) {
            int bitv;
            if (!bit(bitv)) return std::nullopt;
            if (!bitv) {
                if (!byte(b)) return std::nullopt;
                out.push_back(b);
                continue;
            }
            int64_t v;
            if (!gamma(v)) return std::nullopt;
            int64_t distance, length = 0;
            if (v == 2) {
                if (previous == 0) return std::nullopt;
                distance = previous;
            } else {
                if (!byte(b)) return std::nullopt;
                distance = (((v - 3) << 8) | b) + 1;
                length = 1 + (distance > 1280) + (distance > 32000);
                previous = distance;
            }
            int hi, lo;
            if (!bit(hi) || !bit(lo)) return std::nullopt;
            int64_t coded = hi * 2 + lo;
            if (coded == 0) {
                if (!gamma(coded)) return std::nullopt;
                coded += 2;
            }
            length += coded;
            if (distance > static_cast<int64_t>(out.size()) || out.size() + length > size) return std::nullopt;
            for (int64_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
        }
        if (pos_ != in_.size()) return std::nullopt;  // every input byte used
        return out;
    }

private:
    bool byte(uint8_t& b)
    {
        if (pos_ >= in_.size()) return false;
        b = in_[pos_++];
        return true;
    }
    bool bit(int& b)
    {
        if (bits_left_ == 0) {
            if (!byte(ctrl_)) return false;
            bits_left_ = 8;
        }
        --bits_left_;
        b = (ctrl_ >> bits_left_) & 1;
        return true;
    }
    bool gamma(int64_t& v)
    {
        v = 1;
        for (int more = 1, guard = 0; more; ++guard) {
            int b;
            if (guard > 40 || !bit(b) || !bit(more)) return false;
            v = v * 2 + b;
        }
        return true;
    }

    const std::vector<uint8_t>& in_;
    size_t pos_ = 0;
    uint8_t ctrl_ = 0;
    int bits_left_ = 0;
};

}  // namespace

std::optional<std::vector<uint8_t>> mo3_decode(const std::vector<uint8_t>& in, size_t size)
{
    return Decoder(in).run(size);
}

// MO3 16-bit delta sample decoder: control bits only, MSB first. Per value a
// prefix of high bits (one bit per group, two while the width dh < 5, each
// group followed by a "more" bit), then dh low bits; bit 0 of the result is
// the sign (1: +v/2, 0: -(v/2) - 1); dh = (dh + top bit index, 1 below 4) / 2.
std::optional<std::vector<int16_t>> mo3_delta_unpack(const std::vector<uint8_t>& in, size_t count)
{
    size_t pos = 0;
    int bits_left = 0;
    uint8_t ctrl = 0;
    auto bit = [&](uint32_t& b) {
        if (bits_left == 0) {
            if (pos >= in.size()) return false;
            ctrl = in[pos++];
            bits_left = 8;
        }
        b = (ctrl >> --bits_left) & 1;
        return true;
    };
    std::vector<int16_t> out;
    uint32_t dh = 8;
    uint16_t previous = 0;
    while (out.size() < count) {
        uint32_t v = 0, b, more = 1;
        while (more) {
            if (!bit(b)) return std::nullopt;
            v = (v << 1 | b) & 0xFFFF;
            if (dh < 5) {
                if (!bit(b)) return std::nullopt;
                v = (v << 1 | b) & 0xFFFF;
            }
            if (!bit(more)) return std::nullopt;
        }
        for (uint32_t i = 0; i < dh; ++i) {
            if (!bit(b)) return std::nullopt;
            v = (v << 1 | b) & 0xFFFF;
        }
        uint32_t top = 1;
        if (v >= 4)
            for (top = 15; !((v >> top) & 1) && top > 1;) --top;
        dh = (dh + top) >> 1;
        uint16_t delta = (v & 1) ? static_cast<uint16_t>(v >> 1) : static_cast<uint16_t>(~(v >> 1));
        previous = static_cast<uint16_t>(previous + delta);
        out.push_back(static_cast<int16_t>(previous));
    }
    if (pos != in.size()) return std::nullopt;
    return out;
}
