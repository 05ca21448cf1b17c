#pragma once
// Builds the smallest valid Ogg Vorbis stream: one two-entry codebook, a floor that every packet leaves
// unused, so each audio packet decodes to silence. Enough to run a real decode without an encoder.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class BitWriter {
public:
    // Vorbis packs values least significant bit first.
    void Put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (used_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(1u << used_);
            used_ = (used_ + 1) % 8;
        }
    }
    void PutBytes(const std::string& text) {
        for (char c : text) Put(static_cast<uint8_t>(c), 8);
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

inline uint32_t OggCrc(const std::vector<uint8_t>& data) {
    uint32_t crc = 0;
    for (uint8_t byte : data) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

inline void AppendPage(std::vector<uint8_t>& out, const std::vector<std::vector<uint8_t>>& packets, uint8_t flags,
                       uint64_t granule, uint32_t sequence) {
    std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, flags};
    for (int i = 0; i < 8; ++i) page.push_back(static_cast<uint8_t>(granule >> (8 * i)));
    for (uint32_t v : {0x51A7u, sequence, 0u}) {  // serial number, page number, CRC (filled below)
        for (int i = 0; i < 4; ++i) page.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> lacing, body;
    for (const auto& packet : packets) {
        size_t left = packet.size();
        while (left >= 255) {
            lacing.push_back(255);
            left -= 255;
        }
        lacing.push_back(static_cast<uint8_t>(left));
        body.insert(body.end(), packet.begin(), packet.end());
    }
    page.push_back(static_cast<uint8_t>(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), body.begin(), body.end());
    uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    out.insert(out.end(), page.begin(), page.end());
}

// `audioPackets` short blocks of 256 samples: the first only primes the overlap, each later one gives 128.
// `commentPacket` replaces the comment header (vendor "test", no comments).
inline std::vector<uint8_t> SilentOggVorbis(int channels, uint32_t rate, int audioPackets,
                                            std::vector<uint8_t> commentPacket = {}) {
    BitWriter id;
    id.Put(1, 8);
    id.PutBytes("vorbis");
    id.Put(0, 32);  // version
    id.Put(static_cast<uint32_t>(channels), 8);
    id.Put(rate, 32);
    id.Put(0, 32);
    id.Put(64000, 32);
    id.Put(0, 32);
    id.Put(8, 4);  // short block 2^8
    id.Put(8, 4);  // long block 2^8
    id.Put(1, 1);  // framing

    BitWriter comment;
    comment.Put(3, 8);
    comment.PutBytes("vorbis");
    comment.Put(4, 32);
    comment.PutBytes("test");
    comment.Put(0, 32);
    comment.Put(1, 1);

    BitWriter setup;
    setup.Put(5, 8);
    setup.PutBytes("vorbis");
    setup.Put(0, 8);          // one codebook
    setup.Put(0x564342, 24);  // its sync pattern
    setup.Put(1, 16);         // dimensions
    setup.Put(2, 24);         // entries
    setup.Put(0, 1);          // not ordered
    setup.Put(0, 1);          // not sparse
    setup.Put(0, 5);          // entry lengths 1 and 1
    setup.Put(0, 5);
    setup.Put(0, 4);          // no lookup table
    setup.Put(0, 6);          // one time-domain transform, always 0
    setup.Put(0, 16);
    setup.Put(0, 6);          // one floor, type 1, no partitions
    setup.Put(1, 16);
    setup.Put(0, 5);
    setup.Put(0, 2);          // multiplier 1
    setup.Put(8, 4);          // range bits
    setup.Put(0, 6);          // one residue, type 0, covering nothing
    setup.Put(0, 16);
    setup.Put(0, 24);
    setup.Put(0, 24);
    setup.Put(0, 24);
    setup.Put(0, 6);          // one classification
    setup.Put(0, 8);          // class book 0
    setup.Put(0, 3);          // cascade: no books
    setup.Put(0, 1);
    setup.Put(0, 6);          // one mapping, type 0
    setup.Put(0, 16);
    setup.Put(0, 1);          // one submap
    setup.Put(0, 1);          // no channel coupling
    setup.Put(0, 2);
    setup.Put(0, 8);          // submap: time, floor 0, residue 0
    setup.Put(0, 8);
    setup.Put(0, 8);
    setup.Put(0, 6);          // one mode: short block, window 0, transform 0, mapping 0
    setup.Put(0, 1);
    setup.Put(0, 16);
    setup.Put(0, 16);
    setup.Put(0, 8);
    setup.Put(1, 1);          // framing

    std::vector<std::vector<uint8_t>> audio;
    for (int i = 0; i < audioPackets; ++i) {
        BitWriter packet;
        packet.Put(0, 1);  // audio packet; the single mode needs no bits
        for (int c = 0; c < channels; ++c) packet.Put(0, 1);  // floor unused: silence
        audio.push_back(packet.Take());
    }

    std::vector<uint8_t> out;
    AppendPage(out, {id.Take()}, 0x02, 0, 0);
    AppendPage(out, {commentPacket.empty() ? comment.Take() : commentPacket, setup.Take()}, 0x00, 0, 1);
    AppendPage(out, audio, 0x04, static_cast<uint64_t>(audioPackets - 1) * 128, 2);
    return out;
}

}  // namespace testing_support
