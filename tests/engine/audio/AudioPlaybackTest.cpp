/*
 * Checks playback by rendering what the mixer would send to a device and measuring its level, so
 * no sound hardware is needed. The fixture opens the loopback output and prepares one speaker with
 * a short tone; each test changes the source or listener, then listens for a stretch of samples
 * and compares the left and right levels. Sound advances as samples are rendered, so the order and
 * length of the listening calls decide what is heard. Two tests need no loopback: one computes
 * distance gain directly, the other runs the engine without a usable driver.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/EngineFixture.h"
#include "WavBuilder.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

using namespace engine;
using namespace testing_support;

namespace {

struct Loudness {
    float left = 0;
    float right = 0;
    float Total() const { return left + right; }
};

// Plays through the loopback device: every sound can be heard in the rendered samples.
class LoopbackAudio : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ASSERT_TRUE(AudioSystem::Open(AudioOutput::Loopback));
        std::string error;
        tone_ = AudioClip::FromWav(SineWav(0.25f, 440.0f, 0.5f, 44100), error);
        ASSERT_TRUE(tone_) << error;
        object_ = GameObject::Create("Speaker");
        source_ = object_->AddComponent<AudioSource>();
        // Each test decides for itself when the sound begins. The source holds a plain pointer, so
        // tone_ has to live as long as the source may use it.
        source_->playOnAwake = false;
        source_->clip = tone_.get();
    }
    // Pause and volume belong to the listener class, not to an object, so a test that left them
    // changed would silence the next one. Audio closes before the engine goes, and tone_ is freed
    // after both, with the fixture.
    void TearDown() override {
        AudioListener::SetPause(false);
        AudioListener::SetVolume(1.0f);
        AudioSystem::Close();
        EngineFixture::TearDown();
    }

    // Root-mean-square level of each channel over the next `seconds`.
    static Loudness Listen(float seconds) {
        // Hands over what the test has just changed on the source or listener before any sample is
        // rendered; without it the measurement could show the old state.
        AudioSystem::Update();
        int frames = static_cast<int>(seconds * AudioSystem::kLoopbackFrequency);
        std::vector<float> samples = AudioSystem::RenderLoopback(frames);
        double left = 0, right = 0;
        // The samples alternate left and right, so frame i sits at 2i and 2i + 1. The duration
        // must come to at least one frame, since the sums are divided by the frame count.
        for (int i = 0; i < frames; ++i) {
            left += samples[2 * i] * samples[2 * i];
            right += samples[2 * i + 1] * samples[2 * i + 1];
        }
        return {static_cast<float>(std::sqrt(left / frames)), static_cast<float>(std::sqrt(right / frames))};
    }

    std::unique_ptr<AudioClip> tone_;
    GameObject* object_ = nullptr;
    AudioSource* source_ = nullptr;
};

TEST_F(LoopbackAudio, APlayedClipIsHeardUntilItEnds) {
    EXPECT_LT(Listen(0.05f).Total(), 1e-4f);
    source_->Play();
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_GT(Listen(0.1f).Total(), 0.1f);
    // 0.1 s was already heard after Play, so this reaches 0.3 s, beyond the 0.25 s of the tone.
    Listen(0.2f);  // past the clip's end
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_LT(Listen(0.05f).Total(), 1e-4f);
    AudioSystem::Update();
    EXPECT_EQ(AudioSystem::BusyVoices(), 0);
}

TEST_F(LoopbackAudio, TheGlobalPauseSilencesAndResumes) {
    source_->loop = true;
    source_->Play();
    EXPECT_GT(Listen(0.05f).Total(), 0.1f);
    AudioListener::SetPause(true);
    EXPECT_LT(Listen(0.1f).Total(), 1e-4f);
    EXPECT_TRUE(source_->isPlaying());  // held, not finished

    AudioSource* other = object_->AddComponent<AudioSource>();
    other->playOnAwake = false;
    other->PlayOneShot(tone_.get());  // started during the pause: waits for it
    EXPECT_LT(Listen(0.05f).Total(), 1e-4f);

    // Lifting the pause needs no new Play; the held sounds go on from here.
    AudioListener::SetPause(false);
    EXPECT_GT(Listen(0.05f).Total(), 0.1f);
}

TEST_F(LoopbackAudio, LoopingKeepsPlayingAndStopEndsEverything) {
    source_->loop = true;
    source_->Play();
    source_->PlayOneShot(tone_.get(), 0.5f);
    source_->PlayOneShot(tone_.get(), 0.5f);  // layered, not cut off
    // The loop and the two one-shots each take a voice of their own.
    EXPECT_EQ(AudioSystem::BusyVoices(), 3);
    // More than twice the clip's 0.25 s, so both one-shots are over, while a loop that failed to
    // restart would have fallen silent.
    Listen(0.6f);  // longer than the clip
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_GT(Listen(0.05f).Total(), 0.1f);
    AudioSystem::Update();
    EXPECT_EQ(AudioSystem::BusyVoices(), 1);  // the one-shots ended, the loop goes on
    source_->Stop();
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_LT(Listen(0.05f).Total(), 1e-4f);
}

TEST_F(LoopbackAudio, OneShotsLayerOnOneSource) {
    source_->PlayOneShot(tone_.get(), 0.3f);
    float one = Listen(0.05f).Total();
    // The second starts after 0.05 s of the first. If it replaced the first instead of joining it,
    // the level would stay about the same and the factor of 1.2 below would not be reached.
    source_->PlayOneShot(tone_.get(), 0.3f);
    // Two voices of the same tone, started a few milliseconds apart: louder than one alone.
    float two = Listen(0.05f).Total();
    EXPECT_GT(two, one * 1.2f);
    EXPECT_TRUE(source_->isPlaying());
}

TEST_F(LoopbackAudio, ThreeDSoundsPanAndFadeWithDistance) {
    GameObject* ears = GameObject::Create("Ears");
    ears->AddComponent<AudioListener>();
    source_->loop = true;
    source_->rolloffMode = AudioRolloffMode::Custom;
    // The gain falls in a straight line from 1 at distance 0 to 0 at 30: about 0.83 at distance 5,
    // and nothing at 40.
    source_->customRolloffCurve = AnimationCurve::Linear(0, 1, 30, 0);
    source_->maxDistance = 30;

    struct Case {
        const char* name;
        float spatialBlend;
        Vector3 position;
        bool louderRight;
        bool silent;
    };
    // The blend mixes a part that ignores distance with one that follows it. At 0 the position has
    // no effect and both sides are equal; at 0.3 the sound is still heard at distance 40, where a
    // fully 3D one is silent, yet it leans to the right.
    const Case cases[] = {
        {"2D to the right: centred", 0.0f, {5, 0, 0}, false, false},
        {"3D to the right", 1.0f, {5, 0, 0}, true, false},
        {"3D beyond max distance", 1.0f, {40, 0, 0}, false, true},
        {"mostly 2D beyond max distance", 0.3f, {40, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source_->spatialBlend = c.spatialBlend;
        object_->transform()->SetPosition(c.position);
        source_->Play();
        Loudness heard = Listen(0.05f);
        // Silence has no louder side, so the direction checks are skipped.
        if (c.silent) {
            EXPECT_LT(heard.Total(), 1e-4f);
            continue;
        }
        EXPECT_GT(heard.Total(), 0.05f);
        if (c.louderRight) EXPECT_GT(heard.right, heard.left * 1.2f);
        else EXPECT_NEAR(heard.left, heard.right, heard.Total() * 0.05f);
    }

    // The listener turned half round hears the same sound on the other side.
    source_->spatialBlend = 1.0f;
    object_->transform()->SetPosition({5, 0, 0});
    // Half a turn about the up axis puts the speaker at +5 on the listener's left. The loop from
    // the last case is still playing, so no new Play is needed.
    ears->transform()->SetRotation(Math::AngleAxis(180, kUp));
    Loudness turned = Listen(0.05f);
    EXPECT_GT(turned.left, turned.right * 1.2f);
}

TEST_F(LoopbackAudio, VolumeAndMuteScaleTheLevel) {
    source_->loop = true;
    source_->Play();
    float full = Listen(0.05f).Total();
    // The mixer glides to a new gain over its next update; measure after that.
    source_->volume = 0.25f;
    // The result is thrown away on purpose: it covers the glide, so the next call measures a
    // steady level.
    Listen(0.05f);
    EXPECT_NEAR(Listen(0.05f).Total(), full * 0.25f, full * 0.05f);
    source_->mute = true;
    Listen(0.05f);
    EXPECT_LT(Listen(0.05f).Total(), 1e-4f);
}

TEST_F(LoopbackAudio, DisablingOrDestroyingTheSourceStopsItsSound) {
    source_->loop = true;
    source_->Play();
    source_->SetEnabled(false);
    EXPECT_LT(Listen(0.05f).Total(), 1e-4f);
    source_->SetEnabled(true);
    // The source has playOnAwake off, so the test starts the sound again itself after enabling it.
    source_->Play();
    EXPECT_GT(Listen(0.05f).Total(), 0.1f);
    // Both object_ and source_ point to destroyed objects from here on, so the rest asks only the
    // audio system.
    DestroyImmediate(object_);
    EXPECT_LT(Listen(0.05f).Total(), 1e-4f);
    EXPECT_EQ(AudioSystem::BusyVoices(), 0);
}

TEST_F(LoopbackAudio, AFreedClipStopsWhatPlaysIt) {
    source_->loop = true;
    source_->Play();
    // The source's pointer is cleared first, because it would dangle once the clip is freed. The
    // voice is still playing that clip, so freeing it has to stop the voice as well.
    source_->clip = nullptr;
    tone_.reset();
    EXPECT_LT(Listen(0.05f).Total(), 1e-4f);
    EXPECT_FALSE(source_->isPlaying());
}

TEST(AudioAttenuation, FollowsTheRolloffMode) {
    // The gain depends only on the source's own settings and the distance, so a source without a
    // game object or an engine will do.
    AudioSource source;
    source.minDistance = 1;
    source.maxDistance = 30;
    struct Case {
        AudioRolloffMode mode;
        float distance;
        float gain;
    };
    // Logarithmic gain is minDistance / distance, so 1/4 at 4; it is 1 inside the minimum and
    // stays at 1/30 beyond the maximum. Linear falls from 1 at 1 to 0 at 30: at 15.5 it is (30 -
    // 15.5) / 29 = 0.5.
    const Case cases[] = {
        {AudioRolloffMode::Logarithmic, 0.5f, 1.0f}, {AudioRolloffMode::Logarithmic, 4, 0.25f},
        {AudioRolloffMode::Logarithmic, 90, 1.0f / 30}, {AudioRolloffMode::Linear, 1, 1.0f},
        {AudioRolloffMode::Linear, 15.5f, 0.5f},      {AudioRolloffMode::Linear, 40, 0.0f},
        {AudioRolloffMode::Custom, 0, 1.0f},          {AudioRolloffMode::Custom, 30, 0.0f},
    };
    source.customRolloffCurve = AnimationCurve({{0, 1, 0, 0}, {30, 0, 0, 0}});
    for (const Case& c : cases) {
        source.rolloffMode = c.mode;
        EXPECT_NEAR(source.Attenuation(c.distance), c.gain, 1e-5f) << static_cast<int>(c.mode) << " at " << c.distance;
    }
}

// In a process of its own, so that OpenAL starts with no usable driver.
TEST(AudioWithoutDevice, RunsSilentWithOneWarning) {
    // This style runs the test binary afresh for the child process, so it does not inherit an
    // OpenAL that earlier tests have already started, and the driver setting is in place before
    // OpenAL reads it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failed expectations in the child would not reach the parent, so all conditions are joined
    // into the exit code. Playing twice must leave the source not playing, and the whole run may
    // log just one warning.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            LogCapture log;
            EngineOptions options;
            options.clock = std::make_unique<ManualClock>();
            Engine engine(std::move(options));
            std::string error;
            auto clip = AudioClip::FromWav(SineWav(0.1f), error);
            AudioSource* source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
            source->PlayOneShot(clip.get());
            source->clip = clip.get();
            source->Play();
            bool ok = !AudioSystem::IsOpen() && !source->isPlaying() && log.Count(LogLevel::Warning) == 1 &&
                      log.Contains("runs silent");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
