/*
 * Checks how sound bytes become clips and how animation curves are evaluated. The WAV and Ogg
 * Vorbis data is built in memory and handed to the decoders, which return a clip, or nothing
 * together with a reason in the error string. A further test writes such data to a temporary
 * folder and loads it through the asset database, where clips are found by file stem. The tests
 * use no fixture, so the one that fills the database also empties it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <limits>

#include "OggBuilder.h"
#include "WavBuilder.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AnimationCurve.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace testing_support;

namespace {

TEST(WavDecoding, EverySupportedEncodingBecomesSixteenBitSamples) {
    struct Case {
        const char* name;
        WavSpec spec;
        std::vector<uint8_t> data;
        std::vector<int16_t> expected;
    };
    std::vector<uint8_t> floats(16);
    // The second clips to the full scale; a NaN, which no sample value stands for, is silence.
    float f[4] = {0.5f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    // Copies the floats as the machine holds them, which matches the little-endian order of WAV
    // only on a little-endian machine.
    std::memcpy(floats.data(), f, 16);
    // Multi-byte samples are little-endian, so 0x00, 0x40 is 0x4000, or 16384. 8-bit samples are
    // unsigned with silence at 128, so 255 becomes 127 << 8 and 0 becomes -32768. 24-bit samples
    // keep their upper 16 bits: 0x400000 gives 16384. For floats, 0.5 * 32767 is 16383.5, cut to
    // 16383, and infinity clips to 32767.
    const Case cases[] = {
        {"16-bit mono", {1, 1, 22050, 16}, {0x00, 0x40, 0x00, 0xC0}, {16384, -16384}},
        {"8-bit", {1, 1, 8000, 8}, {128, 255, 0}, {0, 127 << 8, -32768}},
        {"24-bit", {1, 1, 48000, 24}, {0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF}, {16384, -1}},
        {"float", {3, 1, 44100, 32}, floats, {16383, -32768, 0, 32767}},
        {"16-bit stereo", {1, 2, 44100, 16}, {0x01, 0x00, 0x02, 0x00}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto clip = AudioClip::FromWav(MakeWav(c.spec, c.data), error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->Channels(), c.spec.channels);
        EXPECT_EQ(clip->Frequency(), static_cast<int>(c.spec.frequency));
        EXPECT_EQ(clip->Samples(), c.expected);
    }
    std::string error;
    auto second = AudioClip::FromWav(SineWav(1.0f), error);
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->Length(), 1.0f, 1e-3f);
}

TEST(WavDecoding, BadFilesAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> noData = MakeWav({}, {});
    noData.erase(noData.end() - 8, noData.end());  // drop the empty data chunk header
    // A chunk whose size, with its header and pad byte added in 32 bits, wraps round to a step of zero.
    std::vector<uint8_t> wrappingChunk;
    PutTag(wrappingChunk, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes, so 56 fits the 64 bytes that
    // the file is padded to.
    PutU32(wrappingChunk, 56);
    PutTag(wrappingChunk, "WAVE");
    PutTag(wrappingChunk, "junk");
    // The size is odd, so a pad byte follows: 0xFFFFFFF7 + 8 + 1 is 2^32, which is 0 in 32 bits. A
    // reader that stepped by that would stay on this chunk for ever; the expected outcome is that
    // it ends and reports no format chunk.
    PutU32(wrappingChunk, 0xFFFFFFF7u);
    wrappingChunk.resize(64, 0);
    // Each file should fail for its own reason only. The six-channel one, for example, holds 12
    // bytes, one full 16-bit frame. A missing data chunk and an empty one are told apart by their
    // messages.
    const Case cases[] = {
        {"empty", {}, "not a RIFF/WAVE file"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a RIFF/WAVE file"},
        {"six channels", MakeWav({1, 6, 44100, 16}, std::vector<uint8_t>(12)), "6 channels"},
        {"ADPCM", MakeWav({2, 1, 44100, 4}, std::vector<uint8_t>(4)), "WAV encoding 2"},
        {"12-bit", MakeWav({1, 1, 44100, 12}, std::vector<uint8_t>(4)), "12-bit"},
        {"absurd rate", MakeWav({1, 1, 5, 16}, std::vector<uint8_t>(4)), "sample rate"},
        {"no data chunk", noData, "no data chunk"},
        {"no samples", MakeWav({}, {}), "no samples"},
        {"a chunk claiming 4 GB", wrappingChunk, "no format chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(AudioClip::FromWav(c.bytes, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(WavDecoding, ATruncatedFileKeepsTheSamplesItHas) {
    std::string error;
    // Five bytes hold two whole 16-bit samples, 1 and 2; the odd fifth byte is half a sample and
    // is dropped.
    auto clip = AudioClip::FromWav(MakeWav({}, {1, 0, 2, 0, 3}, 1000), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Samples(), (std::vector<int16_t>{1, 2}));
}

TEST(OggDecoding, AVorbisStreamDecodesIntoAClip) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        std::string error;
        auto clip = AudioClip::FromOggVorbis(SilentOggVorbis(channels, 22050, 9), error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->Channels(), channels);
        EXPECT_EQ(clip->Frequency(), 22050);
        // The first audio packet of a Vorbis stream only primes the overlap with the next and
        // yields no samples, so 9 gives 8 blocks of 128 frames. Frames are counted per channel,
        // while Samples() holds a value for each channel of each frame.
        EXPECT_EQ(clip->SampleFrames(), 8 * 128);
        EXPECT_EQ(clip->Samples().size(), static_cast<size_t>(8 * 128 * channels));
    }
}

TEST(OggDecoding, AMalformedStreamIsRefused) {
    std::string error;
    // The bytes start with the "OggS" mark of a real page but stop before a page header is
    // complete, so a check of the mark alone would not refuse them.
    std::vector<uint8_t> notOgg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_FALSE(AudioClip::FromOggVorbis(notOgg, error));
    EXPECT_EQ(error, "not a readable Ogg Vorbis stream");

    std::vector<uint8_t> damaged = SilentOggVorbis(1, 22050, 4);
    // The page header takes 27 bytes plus one for its segment table, and the packet starts with a
    // type byte, so offset 29 is the "v".
    damaged[29] = 'X';  // the identification header no longer says "vorbis"
    EXPECT_FALSE(AudioClip::FromOggVorbis(damaged, error));

    // Comment headers whose counts and lengths run far past the packet: refused, nothing freed twice or
    // read past the end.
    struct Case {
        const char* name;
        uint32_t comments;
        uint32_t firstLength;
    };
    // One field is hostile at a time. A length of 0xFFFFFFFF is -1 when taken as a signed int, and
    // 0x10000000 entries of 8 bytes each come to 2^31, just past what a signed 32-bit size can
    // hold.
    const Case cases[] = {
        {"a comment of 4 GB", 2, 0xFFFFFFFFu},
        {"a comment of 1 GB", 3, 0x40000000u},
        {"268 million comments", 0x10000000u, 1},
        {"2 billion comments", 0x7FFFFFFFu, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter comment;
        // Lays out a Vorbis comment header: packet type 3, the "vorbis" mark, the vendor string
        // with its length, the number of comments, then the length of the first. Nothing follows,
        // so any length above zero points beyond the packet.
        comment.Put(3, 8);
        comment.PutBytes("vorbis");
        comment.Put(4, 32);
        comment.PutBytes("test");
        comment.Put(c.comments, 32);
        comment.Put(c.firstLength, 32);
        // The string is shared by all cases, so an old message must not be able to satisfy the
        // comparison below.
        error.clear();
        EXPECT_FALSE(AudioClip::FromOggVorbis(SilentOggVorbis(1, 22050, 4, comment.Take()), error));
        EXPECT_EQ(error, "not a readable Ogg Vorbis stream");
    }
}

TEST(ClipAssets, SoundFilesLoadAsClipsNamedByTheirStemAndBadOnesAreNamed) {
    // The seed and the process id together keep parallel or repeated runs from sharing a folder.
    auto folder = std::filesystem::temp_directory_path() / ("qh-clips-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "sounds");
    {
        auto wav = SineWav(0.1f);
        std::ofstream(folder / "sounds" / "ui_click_01.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        std::ofstream(folder / "sounds" / "broken.ogg", std::ios::binary) << "definitely not vorbis";
        auto ogg = SilentOggVorbis(2, 44100, 3);
        std::ofstream(folder / "sounds" / "ambience.ogg", std::ios::binary)
            .write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
    }
    LogCapture log;
    // Only broken.ogg counts as an error; the other two files load in spite of it. Paths are given
    // relative to the loaded folder, which is why the subfolder appears in them.
    int errors = AssetDatabase::LoadDirectory(folder);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.Contains("sounds/broken.ogg"));
    AudioClip* clip = AssetDatabase::Load<AudioClip>("ui_click_01");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->SourcePath(), "sounds/ui_click_01.wav");
    EXPECT_FALSE(AssetDatabase::Load<AudioClip>("broken"));
    AudioClip* ambience = AssetDatabase::Load<AudioClip>("ambience");
    ASSERT_TRUE(ambience);
    EXPECT_EQ(ambience->Channels(), 2);
    // The database is shared by the whole process, so later tests would otherwise still find these
    // clips.
    AssetDatabase::Clear();
    std::filesystem::remove_all(folder);
}

TEST(AnimationCurves, EvaluateBetweenAndBeyondTheKeys) {
    // A key starts with its time and value. With zero tangents the fall follows 1 - (3u² - 2u³):
    // at 7.5 of 30, u is 0.25 and the value is 1 - 0.15625 = 0.84375, against 0.75 on the straight
    // line. Before the first key and after the last, the end values hold.
    AnimationCurve flatEnds({{0, 1, 0, 0}, {30, 0, 0, 0}});  // zero tangents: an S-shaped fall
    AnimationCurve line = AnimationCurve::Linear(0, 1, 30, 0);
    // An infinite tangent makes a step: the earlier key's value holds up to 9.9, and the new one
    // applies from exactly 10.
    AnimationCurve step({{0, 1, 0, INFINITY}, {10, 0, INFINITY, 0}});
    struct Case {
        const AnimationCurve* curve;
        float time;
        float value;
    };
    const Case cases[] = {
        {&flatEnds, -5, 1},  {&flatEnds, 0, 1},  {&flatEnds, 15, 0.5f}, {&flatEnds, 7.5f, 0.84375f},
        {&flatEnds, 30, 0},  {&flatEnds, 99, 0}, {&line, 7.5f, 0.75f},   {&line, 15, 0.5f},
        {&step, 9.9f, 1},    {&step, 10, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.time), c.value, 1e-5f) << "t=" << c.time;
    // A curve without keys evaluates to 0 instead of reading a key that is not there.
    EXPECT_EQ(AnimationCurve().Evaluate(3), 0.0f);
}

}  // namespace
