// The station's random unlock as the player meets it, with live locomotives in the scene, a phone that
// records its vibrations and the audio manager on the loopback device: the draw can land on any locked skin of
// the page shown and on nothing else, after any of 10 to 14 flashes; a buy click vibrates once and its flash
// clicks come before the closing ones; the train the station dresses bounces after an unlock; and a train
// whose victory has begun keeps its skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include "AudioManager.h"
#include "LevelElement.h"
#include "SaveController.h"
#include "StationManager.h"
#include "StationPanel.h"
#include "game/RecordingPhone.h"
#include "game/train/TrainTestWorld.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Random.h"
#include "engine/platform/Preferences.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {
namespace {

class StationUnlock : public traintest::TrainWorld {
protected:
    void SetUp() override {
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        phone_.emplace();
        ASSERT_TRUE(engine::AudioSystem::Open(engine::AudioOutput::Loopback));
        TrainWorld::SetUp();
        Engine().Start(-1);
        if (AudioManager* spawned = AudioManager::Instance()) engine::DestroyImmediate(spawned->gameObject());
    }
    void TearDown() override {
        TrainWorld::TearDown();
        engine::AudioSystem::Close();
        phone_.reset();
        GameTestHooks::ResetSaveController();
        engine::Preferences::ReleaseBackend();
    }
    void Fresh() {
        TearDown();
        SetUp();
    }

    // A station of 12 skins (two pages) dressing `dressed`, or a template train of its own; shown at once.
    StationManager* ShowStation(TrainController* dressed = nullptr) {
        catalogue_ = std::make_unique<LevelElement>();
        for (int i = 0; i < 12; ++i) catalogue_->trainSkins.push_back(TrainSkinEntry{"skin" + std::to_string(i)});
        if (!dressed) {
            engine::GameObject* templateObject = engine::GameObject::Create("TrainTemplate");
            templateObject->SetActive(false);
            dressed = templateObject->AddComponent<TrainController>();
        }
        dressed->trainSkinData = catalogue_.get();
        const station_test::StationPanel parts = station_test::MakeStationPanel();
        parts.ui->slotLockedSprite = &locked_;
        parts.ui->slotOpenedSprite = &opened_;
        parts.ui->slotSelectedSprite = &selected_;
        station_ = parts.panel->AddComponent<StationManager>();
        station_->trainPrefab = dressed;
        station_->uiStation = parts.ui;
        parts.panel->SetActive(true);
        Frames(1);
        return station_;
    }
    // Buys and waits out the flashes; the skin drawn.
    int BuyAndReveal() {
        station_->OnUnlockRandomClicked();
        for (int i = 0; i < 600 && station_->IsAnimating(); ++i) Frames(1);
        EXPECT_FALSE(station_->IsAnimating());
        return SaveController::GetUnlockedSkins().back();
    }

    // The audio manager with clicks long enough to hold their voices until they are counted (the loopback
    // mix is never rendered, so nothing that starts ends).
    void Sounds() {
        auto settings = std::make_unique<AudioSettings>();
        click01_ = Clip("click01");
        click02_ = Clip("click02");
        settings->UIClick01 = click01_;
        settings->UIClick02 = click02_;
        auto* asset = static_cast<AudioSettings*>(engine::AssetDatabase::Add(std::move(settings)));
        engine::GameObject* go = engine::GameObject::Create("AudioManager");
        go->SetActive(false);
        go->AddComponent<AudioManager>()->audioSettings = asset;
        go->SetActive(true);
    }
    static engine::AudioClip* Clip(const char* name) {
        std::vector<int16_t> samples(22050 * 10, 1000);
        return static_cast<engine::AudioClip*>(engine::AssetDatabase::Add(engine::AudioClip::FromSamples(name, 1, 22050, std::move(samples))));
    }
    // How many times `clip` has been started; its sounds end.
    static int TimesPlayed(engine::AudioClip* clip) {
        const int before = engine::AudioSystem::BusyVoices();
        engine::AudioSystem::ForgetClip(*clip);
        return before - engine::AudioSystem::BusyVoices();
    }
    int Vibrations() const { return phone_->Vibrations(); }

    std::unique_ptr<LevelElement> catalogue_;
    StationManager* station_ = nullptr;
    engine::AudioClip* click01_ = nullptr;
    engine::AudioClip* click02_ = nullptr;
    engine::Sprite locked_, opened_, selected_;
    std::optional<testing_phone::RecordingPhone> phone_;
};

TEST_F(StationUnlock, TheDrawCanLandOnEveryLockedSkinOfThePageAndOnNothingElseWithTenToFourteenFlashes) {
    const std::set<int> locked = {1, 2, 4, 6, 7, 8};  // of the first page; 0, 3 and 5 are owned
    std::set<int> drawn, flashCounts;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        Fresh();
        Sounds();
        SaveController::SetPlayerCoins(1000);
        SaveController::SetUnlockedSkins({0, 3, 5});
        ShowStation();
        engine::Random::InitState(seed);
        const int winner = BuyAndReveal();
        ASSERT_TRUE(locked.contains(winner)) << winner;
        drawn.insert(winner);
        flashCounts.insert(TimesPlayed(click01_));
    }
    EXPECT_EQ(drawn, locked);
    EXPECT_EQ(flashCounts, (std::set<int>{10, 11, 12, 13, 14}));
}

TEST_F(StationUnlock, ABuyClickVibratesOnceAndFlashesTenToFourteenClicksBeforeTheClosingClick) {
    Sounds();
    SaveController::SetPlayerCoins(300);
    ShowStation();
    station_->OnUnlockRandomClicked();
    EXPECT_EQ(Vibrations(), 1);
    for (int frame = 0; frame < 600 && station_->IsAnimating(); ++frame) {
        Frames(1);
        if (station_->IsAnimating()) ASSERT_EQ(TimesPlayed(click02_), 0) << "the closing click comes last";
    }
    const int flashes = TimesPlayed(click01_);
    EXPECT_GE(flashes, 10);
    EXPECT_LE(flashes, 14);
    EXPECT_EQ(TimesPlayed(click02_), 2) << "the closing click, and the showcase's as it swaps the train";

    // 50 coins left, price 500: refused, with the vibration and nothing else.
    station_->OnUnlockRandomClicked();
    Frames(30);
    EXPECT_EQ(Vibrations(), 2);
    EXPECT_EQ(TimesPlayed(click01_) + TimesPlayed(click02_), 0);
    EXPECT_EQ(SaveController::GetUnlockedSkins().size(), 2u);
}

TEST_F(StationUnlock, TheTrainTheStationDressesBouncesAfterAnUnlock) {
    Line("T", 0, 0.5, 20);
    TrainController* train = Loco();
    train->selectedWagonPrefab = Template("TestWagon");
    Frames(2);
    train->AddNewWagon(false);
    ASSERT_EQ(train->TrainSegments().size(), 2u);
    engine::Transform* body = train->TrainSegments()[1]->Find("Body");
    ASSERT_NE(body, nullptr);
    SaveController::SetPlayerCoins(300);
    ShowStation(train);
    station_->OnUnlockRandomClicked();
    for (int frame = 0; frame < 600 && station_->IsAnimating(); ++frame) {
        Frames(1);
        if (station_->IsAnimating()) ASSERT_FLOAT_EQ(body->LocalScale().x, 1.0f) << "no bounce before the reveal";
    }
    float peak = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        peak = std::max(peak, body->LocalScale().x);
        Frames(1);
    }
    EXPECT_EQ(train->AppliedLocomotiveSkin(), SaveController::GetUnlockedSkins().back());
    EXPECT_GT(peak, 1.08f);
    EXPECT_FLOAT_EQ(body->LocalScale().x, 1.0f);
}

TEST_F(StationUnlock, ATrainWhoseVictoryHasBegunKeepsItsSkin) {
    Line("A", 0, 0.5, 20);
    Line("B", 5, 0.5, 20);
    TrainController* playing = Loco({0, 0, 0});
    TrainController* winning = Loco({5, 0, 0});
    Frames(2);
    winning->TriggerVictorySequence(nullptr);
    ASSERT_TRUE(winning->HasWon());
    const int kept = winning->AppliedLocomotiveSkin();
    SaveController::SetPlayerCoins(300);
    SaveController::SetUnlockedSkins({0, 4});
    ShowStation();
    station_->OnSlotClicked(4, nullptr);
    EXPECT_EQ(playing->AppliedLocomotiveSkin(), 4);
    EXPECT_EQ(winning->AppliedLocomotiveSkin(), kept);
    const int winner = BuyAndReveal();
    EXPECT_EQ(playing->AppliedLocomotiveSkin(), winner);
    EXPECT_EQ(winning->AppliedLocomotiveSkin(), kept);
}

}  // namespace
}  // namespace Velmor::Quenderholt
