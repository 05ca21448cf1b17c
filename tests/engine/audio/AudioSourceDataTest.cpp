/*
 * Checks the data side of an audio source without any sound output: its settings are read from a
 * template that refers to the clip by name, and playing without a clip only warns. The fixture
 * opens the audio system with no output after the engine is up and closes it before the engine
 * goes.
 */
#include <gtest/gtest.h>

#include "WavBuilder.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class AudioSourceData : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AudioSystem::Open(AudioOutput::None);
    }
    void TearDown() override {
        AudioSystem::Close();
        EngineFixture::TearDown();
    }
};

TEST_F(AudioSourceData, SettingsLoadFromATemplateWithTheClipByName) {
    std::string error;
    auto clip = AudioClip::FromWav(testing_support::SineWav(0.1f), error);
    // The clip gets its name before it enters the database, since the template below refers to it
    // as "train_moving". After the move the database owns it and the local pointer is empty.
    clip->SetName("train_moving");
    AssetDatabase::Add(std::move(clip));
    int errors = AssetDatabase::LoadJson(R"({
        "type": "Template", "name": "Speaker",
        "root": { "name": "Speaker", "components": [ {
            "type": "AudioSource", "clip": "train_moving", "volume": 0.15, "loop": true, "playOnAwake": false,
            "spatialBlend": 0.3, "maxDistance": 30, "spread": 180, "rolloffMode": 2,
            "customRolloffCurve": { "keys": [ { "time": 0, "value": 1 }, { "time": 30, "value": 0 } ] }
        } ] }
    })", "templates/Speaker.json");
    ASSERT_EQ(errors, 0);
    // The settings are checked on an instance, so they must survive both the loading and the
    // copying of the template. The number 2 for rolloffMode stands for Custom.
    GameObject* speaker = Instantiate(AssetDatabase::FindTemplate("Speaker"));
    auto* source = speaker->GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->clip);
    EXPECT_EQ(source->clip->Name(), "train_moving");
    EXPECT_FLOAT_EQ(source->volume, 0.15f);
    EXPECT_TRUE(source->loop);
    EXPECT_EQ(source->rolloffMode, AudioRolloffMode::Custom);
    ASSERT_EQ(source->customRolloffCurve.keys.size(), 2u);
    // Halfway between the keys at 0 and 30 the custom curve gives half the gain, which shows that
    // the loaded curve is the one in use.
    EXPECT_NEAR(source->Attenuation(15), 0.5f, 1e-5f);
}

TEST_F(AudioSourceData, PlayingWithoutAClipWarnsAndDoesNothing) {
    LogCapture log;
    auto* source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->Play();
    source->PlayOneShot(nullptr);
    EXPECT_FALSE(source->isPlaying());
    // One warning for each of the two calls, both naming the game object, so the message leads to
    // the right speaker.
    EXPECT_EQ(log.CountContaining("'Speaker'"), 2);
}

}  // namespace
