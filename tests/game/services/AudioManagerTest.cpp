// The audio manager on the loopback device: its sources, which clip each operation plays and where, the
// pool's pick order, the sound switch, the silence window after start-up and level loads, and the loops.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "AudioManager.h"
#include "LevelManager.h"
#include "ServicesFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Velmor::Quenderholt::testing {
namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::AudioSystem;
using engine::Vector3;

// A steady tone of `seconds`, then (optionally) silence up to `total` seconds.
std::unique_ptr<AudioClip> Tone(const char* name, float seconds, float total = 0.0f) {
    const int rate = 22050;
    int loud = static_cast<int>(seconds * rate);
    // The longer of the two lengths wins, so a total of 0, or one shorter than the tone, never
    // cuts the tone off.
    int frames = std::max(loud, static_cast<int>(total * rate));
    std::vector<int16_t> samples(static_cast<size_t>(frames), 0);
    // A step of 0.2 radians per sample at 22050 Hz is a tone of about 700 Hz. Its peak of 12000 is
    // little more than a third of the 16-bit range.
    for (int i = 0; i < loud; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>(12000 * std::sin(i * 0.2));
    return AudioClip::FromSamples(name, 1, rate, std::move(samples));
}

class AudioManagerTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // The loopback output is rendered by the tests themselves through RenderLoopback, which
        // lets them measure how long a clip plays and how loud it is.
        ASSERT_TRUE(AudioSystem::Open(engine::AudioOutput::Loopback));
    }
    void TearDown() override {
        ServicesFixture::TearDown();  // the manager and its sources go first
        // The pause is state shared by all tests, so it is undone here in case a test left it on.
        engine::AudioListener::SetPause(false);
        AudioSystem::Close();
    }

    AudioClip* AddClip(const char* name, float seconds, float total = 0.0f) {
        // The database takes over the clip; the pointer returned here is only borrowed and must
        // not be deleted.
        return static_cast<AudioClip*>(engine::AssetDatabase::Add(Tone(name, seconds, total)));
    }
    // Settings whose clips tell themselves apart by length: UIClick01 0.1 s, UIClick02 0.2 s and so on.
    AudioSettings* MakeSettings(int poolSize = 8) {
        // The lengths differ by 0.1 s, twice the measuring step of PlayingFor, so a measured time
        // points to one clip. The moving loop shares the length of the first click in its loud
        // part only.
        auto settings = std::make_unique<AudioSettings>();
        settings->audioSourcesPoolSize = poolSize;
        settings->maxDistance = 40.0f;
        settings->spread = 90.0f;
        settings->UIClick01 = AddClip("click1", 0.1f);
        settings->UIClick02 = AddClip("click2", 0.2f);
        settings->TrainWin = AddClip("win", 0.3f);
        settings->TrainCrash = AddClip("crash", 0.4f);
        settings->TrainStop = AddClip("stop", 0.5f);
        settings->PassengersFill = AddClip("fill", 0.6f);
        settings->CoinFill = AddClip("coin", 0.7f);
        settings->TrainMoving = AddClip("moving", 0.1f, 1.0f);  // loud only in its first tenth
        settings->UITimer = AddClip("tick", 0.05f, 0.5f);
        // Adding the settings to the database also lets a manager created without any find them.
        return static_cast<AudioSettings*>(engine::AssetDatabase::Add(std::move(settings)));
    }
    AudioManager* MakeManager(AudioSettings* settings, const char* name = "AudioManager") {
        auto* go = engine::GameObject::Create(name);
        // The object stays inactive while the component is added, so the manager wakes only when
        // its settings are in place. Waking it earlier would make it look for settings, or give
        // up, before the assignment.
        go->SetActive(false);
        auto* manager = go->AddComponent<AudioManager>();
        manager->audioSettings = settings;
        go->SetActive(true);
        return manager;
    }
    // Root-mean-square level of the mix over the next `seconds`.
    static float Listen(float seconds) {
        // The system is updated first so that sounds started since the last call are part of the
        // rendered mix.
        AudioSystem::Update();
        int frames = static_cast<int>(seconds * AudioSystem::kLoopbackFrequency);
        std::vector<float> samples = AudioSystem::RenderLoopback(frames);
        double sum = 0;
        for (float s : samples) sum += s * s;
        // An empty render counts as silence and avoids a division by zero.
        return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / samples.size()));
    }
    // How long `source` plays from now, in steps of 0.05 s (0 when it is not playing).
    static float PlayingFor(AudioSource* source) {
        // The time is counted in whole steps and so rounds up: a clip of 0.1 s may read 0.1 or
        // 0.15, which is why callers allow a difference of 0.051. The limit of 5 s ends the loop
        // for a source that never stops.
        float t = 0.0f;
        AudioSystem::Update();
        while (source->isPlaying() && t < 5.0f) {
            AudioSystem::RenderLoopback(AudioSystem::kLoopbackFrequency / 20);
            // The update after each rendered step refreshes the playing state that the loop
            // condition reads.
            AudioSystem::Update();
            t += 0.05f;
        }
        return t;
    }
    // Past the start-up silence window.
    void PastSilence() { RunFor(1.6); }
};

TEST_F(AudioManagerTest, BuildsItsSourcesOnItsOwnObject) {
    AudioManager* manager = MakeManager(MakeSettings(5));
    auto pool = manager->Pool();
    ASSERT_EQ(pool.size(), 5u);
    // Five pool sources and the two loop sources make 7, all on the manager's own object.
    EXPECT_EQ(manager->gameObject()->GetComponents<AudioSource>().size(), 7u);
    for (AudioSource* s : pool) {
        EXPECT_FALSE(s->playOnAwake);
        EXPECT_FALSE(s->loop);
        EXPECT_FLOAT_EQ(s->maxDistance, 40.0f);
        EXPECT_FLOAT_EQ(s->spread, 90.0f);
        EXPECT_EQ(s->rolloffMode, engine::AudioRolloffMode::Custom);
        EXPECT_FLOAT_EQ(s->customRolloffCurve.Evaluate(0.0f), 1.0f);
        EXPECT_FLOAT_EQ(s->customRolloffCurve.Evaluate(30.0f), 0.0f);
        // Pool sources start out as 2D; playing at a position changes the blend at that moment.
        EXPECT_FLOAT_EQ(s->spatialBlend, 0.0f);
    }
    for (AudioSource* loop : {manager->TrainMovingSource(), manager->TimerSource()}) {
        ASSERT_NE(loop, nullptr);
        EXPECT_TRUE(loop->loop);
        EXPECT_FLOAT_EQ(loop->spatialBlend, 0.0f);
    }
    // In the persistent scene the manager is not tied to any one level's scene.
    EXPECT_EQ(manager->gameObject()->GetScene(), &Engine().PersistentScene());
    EXPECT_EQ(AudioManager::Instance(), manager);
}

TEST_F(AudioManagerTest, FindsTheFirstLoadedSettingsElseRunsSilent) {
    AudioManager* manager = MakeManager(nullptr);
    EXPECT_TRUE(Log().Contains("[AudioManager] Audio pool initialization aborted: No AudioSettings asset found!"));
    EXPECT_TRUE(manager->gameObject()->GetComponents<AudioSource>().empty());
    // Once the silence window is over, the missing sources are the only reason left for hearing
    // nothing.
    PastSilence();
    manager->PlayWin();
    manager->PlayCrash(Vector3(1, 2, 3));
    manager->StartTrainMovingSound();
    manager->StartUITimerSound();
    manager->StopTrainMovingSound();
    manager->StopUITimerSound();
    EXPECT_EQ(AudioSystem::BusyVoices(), 0);
    // The first manager has to go before another is made, because a second one beside it would be
    // removed as a duplicate.
    engine::DestroyImmediate(manager->gameObject());

    AudioSettings* loaded = MakeSettings(2);
    // Given no settings, the manager picks up the loaded ones, compared here by address.
    EXPECT_EQ(MakeManager(nullptr)->audioSettings, loaded);
}

TEST_F(AudioManagerTest, EachOperationPlaysItsClipIn2DOrAtItsPosition) {
    struct Case {
        const char* name;
        std::function<void(AudioManager&, const Vector3&)> play;
        float seconds;  // which clip
        bool is3D;
    };
    const std::vector<Case> cases = {
        {"PlayUIClick01", [](AudioManager& m, const Vector3&) { m.PlayUIClick01(); }, 0.1f, false},
        {"PlayUIClick02", [](AudioManager& m, const Vector3&) { m.PlayUIClick02(); }, 0.2f, false},
        {"PlayButton", [](AudioManager& m, const Vector3&) { m.PlayButton(); }, 0.1f, false},
        {"PlayWin", [](AudioManager& m, const Vector3&) { m.PlayWin(); }, 0.3f, false},
        {"PlayCrash", [](AudioManager& m, const Vector3& p) { m.PlayCrash(p); }, 0.4f, true},
        {"PlayTrainStop", [](AudioManager& m, const Vector3& p) { m.PlayTrainStop(p); }, 0.5f, true},
        {"PlayStopperClick", [](AudioManager& m, const Vector3& p) { m.PlayStopperClick(p); }, 0.5f, true},
        {"PlayPassengersFill", [](AudioManager& m, const Vector3& p) { m.PlayPassengersFill(p); }, 0.6f, true},
        {"PlayPassengerPickup", [](AudioManager& m, const Vector3& p) { m.PlayPassengerPickup(p); }, 0.6f, true},
        {"PlayCoinFill", [](AudioManager& m, const Vector3& p) { m.PlayCoinFill(p); }, 0.7f, true},
    };
    // With one source in the pool, each operation must land on the source being watched.
    // PlayingFor runs each clip to its end before the next case starts.
    AudioManager* manager = MakeManager(MakeSettings(1));
    PastSilence();
    AudioSource* source = manager->Pool()[0];
    Vector3 where(0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 before = manager->transform()->Position();
        where += Vector3(1.0f, 0.0f, 2.0f);
        c.play(*manager, where);
        EXPECT_TRUE(source->isPlaying());
        // The blend shows the kind of sound: 0.3 for one played at a position, 0 for a 2D one.
        EXPECT_FLOAT_EQ(source->spatialBlend, c.is3D ? 0.3f : 0.0f);
        if (c.is3D) {
            EXPECT_FLOAT_EQ(source->maxDistance, 40.0f);
            EXPECT_FLOAT_EQ(source->spread, 90.0f);
        }
        Vector3 now = manager->transform()->Position();
        // The sources sit on the manager's object, so a positioned sound moves the whole object
        // there, while a 2D sound leaves it where the last one put it.
        EXPECT_FLOAT_EQ(glm::distance(now, c.is3D ? where : before), 0.0f);
        // The length identifies the clip. PlayButton shares the first click, and the stopper click
        // shares the train's stop sound.
        EXPECT_NEAR(PlayingFor(source), c.seconds, 0.051f);
    }
}

TEST_F(AudioManagerTest, ThePoolTakesTheFirstIdleSourceElseLayersOnTheFirst) {
    AudioSettings* settings = MakeSettings(3);
    AudioManager* manager = MakeManager(settings);
    auto pool = manager->Pool();
    // Play2D is called directly and is heard without waiting, since the silence window does not
    // cover it.
    manager->Play2D(settings->CoinFill, 1.0f);        // 0.7 s on source 0
    manager->Play2D(settings->PassengersFill, 1.0f);  // 0.6 s on source 1
    manager->Play2D(settings->UIClick01, 1.0f);       // 0.1 s on source 2
    for (AudioSource* s : pool) EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(AudioSystem::BusyVoices(), 3);

    manager->Play2D(settings->UIClick02, 1.0f);  // all busy: layered on source 0, nothing cut off
    // Voices are counted, not sources: three sources carry four sounds, because the first one
    // plays two at once.
    EXPECT_EQ(AudioSystem::BusyVoices(), 4);

    // After 0.25 s both the 0.1 s click and the layered 0.2 s click are over, while sources 0 and
    // 1 still have part of their 0.7 s and 0.6 s left.
    Listen(0.25f);  // the clicks have ended: source 2 is the first idle one
    EXPECT_TRUE(pool[0]->isPlaying());
    EXPECT_TRUE(pool[1]->isPlaying());
    EXPECT_FALSE(pool[2]->isPlaying());
    manager->Play2D(settings->TrainWin, 1.0f);
    EXPECT_TRUE(pool[2]->isPlaying());
    // A reading of about 0.3 s shows that the win clip went to this source and not on top of a
    // busy one.
    EXPECT_NEAR(PlayingFor(pool[2]), 0.3f, 0.051f);

    // Sources idle again in list order: the next one-shot goes back to source 0.
    Listen(1.0f);
    manager->Play2D(settings->UIClick01, 1.0f);
    EXPECT_TRUE(pool[0]->isPlaying());
    EXPECT_FALSE(pool[1]->isPlaying());
}

TEST_F(AudioManagerTest, AnEmptyPoolPlaysNothing) {
    // With no sources there is not even a first one to layer on, so the fallback for a full pool
    // must not be reached.
    AudioSettings* settings = MakeSettings(0);
    AudioManager* manager = MakeManager(settings);
    PastSilence();
    manager->PlayWin();
    manager->PlayCrash(Vector3(1, 0, 0));
    EXPECT_EQ(AudioSystem::BusyVoices(), 0);
    manager->StartUITimerSound();  // the loops have their own sources
    EXPECT_TRUE(manager->TimerSource()->isPlaying());
}

TEST_F(AudioManagerTest, SoundOffStartsNothingAndStopsNothing) {
    AudioManager* manager = MakeManager(MakeSettings());
    PastSilence();
    manager->StartTrainMovingSound();
    manager->StartUITimerSound();
    // The switch is static and goes through to the saved setting, which the next line reads back.
    AudioManager::SetIsSoundEnabled(false);
    EXPECT_FALSE(SaveController::SoundEnabled());
    EXPECT_FALSE(AudioManager::IsSoundEnabled());
    manager->PlayUIClick01();
    manager->PlayWin();
    manager->PlayCoinFill(Vector3(5, 0, 0));
    EXPECT_EQ(AudioSystem::BusyVoices(), 2);  // the two loops, still playing
    EXPECT_TRUE(manager->TrainMovingSource()->isPlaying());
    EXPECT_TRUE(manager->TimerSource()->isPlaying());
    // The refused coin sound must not move the manager either: it was asked for at x = 5, and the
    // object is still at the origin.
    EXPECT_FLOAT_EQ(glm::length(manager->transform()->Position()), 0.0f);

    // Stopping works with the sound off, and starting again does not, so both loops end up silent.
    manager->StopTrainMovingSound();
    manager->StopUITimerSound();
    manager->StartTrainMovingSound();
    manager->StartUITimerSound();
    EXPECT_EQ(AudioSystem::BusyVoices(), 0);

    AudioManager::SetIsSoundEnabled(true);
    manager->PlayUIClick01();
    EXPECT_EQ(AudioSystem::BusyVoices(), 1);
}

TEST_F(AudioManagerTest, TrainSoundsAreSilentAfterStartUpAndEachLevelLoad) {
    AudioManager* manager = MakeManager(MakeSettings());
    Frames(1);  // Start: the window runs 1.5 s of game time
    // The stop sound and the moving loop fall inside the window and are dropped, so the win sound
    // is the one voice counted below.
    manager->PlayTrainStop(Vector3(0.0f));
    manager->StartTrainMovingSound();
    manager->PlayWin();  // not a windowed sound
    EXPECT_EQ(AudioSystem::BusyVoices(), 1);
    PastSilence();
    manager->StartTrainMovingSound();
    EXPECT_TRUE(manager->TrainMovingSource()->isPlaying());
    EXPECT_FLOAT_EQ(manager->TrainMovingSource()->volume, 0.15f);

    // A level load stops the moving loop and opens a new window.
    LevelManager::OnLevelLoadedEvent.Raise(4, true);
    EXPECT_FALSE(manager->TrainMovingSource()->isPlaying());
    // This lets the 0.3 s win sound run out, so that it cannot end between the two counts compared
    // below.
    Listen(1.0f);
    int busy = AudioSystem::BusyVoices();
    // One second is still inside the window of 1.5 s. The further 0.6 s below brings the total to
    // 1.6 s, just past it.
    RunFor(1.0);
    manager->PlayTrainStop(Vector3(0.0f));
    manager->PlayStopperClick(Vector3(0.0f));
    manager->StartTrainMovingSound();
    EXPECT_EQ(AudioSystem::BusyVoices(), busy);
    RunFor(0.6);
    manager->PlayTrainStop(Vector3(0.0f));
    EXPECT_EQ(AudioSystem::BusyVoices(), busy + 1);
    manager->StartTrainMovingSound();
    EXPECT_TRUE(manager->TrainMovingSource()->isPlaying());
}

TEST_F(AudioManagerTest, TheWindowCountsGameTimeOnly) {
    AudioManager* manager = MakeManager(MakeSettings());
    Frames(1);
    // With the time scale at 0 game time stands still, so a window measured in real time would be
    // over after these 3 seconds, while this one has not advanced.
    engine::Time::setTimeScale(0.0f);
    RunFor(3.0);
    // The scale is shared state, so it goes back to 1 before the sound is requested.
    engine::Time::setTimeScale(1.0f);
    manager->PlayTrainStop(Vector3(0.0f));
    EXPECT_EQ(AudioSystem::BusyVoices(), 0);
}

TEST_F(AudioManagerTest, ADisabledManagerIgnoresLevelLoads) {
    AudioManager* manager = MakeManager(MakeSettings());
    PastSilence();
    manager->StartTrainMovingSound();
    // Disabling takes the manager off the level event, so the load raised next leaves the loop
    // playing; enabling it again restores the subscription.
    manager->SetEnabled(false);
    LevelManager::OnLevelLoadedEvent.Raise(1, false);
    EXPECT_TRUE(manager->TrainMovingSource()->isPlaying());
    manager->SetEnabled(true);
    LevelManager::OnLevelLoadedEvent.Raise(1, false);
    EXPECT_FALSE(manager->TrainMovingSource()->isPlaying());
    engine::DestroyImmediate(manager->gameObject());
    // A subscription that outlived the manager would be called here on a destroyed object.
    LevelManager::OnLevelLoadedEvent.Raise(2, false);  // no subscriber left behind
}

TEST_F(AudioManagerTest, LoopsAreNotRestartedByASecondStart) {
    AudioManager* manager = MakeManager(MakeSettings());
    PastSilence();
    manager->StartTrainMovingSound();
    // At a volume of 0.15 the tone has a level of roughly 0.04, well above this threshold, while
    // the silent rest of the clip stays below 0.001.
    EXPECT_GT(Listen(0.1f), 0.01f);  // the loud first tenth
    EXPECT_LT(Listen(0.4f), 0.001f);
    manager->StartTrainMovingSound();  // a restart would be loud again
    // By now the loop is 0.5 s in, and this slice from 0.5 to 0.6 s is silent only if the second
    // start left the position alone.
    EXPECT_LT(Listen(0.1f), 0.001f);

    manager->StartUITimerSound();
    EXPECT_TRUE(manager->TimerSource()->isPlaying());
    // The ticking clip lasts 0.5 s, so 1.2 s takes it through two full rounds and into a third.
    Listen(1.2f);  // loops on
    EXPECT_TRUE(manager->TimerSource()->isPlaying());
    manager->StopUITimerSound();
    EXPECT_FALSE(manager->TimerSource()->isPlaying());
}

TEST_F(AudioManagerTest, OneManagerFromTheStartUpHook) {
    // The settings must be loaded before the engine starts, because the hook's manager looks for
    // them as it wakes.
    MakeSettings(2);
    Engine().Start(-1);
    AudioManager* manager = AudioManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->gameObject()->Name(), "AudioManager");
    EXPECT_EQ(manager->Pool().size(), 2u);
    // The reference turns empty once its object is destroyed, which is how the test sees the
    // duplicate go.
    engine::Ref<engine::GameObject> second = MakeManager(nullptr, "Second")->gameObject();
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(AudioManager::Instance(), manager);
    // The duplicate was made without settings and still logs nothing, so it steps aside before
    // setting up any sources.
    EXPECT_FALSE(Log().Contains("[AudioManager]"));
}

TEST(AudioSettingsAsset, TheShippedAssetNamesTheGeneratedClips) {
    // This test has no fixture, so it empties the shared database itself, both here and at the
    // end.
    engine::AssetDatabase::Clear();
    // The generated sounds are loaded first so that the clip names in the settings have something
    // to refer to.
    ASSERT_EQ(engine::AssetDatabase::LoadDirectory(std::filesystem::path(QH_GENERATED_ASSETS_DIR) / "sounds"), 0);
    ASSERT_EQ(LoadShippedAsset("data/AudioSettings.json"), 0);
    auto* settings = engine::AssetDatabase::FindFirst<AudioSettings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->Name(), "Audio Settings (Audio Clips)");
    for (AudioClip* clip : {settings->UIClick01, settings->UIClick02, settings->UITimer, settings->TrainWin,
                            settings->TrainCrash, settings->TrainMoving, settings->TrainStop, settings->CoinFill,
                            settings->PassengersFill}) {
        EXPECT_NE(clip, nullptr);
    }
    EXPECT_EQ(settings->audioSourcesPoolSize, 8);
    engine::AssetDatabase::Clear();
}

}  // namespace
}  // namespace Velmor::Quenderholt::testing
