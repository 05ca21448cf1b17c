// The screens of the shipped game, played with the pointer: swipes at the stopper against the minimum
// length and the swipe area, every screen drawn at the reference and the half size, the crash screen's
// continue and restart, the Gold Rail payout, the win screen's Next, and a storm of random presses.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <random>

#include "GameSettingsManager.h"
#include "EmptyZones.h"
#include "Monetization/Providers/Dummy/DummyAdController.h"
#include "ScreensWorld.h"
#include "UI/UICoins.h"
#include "UI/UICrash.h"
#include "UI/UIDev.h"
#include "UI/UIGameplay.h"
#include "UI/UIHelper.h"
#include "UI/UISettings.h"
#include "UI/UIStation.h"
#include "UI/UIWin.h"
#include "Monetization/Core/AdsManager.h"
#include "Monetization/Providers/Dummy/DummyHandler.h"
#include "UI/UIFade.h"
#include "StationManager.h"

namespace Velmor::Quenderholt::e2e {
namespace {

using Monetization::AdsManager;
using Monetization::DummyHandler;

// The screens with counts the tests set themselves: the zones stay empty, so no pickup adds to them.
class ScreensRun : public ScreensWorld {
protected:
    EmptyZones emptyZones_;
    UIManager* UI() const { return UIManager::Instance(); }
    UIGameplay* Hud() const { return UI()->GameplayPanel(); }
    static bool Shown(const engine::Component* c) { return c && c->gameObject()->ActiveInHierarchy(); }
    static bool Shown(const engine::GameObject* o) { return o && o->ActiveInHierarchy(); }

    // Waits for the train to stand on its first stopper.
    void WaitAtStopper() {
        ASSERT_TRUE(RunUntil(30.0, [&] { return Train() && Train()->IsWaitingAtStopper(); }));
    }
    // The test rewarded panel's "GET REWARD" or "CLOSE" (canvas-scaled from the 1080 x 1920 layout).
    engine::Vector2 TestAdButton(float layoutY) const {
        const float scale = std::min(width_ / 1080.0f, height_ / 1920.0f);
        return {width_ * 0.5f, height_ * 0.5f + layoutY * scale};
    }
    // Each ad role has its own test provider and panels.
    static bool InterstitialShown() {
        for (auto* ads : engine::FindObjectsOfType<Monetization::DummyAdController>(false))
            if (Shown(ads->InterstitialObject())) return true;
        return false;
    }
    void WaitFadesOut() {
        RunUntil(3.0, [] { return !UIFade::Instance() || !UIFade::Instance()->IsFading(); });
        Frames(2);
    }
};

// --- swipes ---

struct SwipeCase {
    const char* name;
    engine::Vector2 start;  // share of the screen
    engine::Vector2 delta;  // pixels
    bool moves;
};

TEST_F(ScreensRun, SwipesCountFromTheMinimumLengthInsideTheSwipeAreaOnly) {
    StartGame();
    WaitAtStopper();
    ASSERT_FLOAT_EQ(GameSettingsManager::MinSwipeDistance(), 45.0f);
    Rails* stopper = Train()->CurrentStopperRail();
    ASSERT_TRUE(stopper && stopper->pathRight) << "the first stopper of Level_01 turns right";
    // The train heads up the screen: a swipe to the right takes the right path, down is backwards.
    const SwipeCase cases[] = {
        {"44 pixels", {0.5f, 0.5f}, {44, 0}, false},
        {"a tap", {0.5f, 0.5f}, {0, 0}, false},
        {"from outside the area into it", {0.5f, 0.95f}, {60, -300}, false},
        {"backwards", {0.5f, 0.5f}, {0, -200}, false},
        {"45 pixels", {0.5f, 0.5f}, {45, 0}, true},
    };
    for (const SwipeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Train()->IsWaitingAtStopper());
        const engine::Vector2 from = Pixels(c.start.x, c.start.y);
        Swipe(from, from + c.delta);
        Frames(12);  // the overlay's hide animation
        EXPECT_EQ(!Train()->IsWaitingAtStopper(), c.moves);
        EXPECT_EQ(Shown(Hud()->UIMain.Get()), !c.moves) << "the first path-choosing swipe hides the start overlay";
    }
    EXPECT_EQ(log_.CountContaining("[LOCO] Swipe registered, but chosenPath was null!"), 1);
}

// The developer panel grants every skin and any level for free: only a debug build shows its button, the
// same switch that runs the diagnostics report. In a release build a tap where the button sits opens nothing.
TEST_F(ScreensRun, OnlyADebugBuildShowsTheDeveloperButton) {
    StartGame();
    UIGameplay* hud = Hud();
    ASSERT_NE(hud->devButton.Get(), nullptr);
    EXPECT_EQ(Shown(hud->devButton.Get()), engine::Device::IsDebugBuild());
    EXPECT_EQ(Shown(hud), true);
    if (engine::Device::IsDebugBuild()) return;
    hud->devButton->gameObject()->SetActive(true);  // only to learn where it would be drawn
    const engine::Vector2 where = ScreenCentre(hud->devButton.Get());
    hud->devButton->gameObject()->SetActive(false);
    Tap(where);
    RunFor(0.5);
    EXPECT_FALSE(UI()->DevPanel()->IsPanelVisible());
    EXPECT_FALSE(Shown(UI()->DevPanel()->mainPanel.Get()));
}

TEST_F(ScreensRun, TheHandShowsAfterThreeSecondsAtAStopperAndBlockingUIHoldsIt) {
    StartGame();
    Tap(Hud()->playButton.Get());
    RunFor(0.4);
    WaitAtStopper();
    UIHelper* hand = UI()->HelperPanel();
    ASSERT_NE(hand, nullptr);
    RunFor(2.5);
    EXPECT_FALSE(Shown(hand));
    RunFor(1.0);
    EXPECT_TRUE(Shown(hand));
    Tap(Hud()->settingsButton.Get());  // blocking UI hides it and holds the count at 0
    RunFor(4.0);
    EXPECT_FALSE(Shown(hand));
    Tap(UI()->SettingsPanel()->backButton.Get());
    RunFor(2.0);
    EXPECT_FALSE(Shown(hand));
    RunFor(1.5);
    EXPECT_TRUE(Shown(hand));
    Swipe(Pixels(0.5f, 0.5f), Pixels(0.5f, 0.5f) + engine::Vector2(120, 0));
    EXPECT_FALSE(Shown(hand));
}

// --- menus ---

TEST_F(ScreensRun, MenuButtonsPressedWithinOneTransitionOpenOneMenu) {
    struct Case {
        const char* name;
        std::vector<const char*> taps;  // 0.067 s apart, all inside the first press (0.14 s) and its panels
        bool settingsOpen, stationOpen;
    } cases[] = {
        {"Play, then Settings and Trains", {"play", "settings", "trains"}, false, false},
        {"Settings, then Trains", {"settings", "trains"}, true, false},
        {"Trains, then Settings", {"trains", "settings"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_.reset();
        engine::AssetDatabase::Clear();
        StartGame();
        UIGameplay* hud = Hud();
        for (const char* tap : c.taps) {
            const std::string name = tap;
            Tap(ScreenCentre(name == "play" ? hud->playButton.Get() : name == "settings" ? hud->settingsButton.Get()
                                                                                          : hud->stationButton.Get()));
        }
        RunFor(0.6);
        EXPECT_EQ(Shown(UI()->SettingsPanel()), c.settingsOpen);
        EXPECT_EQ(Shown(UI()->StationPanel()), c.stationOpen);
        EXPECT_EQ(Shown(hud), !c.settingsOpen && !c.stationOpen);
        if (c.settingsOpen) Tap(UI()->SettingsPanel()->backButton.Get());
        if (c.stationOpen) Tap(UI()->StationPanel()->backButton.Get());
        RunFor(0.6);
        EXPECT_FALSE(UI()->IsMenuUIActive()) << "Back leaves no menu behind";
        EXPECT_TRUE(Shown(hud));
    }
}

TEST_F(ScreensRun, NoRunIsLostBehindAMenu) {
    StartGame();
    UIGameplay* hud = Hud();
    ASSERT_TRUE(Shown(hud->stationButton.Get())) << "the station opens from the start screen";
    WaitAtStopper();
    Swipe(Pixels(0.5f, 0.5f), Pixels(0.5f, 0.5f) + engine::Vector2(120, 0));
    RunFor(0.5);
    ASSERT_FALSE(Train()->IsWaitingAtStopper());
    EXPECT_FALSE(Shown(hud->stationButton.Get())) << "the Trains button leaves with the start overlay";

    // Settings opened while the train runs: the run waits until the panel is closed.
    Tap(hud->settingsButton.Get());
    RunFor(0.3);
    ASSERT_TRUE(Shown(UI()->SettingsPanel()));
    const engine::Vector3 at = Train()->transform()->Position();
    RunFor(3.0);
    EXPECT_LT(glm::length(Train()->transform()->Position() - at), 1e-4f) << "the train waits behind the settings";
    EXPECT_FALSE(Shown(UI()->CrashPanel()));
    Tap(UI()->SettingsPanel()->backButton.Get());
    RunFor(0.5);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_GT(glm::length(Train()->transform()->Position() - at), 0.1f) << "and drives on after it";
}

TEST_F(ScreensRun, TheCoinCounterIsTheSameBeforeAndAfterAMenu) {
    StartGame();
    UICoins* coins = UI()->CoinsPanel();
    ASSERT_TRUE(Shown(coins)) << "up at the start";
    WaitAtStopper();
    Swipe(Pixels(0.5f, 0.5f), Pixels(0.5f, 0.5f) + engine::Vector2(120, 0));
    RunFor(0.5);
    ASSERT_FALSE(Shown(coins)) << "the first path-choosing swipe hides it";
    Tap(Hud()->settingsButton.Get());
    RunFor(0.5);
    Tap(UI()->SettingsPanel()->backButton.Get());
    RunFor(0.5);
    EXPECT_FALSE(Shown(coins)) << "still hidden after the settings";

    // A normal level's win hides it; the station shows the balance, and Back puts the win screen back as it was.
    LevelManager::OnLevelVictoryEvent.Raise(false);
    RunFor(0.5);
    Tap(UI()->WinPanel()->trainsButton.Get());
    RunFor(0.5);
    EXPECT_TRUE(Shown(coins)) << "the station shows the balance";
    Tap(UI()->StationPanel()->backButton.Get());
    RunFor(0.5);
    EXPECT_TRUE(Shown(UI()->WinPanel()));
    EXPECT_FALSE(Shown(coins)) << "hidden again, as on the win screen before";
}

// --- screenshots ---

struct ScreenRect {
    float x, y, width, height;
    bool Overlaps(const ScreenRect& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

struct Sample {
    const char* screen;
    const char* what;
    float r, g, b;
};

class ScreensShots : public ScreensRun, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    // The colour drawn at a control's centre, compared with the colour it is laid out in.
    void ExpectColourAt(const std::vector<uint8_t>& px, engine::Vector2 at, const float rgb[3], const char* what) {
        const int x = std::clamp(static_cast<int>(at.x), 0, width_ - 1), y = std::clamp(static_cast<int>(at.y), 0, height_ - 1);
        const uint8_t* p = &px[(static_cast<size_t>(y) * width_ + x) * 4];
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(p[i] / 255.0f, rgb[i], 0.08f) << what << " at " << x << "," << y;
        }
    }
    std::string File(const std::string& screen) const {
        std::filesystem::create_directories("screens-output");
        return "screens-output/" + screen + "_" + std::to_string(width_) + "x" + std::to_string(height_) + ".png";
    }
    engine::Vector2 Px(float layoutX, float layoutY) const { return {layoutX * width_ / 1080.0f, layoutY * height_ / 1920.0f}; }
    static engine::Vector3 Rgb(const std::vector<uint8_t>& px, int width, int height, int x, int y) {
        const uint8_t* p = &px[(static_cast<size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
    // The horizontal middle of the gold drawn (the coin icon and the amount) on one row.
    float GoldMiddleOnRow(const std::vector<uint8_t>& px, int y) const {
        int first = -1, last = -1;
        for (int x = 0; x < width_; ++x) {
            const engine::Vector3 c = Rgb(px, width_, height_, x, y);
            if (c.r > 0.7f && c.g > 0.45f && c.g < 0.9f && c.b < 0.35f) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return first < 0 ? -1.0f : (first + last) * 0.5f;
    }
    static ScreenRect WorldRect(const engine::Component* c) {
        engine::Vector3 k[4];
        static_cast<const engine::RectTransform*>(c->transform())->GetWorldCorners(k);
        return {k[0].x, k[0].y, k[2].x - k[0].x, k[2].y - k[0].y};
    }
    // The tutorial hand, drawn with the game held still and then drawn again without it: what changed is the
    // hand, white with a dark outline around it, so it reads on light and dark ground alike.
    void ExpectHandReads(const std::string& screen) {
        UI()->HelperPanel()->ShowHelper();
        RunFor(0.3);  // faded in
        engine::Time::setTimeScale(0.0f);
        const std::vector<uint8_t> with = Shoot(File(screen));
        UI()->HelperPanel()->HideHelper();
        const std::vector<uint8_t> without = Shoot(File(screen + "_without_hand"));
        engine::Time::setTimeScale(1.0f);
        const ScreenRect hand = WorldRect(UI()->HelperPanel()->helperHand.Get());
        int white = 0, dark = 0;
        for (int y = static_cast<int>(hand.y); y < static_cast<int>(hand.y + hand.height); ++y)
            for (int x = static_cast<int>(hand.x); x < static_cast<int>(hand.x + hand.width); ++x) {
                const engine::Vector3 c = Rgb(with, width_, height_, x, y), g = Rgb(without, width_, height_, x, y);
                if (std::abs(c.r - g.r) + std::abs(c.g - g.g) + std::abs(c.b - g.b) < 0.15f) continue;
                white += c.r > 0.92f && c.g > 0.92f && c.b > 0.92f;
                dark += c.r < 0.25f && c.g < 0.35f && c.b < 0.5f;
            }
        EXPECT_GT(white, static_cast<int>(hand.width * hand.height) / 200) << "the white hand is drawn";
        EXPECT_GT(dark, white / 2) << "with a dark outline: " << dark << " dark and " << white << " white pixels";
    }
    // The face of a button (its raised top) as drawn: a little above the centre of its rectangle.
    engine::Vector2 FaceOf(const engine::Component* button) const {
        return ScreenCentre(button) + engine::Vector2(0, 12.0f * height_ / 1920.0f);
    }
};

TEST_P(ScreensShots, EveryScreenIsDrawnWithItsPanel) {
    StartGame(GetParam().first, GetParam().second, 2);  // Level_03, a Gold Rail level
    if (!render_) GTEST_SKIP() << "no GL context";
    const float navy[3] = {0.13f, 0.27f, 0.42f}, green[3] = {0.33f, 0.78f, 0.36f}, orange[3] = {1.0f, 0.62f, 0.18f},
                red[3] = {0.93f, 0.34f, 0.33f}, blue[3] = {0.27f, 0.60f, 0.92f}, white[3] = {1, 1, 1};
    // Start: the title pill and the Play button.
    auto px = Shoot(File("hud"));
    ExpectColourAt(px, ScreenCentre(Hud()->levelUIText.Get()) + engine::Vector2(0, -40.0f * height_ / 1920.0f), navy, "level pill");
    ExpectColourAt(px, FaceOf(Hud()->playButton.Get()) + engine::Vector2(0, -50.0f * height_ / 1920.0f), green, "Play");

    Tap(Hud()->settingsButton.Get());
    RunFor(0.5);
    px = Shoot(File("settings"));
    ExpectColourAt(px, FaceOf(UI()->SettingsPanel()->supportButton.Get()) + engine::Vector2(-200.0f * width_ / 1080.0f, 0), white, "support button");
    ExpectColourAt(px, FaceOf(UI()->SettingsPanel()->backButton.Get()) + engine::Vector2(0, -30.0f * height_ / 1920.0f), red, "close button");
    Tap(UI()->SettingsPanel()->backButton.Get());
    RunFor(0.5);

    Tap(Hud()->stationButton.Get());
    RunFor(0.5);
    px = Shoot(File("station"));
    ExpectColourAt(px, FaceOf(UI()->StationPanel()->backButton.Get()) + engine::Vector2(-150.0f * width_ / 1080.0f, 0), green, "station back");
    {
        const ScreenRect pill = WorldRect(UI()->CoinsPanel());
        const float sky[3] = {0.45f, 0.74f, 0.93f};
        ExpectColourAt(px, {pill.x - Px(14, 0).x, pill.y + pill.height * 0.5f}, sky, "the sky between the title bar and the coin pill");
        StationManager* station = engine::FindObjectOfType<StationManager>(false);
        ASSERT_NE(station, nullptr);
        ExpectColourAt(px, ScreenCentre(station->PageDot(0)), navy, "the page dot shown");
        const engine::Vector3 off = Rgb(px, width_, height_, static_cast<int>(ScreenCentre(station->PageDot(1)).x),
                                        static_cast<int>(ScreenCentre(station->PageDot(1)).y));
        EXPECT_LT(off.r + off.g + off.b, (sky[0] + sky[1] + sky[2]) - 0.4f) << "the other page's dot stands out of the sky";
    }
    Tap(UI()->StationPanel()->backButton.Get());
    RunFor(0.5);

    UI()->DevPanel()->Toggle();  // its button shows in debug builds only
    RunFor(0.5);
    px = Shoot(File("developer"));
    ExpectColourAt(px, FaceOf(UI()->DevPanel()->unlockAllButton.Get()) + engine::Vector2(-160.0f * width_ / 1080.0f, 0), blue, "unlock all");
    UI()->DevPanel()->Toggle();
    RunFor(0.5);

    Tap(Hud()->playButton.Get());
    RunFor(0.5);
    ExpectHandReads("tutorial_hand");

    // The Gold Rail win with 12 coins collected: the claim button and the coins.
    ASSERT_NE(Train(), nullptr);
    Train()->coinsCollectedThisLevel = 12;
    LevelManager::OnLevelVictoryEvent.Raise(true);
    RunFor(0.5);
    px = Shoot(File("win_gold_rail"));
    ExpectColourAt(px, FaceOf(UI()->WinPanel()->claimButton.Get()) + engine::Vector2(-220.0f * width_ / 1080.0f, 0), green, "claim");
    EXPECT_EQ(UI()->WinPanel()->collectedCoinsText->text, "12");
    const int coinsRow = static_cast<int>(ScreenCentre(UI()->WinPanel()->collectedCoinsText.Get()).y);
    EXPECT_NEAR(GoldMiddleOnRow(px, coinsRow), width_ * 0.5f, width_ * 0.02f) << "the coin and the amount are centred";
    RunFor(3.0);
    Tap(UI()->WinPanel()->noThanksButton.Get());
    Frames(12);  // counting 12 coins in 0.96 s
    px = Shoot(File("win_gold_rail_counting"));
    EXPECT_NEAR(GoldMiddleOnRow(px, coinsRow), width_ * 0.5f, width_ * 0.02f) << "the card keeps its amount while counting";
    {
        UICoins* coins = UI()->CoinsPanel();
        ASSERT_TRUE(Shown(coins->addedCoinsText.Get()));
        const ScreenRect gain = WorldRect(coins->addedCoinsText.Get()), pill = WorldRect(coins);
        EXPECT_TRUE(gain.Overlaps(pill)) << "the gain sits on the coin pill";
        const float badge[3] = {0.84f, 0.44f, 0.08f};
        ExpectColourAt(px, {gain.x + Px(10, 0).x, gain.y + gain.height * 0.5f}, badge, "the gain's badge");
    }
    RunFor(1.5);
    px = Shoot(File("win"));
    ExpectColourAt(px, FaceOf(UI()->WinPanel()->nextButton.Get()) + engine::Vector2(-200.0f * width_ / 1080.0f, 0), green, "next");
    ExpectColourAt(px, FaceOf(UI()->WinPanel()->trainsButton.Get()) + engine::Vector2(-120.0f * width_ / 1080.0f, 0), orange, "trains");

    UI()->WinPanel()->gameObject()->SetActive(false);
    LevelManager::OnLevelDefeatEvent.Raise();
    RunFor(1.0);
    px = Shoot(File("crash"));
    ExpectColourAt(px, FaceOf(UI()->CrashPanel()->continueButton.Get()) + engine::Vector2(-220.0f * width_ / 1080.0f, 0), green, "continue");
    EXPECT_EQ(UI()->CrashPanel()->questionText->text, UICrash::KeepRunQuestion) << "a Gold Rail level";
    RunFor(5.0);
    px = Shoot(File("crash_restart"));
    ExpectColourAt(px, FaceOf(UI()->CrashPanel()->RestartButton.Get()) + engine::Vector2(-220.0f * width_ / 1080.0f, 0), orange, "restart");
    EXPECT_EQ(UI()->CrashPanel()->questionText->text, UICrash::TryAgainQuestion);
    const ScreenRect picture = WorldRect(UI()->CrashPanel()->timerCircle02.Get());
    ExpectColourAt(px, {picture.x + picture.width * 0.5f, picture.y + Px(0, 20).y}, orange, "the restart picture in the countdown's place");
}

TEST_P(ScreensShots, TheTutorialHandReadsOnTheSnowBoard) {
    StartGame(GetParam().first, GetParam().second, 0);  // Level_01, white snow
    if (!render_) GTEST_SKIP() << "no GL context";
    ExpectHandReads("tutorial_hand_snow");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreensShots, ::testing::Values(std::pair{1080, 1920}, std::pair{540, 960}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

// --- crash, continue, restart ---

TEST_F(ScreensRun, ContinueWithAnEarnedRewardKeepsTheDeliveredCountAndRestartStartsAfresh) {
    StartGame();
    WaitAtStopper();
    LevelManager* levels = LevelManager::Instance();
    levels->AddPassenger();
    levels->AddPassenger();
    levels->AddPassenger();
    LevelManager::OnLevelDefeatEvent.Raise();
    RunFor(1.0);
    UICrash* crash = UI()->CrashPanel();
    ASSERT_TRUE(Shown(crash));
    EXPECT_TRUE(crash->IsTimerActive());
    EXPECT_EQ(crash->questionText->text, UICrash::KeepPassengersQuestion);
    EXPECT_LT(crash->TimeLeft(), 4.2f);  // counting down on scaled time
    Tap(crash->continueButton.Get());
    RunFor(0.5);
    Tap(TestAdButton(0.0f));  // GET REWARD
    ASSERT_TRUE(RunUntil(3.0, [&] { return !Shown(crash); }));
    WaitFadesOut();
    EXPECT_EQ(levels->CurrentPassengers(), 3);
    EXPECT_EQ(Hud()->passengersUIText->text, "3 / 8");

    // Crash again; the countdown runs out and restart starts the level afresh.
    LevelManager::OnLevelDefeatEvent.Raise();
    RunFor(5.5);
    ASSERT_TRUE(Shown(crash->RestartButton.Get()));
    EXPECT_FALSE(Shown(crash->continueButton.Get()));
    Tap(crash->RestartButton.Get());
    // The restart may show the test interstitial first (a 30 % draw); it is closed as a player would.
    ASSERT_TRUE(RunUntil(6.0, [&] {
        if (InterstitialShown()) Tap(TestAdButton(-100.0f));  // its CLOSE
        return !Shown(crash);
    }));
    WaitFadesOut();
    EXPECT_EQ(levels->CurrentPassengers(), 0);
    EXPECT_EQ(Hud()->passengersUIText->text, "0 / 8");
}

TEST_F(ScreensRun, AClosedRewardedAdLeadsToRestartNotToADeadEnd) {
    StartGame();
    LevelManager::OnLevelDefeatEvent.Raise();
    RunFor(1.0);
    UICrash* crash = UI()->CrashPanel();
    Tap(crash->continueButton.Get());
    Tap(crash->continueButton.Get());  // a second press asks for no second ad
    RunFor(0.5);
    Tap(TestAdButton(-250.0f));  // CLOSE without the reward
    RunFor(0.5);
    EXPECT_TRUE(Shown(crash->RestartButton.Get()));
    EXPECT_FALSE(Shown(crash->continueButton.Get()));
}

TEST_F(ScreensRun, AContinueOnAGoalAlreadyMetWinsInsteadOfStrandingTheTrain) {
    StartGame();
    LevelManager* levels = LevelManager::Instance();
    WaitAtStopper();
    for (int i = 0; i < 7; ++i) levels->AddPassenger();
    Train()->TriggerCrashSequence();
    levels->AddPassenger();  // the last passenger lands after the crash: no victory for the crashed train
    ASSERT_TRUE(RunUntil(3.0, [&] { return Shown(UI()->CrashPanel()); }));
    EXPECT_EQ(levels->CurrentPassengers(), 8);
    levels->RestartLevelWithSavedPassengers();
    levels->RestartLevelWithSavedPassengers();  // pressed twice: one reload
    ASSERT_TRUE(RunUntil(8.0, [&] { return Shown(UI()->WinPanel()); }));
    EXPECT_EQ(log_.CountContaining("[LevelManager] Level index out of bounds!"), 0);
}

// --- the win screen ---

TEST_F(ScreensRun, NextPressedTwiceLoadsOneLevelAndCountsOnce) {
    StartGame();
    const int before = LevelManager::Instance()->DisplayLevelNumber();
    LevelManager::OnLevelVictoryEvent.Raise(false);
    RunFor(0.5);
    UIWin* win = UI()->WinPanel();
    ASSERT_TRUE(Shown(win->nextButton.Get()));
    const engine::Vector2 next = ScreenCentre(win->nextButton.Get());
    Tap(next);
    Tap(next);
    RunFor(0.2);
    LevelManager::Instance()->NextLevel();  // the developer panel's Next during the fade
    ASSERT_TRUE(RunUntil(8.0, [&] { return LevelManager::Instance()->CurrentLevelIndex() == 1 && !Shown(win); }));
    WaitFadesOut();
    RunFor(1.0);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevelIndex(), 1);
    EXPECT_EQ(LevelManager::Instance()->DisplayLevelNumber(), before + 1);
    EXPECT_EQ(SaveController::DisplayLevelNumber(), before + 1);
    EXPECT_EQ(Hud()->levelUIText->text, "LEVEL 02");
}

class GoldRailPayout : public ScreensRun {
protected:
    void WinWithCoins(int coins) {
        StartGame(540, 960, 2);  // Level_03
        ASSERT_TRUE(LevelManager::Instance()->IsCurrentLevelGoldRail());
        SaveController::SetPlayerCoins(100);
        UI()->CoinsPanel()->RefreshFromStore();
        Train()->coinsCollectedThisLevel = coins;
        LevelManager::OnLevelVictoryEvent.Raise(true);
        RunFor(0.5);
        win_ = UI()->WinPanel();
        ASSERT_TRUE(Shown(win_->claimButton.Get()));
        EXPECT_FALSE(Shown(win_->noThanksButton.Get()));
    }
    UIWin* win_ = nullptr;
};

TEST_F(GoldRailPayout, NoThanksAfterThreeSecondsPaysOnceAndTheStationReturnPaysNothing) {
    WinWithCoins(12);
    engine::Time::setTimeScale(0.0f);  // the reveal runs on real time
    RunFor(3.1);
    ASSERT_TRUE(Shown(win_->noThanksButton.Get()));
    Tap(win_->noThanksButton.Get());
    EXPECT_EQ(SaveController::PlayerCoins(0), 112);  // stored at once
    ASSERT_TRUE(RunUntil(3.0, [&] { return Shown(win_->nextButton.Get()); }));
    EXPECT_EQ(UI()->CoinsPanel()->coinsText->text, "112");
    Tap(win_->trainsButton.Get());
    RunFor(0.5);
    Tap(UI()->StationPanel()->backButton.Get());
    RunFor(0.5);
    ASSERT_TRUE(Shown(win_));
    EXPECT_FALSE(Shown(win_->claimButton.Get()));
    EXPECT_TRUE(Shown(win_->nextButton.Get()));
    RunFor(3.5);
    EXPECT_FALSE(Shown(win_->noThanksButton.Get()));
    EXPECT_EQ(SaveController::PlayerCoins(0), 112);
}

TEST_F(GoldRailPayout, ClaimWithAnEarnedRewardPaysThreeTimesAndNoThanksNeverReappears) {
    WinWithCoins(12);
    Tap(win_->claimButton.Get());
    RunFor(0.5);
    Tap(TestAdButton(0.0f));  // GET REWARD
    RunFor(4.0);              // past the 3 s mark of the cancelled reveal
    EXPECT_FALSE(Shown(win_->noThanksButton.Get()));
    EXPECT_TRUE(Shown(win_->nextButton.Get()));
    EXPECT_EQ(SaveController::PlayerCoins(0), 136);
}

TEST_F(GoldRailPayout, ThePayoutReachesTheStoreWhenTheCounterIsHiddenMidCount) {
    WinWithCoins(300);
    RunFor(3.1);
    Tap(win_->noThanksButton.Get());
    Frames(3);
    UI()->CoinsPanel()->gameObject()->SetActive(false);  // cut the count short
    RunFor(0.5);
    EXPECT_EQ(SaveController::PlayerCoins(0), 400);
    EXPECT_TRUE(Shown(win_->nextButton.Get())) << "the win screen still leads on";
}

// --- hostile input ---

TEST_F(ScreensRun, RandomPressesEverywhereNeverStrandThePlayerOrBreakTheBalance) {
    StartGame();
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> x(0.0f, 540.0f), y(0.0f, 960.0f);
    int stuckFrames = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        if (frame % 7 == 0) engine::Input::InjectPress({x(rng), y(rng)});
        if (frame % 7 == 3) engine::Input::InjectRelease({x(rng), y(rng)});
        engine_->Frame();
        const int coins = SaveController::PlayerCoins(0);
        ASSERT_GE(coins, 0);
        // A way on is shown: play, a panel's button, or a transition under way.
        UIManager* ui = UI();
        ASSERT_NE(ui, nullptr);
        const bool fading = UIFade::Instance() && UIFade::Instance()->IsFading();
        const bool wayOn = Shown(Hud()) || fading || Shown(ui->SettingsPanel()) || Shown(ui->StationPanel()) ||
                           (Shown(ui->WinPanel()) && (Shown(ui->WinPanel()->nextButton.Get()) || Shown(ui->WinPanel()->claimButton.Get()))) ||
                           (Shown(ui->CrashPanel()) && (Shown(ui->CrashPanel()->continueButton.Get()) || Shown(ui->CrashPanel()->RestartButton.Get())));
        stuckFrames = wayOn ? 0 : stuckFrames + 1;
        ASSERT_LT(stuckFrames, 600) << "no way on for 10 s at frame " << frame;
    }
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
