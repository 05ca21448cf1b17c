/*
 * Builds WAV files as byte vectors, so that a decoder can be fed without files on disk. The small
 * writers append to the end of the vector, numbers low byte first, so the order of calls is the
 * layout of the file. SineWav makes samples and passes them to MakeWav, which puts the chunk
 * headers in front.
 */
#pragma once
// Builds WAV files in memory for tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

struct WavSpec {
    uint16_t format = 1;  // 1 PCM, 3 float
    uint16_t channels = 1;
    uint32_t frequency = 44100;
    uint16_t bits = 16;
};

inline void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// `data` is the raw sample bytes; `declaredDataSize` overrides the data chunk's size (truncated files).
inline std::vector<uint8_t> MakeWav(const WavSpec& spec, const std::vector<uint8_t>& data,
                                    int64_t declaredDataSize = -1) {
    std::vector<uint8_t> out;
    out.reserve(64 + data.size());
    PutTag(out, "RIFF");
    PutU32(out, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    PutTag(out, "WAVE");
    PutTag(out, "LIST");  // a chunk readers must skip
    PutU32(out, 3);
    // PutTag writes four bytes, so the literal's terminating zero becomes the pad byte: the size
    // says 3, yet the next chunk starts 4 bytes on.
    PutTag(out, "abc");   // odd size, padded
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, spec.format);
    PutU16(out, spec.channels);
    PutU32(out, spec.frequency);
    // Bytes per second, then bytes per frame: 44100 Hz, 1 channel and 16 bits give 88200 and 2.
    PutU32(out, spec.frequency * spec.channels * spec.bits / 8);
    PutU16(out, static_cast<uint16_t>(spec.channels * spec.bits / 8));
    PutU16(out, spec.bits);
    PutTag(out, "data");
    // Zero is a real override; only a negative size stands for the true one.
    PutU32(out, static_cast<uint32_t>(declaredDataSize >= 0 ? declaredDataSize : static_cast<int64_t>(data.size())));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A 16-bit mono sine, `seconds` long, at `amplitude` (0..1).
inline std::vector<uint8_t> SineWav(float seconds, float hz = 440.0f, float amplitude = 0.5f, uint32_t rate = 22050) {
    std::vector<uint8_t> data;
    int frames = static_cast<int>(seconds * rate);
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(amplitude * 32767.0f * std::sin(2.0f * 3.14159265f * hz * i / rate));
        PutU16(data, static_cast<uint16_t>(v));
    }
    return MakeWav({1, 1, rate, 16}, data);
}

}  // namespace testing_support
