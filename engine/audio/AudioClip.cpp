/*
 * Decodes WAV and Ogg Vorbis data into clips of interleaved 16-bit samples, whatever sample width
 * the source had. FromFile reads the whole file, picks the parser by extension and names the clip;
 * a parser that fails returns null with the error set. WAV chunks are walked by hand, while Ogg
 * data has its comment header checked before stb_vorbis sees it. A static initializer registers
 * the loader with the asset database.
 */
#include "engine/audio/AudioClip.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioSystem.h"

namespace engine {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
// Marks a longer format chunk whose real encoding is held in a sub-format field; FromWav reads it
// from there.
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The top byte is widened before the shift, since as an int it could be shifted into the sign bit.
uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Full scale is clamped before the conversion, as a float outside the short range must not be
// cast. 0.5 becomes 16383, the fraction being dropped.
int16_t ClampToShort(float v) {
    if (std::isnan(v)) return 0;  // not a sample: silence (converting it would be undefined)
    if (v >= 1.0f) return 32767;
    if (v <= -1.0f) return -32768;
    return static_cast<int16_t>(v * 32767.0f);
}

struct WavFormat {
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t frequency = 0;
    uint16_t bits = 0;
};

// Needs a format that passed CheckFormat: the width is then never zero, and a float sample is
// exactly the 4 bytes copied below. The count covers all channels, so 8 bytes of 16-bit stereo
// give 4 samples, or 2 frames.
bool ConvertSamples(const WavFormat& f, const uint8_t* data, size_t bytes, std::vector<int16_t>& out,
                    std::string& error) {
    size_t width = f.bits / 8;
    size_t count = bytes / width;
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * width;
        if (f.format == kFormatFloat) {
            float v;
            std::memcpy(&v, p, 4);
            out[i] = ClampToShort(v);
        } else if (f.bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512.
            out[i] = static_cast<int16_t>((p[0] - 128) << 8);
        } else if (f.bits == 16) {
            out[i] = static_cast<int16_t>(ReadU16(p));
        } else if (f.bits == 24) {
            // Keeps the upper 16 of the 24 bits; the lowest byte, p[0], is dropped. The 32-bit
            // case below drops its two lowest bytes the same way.
            out[i] = static_cast<int16_t>(p[1] | p[2] << 8);
        } else if (f.bits == 32) {
            out[i] = static_cast<int16_t>(p[2] | p[3] << 8);
        } else {
            error = std::to_string(f.bits) + "-bit samples are not supported";
            return false;
        }
    }
    return true;
}

// Called as soon as the format chunk is read. Besides refusing what cannot be played, it
// guarantees that channels and bytes per sample are not zero, which the frame arithmetic in
// FromWav divides by.
bool CheckFormat(const WavFormat& f, std::string& error) {
    if (f.format != kFormatPcm && f.format != kFormatFloat) {
        error = "WAV encoding " + std::to_string(f.format) + " is not supported (PCM or float only)";
    } else if (f.channels != 1 && f.channels != 2) {
        error = std::to_string(f.channels) + " channels (mono or stereo only)";
    } else if (f.frequency < 1000 || f.frequency > 192000) {
        error = "sample rate " + std::to_string(f.frequency) + " Hz is out of range";
    } else if (f.format == kFormatFloat ? f.bits != 32
                                        : (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)) {
        error = std::to_string(f.bits) + "-bit samples are not supported";
    } else {
        return true;
    }
    return false;
}

// The second packet of an Ogg stream (a Vorbis stream's comment header); empty when the pages end first.
std::vector<uint8_t> SecondOggPacket(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> packet;
    int index = 0;
    size_t page = 0;
    // A page starts with a 27-byte header whose last byte is the number of segments; that many
    // length bytes follow, and then the body.
    while (page + 27 <= bytes.size() && std::memcmp(bytes.data() + page, "OggS", 4) == 0) {
        const size_t segments = bytes[page + 26];
        size_t body = page + 27 + segments;
        // A page whose length table or segments run past the data gives up with an empty packet,
        // which CommentHeaderFits then refuses.
        if (body > bytes.size()) return {};
        for (size_t s = 0; s < segments; ++s) {
            const size_t lace = bytes[page + 27 + s];
            if (lace > bytes.size() - body) return {};
            if (index == 1) packet.insert(packet.end(), bytes.begin() + body, bytes.begin() + body + lace);
            body += lace;
            // A length below 255 ends a packet, and 255 means it goes on, even into the next page.
            // A 600-byte packet is stored as 255, 255, 90 and one of 510 bytes as 255, 255, 0. The
            // index counts finished packets, so 1 is the second.
            if (lace < 255 && index++ == 1) return packet;
        }
        page = body;
    }
    return {};
}

// The Vorbis decoder trusts the comment header's counts and lengths: one that runs past its packet makes it
// allocate what it claims and, when that fails, free pointers it never set. Such a header is refused first.
bool CommentHeaderFits(const std::vector<uint8_t>& packet) {
    size_t pos = 7;  // the packet type and "vorbis"
    auto skip = [&](size_t n) {
        // Compares with what is left instead of adding n to pos, so a huge length cannot wrap
        // round. The first test keeps the subtraction valid for a packet shorter than 7 bytes.
        if (pos > packet.size() || packet.size() - pos < n) return false;
        pos += n;
        return true;
    };
    auto readLength = [&](uint32_t& value) {
        if (!skip(4)) return false;
        // skip has already moved past the four bytes, hence the step back.
        value = ReadU32(packet.data() + pos - 4);
        return true;
    };
    uint32_t length = 0, comments = 0;
    // The header holds a vendor text with its length, then the number of comments, each again with
    // its length.
    if (!readLength(length) || !skip(length) || !readLength(comments)) return false;
    // The count itself is not trusted: each round uses up at least 4 bytes of the packet, so an
    // inflated count soon fails instead of looping for long.
    for (uint32_t i = 0; i < comments; ++i) {
        if (!readLength(length) || !skip(length)) return false;
    }
    return true;
}

}  // namespace

// The audio system is told while the samples still exist, as members are destroyed only after this
// body.
AudioClip::~AudioClip() { AudioSystem::ForgetClip(*this); }

// Takes the samples as they are, without checks: the caller supplies interleaved data that matches
// the channel count.
std::unique_ptr<AudioClip> AudioClip::FromSamples(std::string name, int channels, int frequency,
                                                  std::vector<int16_t> samples) {
    auto clip = std::make_unique<AudioClip>();
    clip->SetName(std::move(name));
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->samples_ = std::move(samples);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromWav(std::span<const uint8_t> bytes, std::string& error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return nullptr;
    }
    WavFormat format;
    bool haveFormat = false;
    size_t pos = 12;
    // Walks the chunks, each an 8-byte header and a body padded to an even size: a 5-byte body
    // moves pos on by 14. Unknown chunks are stepped over, and the first data chunk ends the walk.
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        uint32_t size = ReadU32(chunk + 4);
        size_t available = bytes.size() - pos - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Unlike the sample data, a format chunk has to be there in full, since its fields are
            // read at fixed offsets.
            if (size < 16 || size > available) {
                error = "the format chunk is truncated";
                return nullptr;
            }
            format.format = ReadU16(chunk + 8);
            format.channels = ReadU16(chunk + 10);
            format.frequency = ReadU32(chunk + 12);
            format.bits = ReadU16(chunk + 22);
            // The sub-format begins 24 bytes into the body, and its first two bytes are the
            // encoding. This comes before CheckFormat, which would refuse the extensible marker
            // itself.
            if (format.format == kFormatExtensible && size >= 40) format.format = ReadU16(chunk + 32);
            if (!CheckFormat(format, error)) return nullptr;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                error = "the data chunk comes before the format chunk";
                return nullptr;
            }
            // A writer that died early leaves a size past the end: keep what is there.
            size_t length = std::min<size_t>(size, available);
            size_t frameBytes = static_cast<size_t>(format.channels) * (format.bits / 8);
            // Drops a partial frame at the end: with 4-byte frames, 10 bytes are cut to 8, so the
            // channels stay paired.
            length -= length % frameBytes;
            if (length == 0) {
                error = "the file holds no samples";
                return nullptr;
            }
            auto clip = std::make_unique<AudioClip>();
            clip->channels_ = format.channels;
            clip->frequency_ = static_cast<int>(format.frequency);
            if (!ConvertSamples(format, chunk + 8, length, clip->samples_, error)) return nullptr;
            return clip;
        }
        // In 64 bits: a size near 4 GB would wrap a 32-bit step round to zero and loop for ever.
        pos += 8 + static_cast<size_t>(size) + (size & 1);
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return nullptr;
}

namespace {

// The decoder works inside one arena of ours instead of the C heap: a damaged stream that fails half-way
// through its set-up leaves nothing behind, and no stream can ask for more than the largest arena.
constexpr size_t kFirstVorbisArena = 256 * 1024;
// Doubling from 256 KB reaches this size on the eighth and last attempt.
constexpr size_t kLargestVorbisArena = 32 * 1024 * 1024;
// Ten minutes of 48 kHz stereo: far beyond any game sound.
constexpr size_t kMostVorbisSamples = 48000u * 2u * 600u;

// The returned decoder lives inside the arena, so the caller must keep the vector alive and
// unchanged until it has closed the decoder. Only running out of arena leads to a larger try; any
// other error returns null at once.
stb_vorbis* OpenVorbis(std::span<const uint8_t> bytes, std::vector<char>& arena) {
    for (size_t size = kFirstVorbisArena; size <= kLargestVorbisArena; size *= 2) {
        arena.assign(size, 0);
        stb_vorbis_alloc alloc{arena.data(), static_cast<int>(arena.size())};
        int error = 0;
        stb_vorbis* vorbis = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, &alloc);
        if (vorbis || error != VORBIS_outofmem) return vorbis;
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<AudioClip> AudioClip::FromOggVorbis(std::span<const uint8_t> bytes, std::string& error) {
    // Has to come before OpenVorbis, which already parses the comment header. Data that is not Ogg
    // at all yields an empty packet and is refused here too.
    if (!CommentHeaderFits(SecondOggPacket(bytes))) {
        error = "not a readable Ogg Vorbis stream";
        return nullptr;
    }
    std::vector<char> arena;
    stb_vorbis* vorbis = OpenVorbis(bytes, arena);
    if (!vorbis) {
        error = "not a readable Ogg Vorbis stream";
        return nullptr;
    }
    stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels != 1 && info.channels != 2) {
        stb_vorbis_close(vorbis);
        error = std::to_string(info.channels) + " channels (mono or stereo only)";
        return nullptr;
    }
    std::vector<short> samples;
    short chunk[4096];
    // The decoder takes the buffer size in shorts, rounded down to whole frames, but returns
    // frames per channel, hence the multiplication when the samples are appended.
    const int perFrame = static_cast<int>(std::size(chunk)) / info.channels * info.channels;
    // The limit is tested between decoded blocks, so a longer stream is cut off shortly after it
    // rather than refused.
    while (samples.size() < kMostVorbisSamples) {
        int frames = stb_vorbis_get_frame_short_interleaved(vorbis, info.channels, chunk, perFrame);
        if (frames <= 0) break;
        samples.insert(samples.end(), chunk, chunk + static_cast<size_t>(frames) * info.channels);
    }
    stb_vorbis_close(vorbis);
    if (samples.empty()) {
        error = "the Ogg Vorbis stream holds no samples";
        return nullptr;
    }
    auto clip = std::make_unique<AudioClip>();
    clip->channels_ = info.channels;
    clip->frequency_ = static_cast<int>(info.sample_rate);
    clip->samples_ = std::move(samples);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::string ext = file.extension().string();
    // Lower-cased so that ".WAV" works like ".wav". The cast matters because tolower is undefined
    // for negative char values.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::unique_ptr<AudioClip> clip;
    if (ext == ".wav") clip = FromWav(bytes, error);
    else if (ext == ".ogg") clip = FromOggVorbis(bytes, error);
    else error = "unknown sound format '" + ext + "'";
    // The name is the file name without folder or extension: "sounds/hit.wav" becomes "hit".
    if (clip) clip->SetName(file.stem().string());
    return clip;
}

namespace {
// Adapts FromFile to the loader signature, handing the clip over as a plain Asset.
std::unique_ptr<Asset> LoadClipFile(const std::filesystem::path& file, std::string& error) {
    return AudioClip::FromFile(file, error);
}
// The constant exists only for its initializer, which registers the loader for both extensions
// during static initialization; nothing reads its value.
[[maybe_unused]] const bool kClipLoadersRegistered = [] {
    AssetDatabase::RegisterFileLoader(".wav", LoadClipFile);
    AssetDatabase::RegisterFileLoader(".ogg", LoadClipFile);
    return true;
}();
}  // namespace

}  // namespace engine
