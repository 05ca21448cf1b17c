// The real game executable played headless by --replay files as a finger would: the first level won and the
// next one kept for the next run, a Gold Rail payout with and without the rewarded ad, a crash continued or
// restarted, a skin bought at the station from the win screen, and the whole game from a fresh data folder,
// twice with the same seed. Each stage's times come from the log of a first run ("started at", "won at").
#include <future>

#include "ReplayScript.h"
#include "UI/UICoins.h"

namespace Velmor::Quenderholt::e2e {
namespace {

using testing_support::RunResult;

// What a player does, in seconds after the level started. A stage's first swipe leaves 0.3 s after the halt it
// waits for, as a level reached by Next may start 0.2 s later (see Next); later swipes follow the halts, which
// follow the swipes before them.
// Level_01: Play, then forward at its one stopper (+1.4 s), where the train heads up the screen. Won at +4.8 s.
const std::vector<Step> kWinLevel01 = {Tap(0.6, at::kPlay), Swipe(1.7, Way::Up)};
// Level_02: right at its stopper (+5.0 s). Won at +9.5 s.
const std::vector<Step> kWinLevel02 = {Swipe(5.5, Way::Right)};
// Level_03, the first Gold Rail level: forward twice, heading left (+2.7 s, then 1 s after the first swipe).
// Won at +11.1 to +11.5 s.
const std::vector<Step> kWinLevel03 = {Tap(0.6, at::kPlay), Swipe(3.2, Way::Left), Swipe(4.5, Way::Left)};
// Right at every stopper of Level_03 keeps the train on a short loop: grown, it meets its own wagons with 14 of
// 18 coins, after one loop (+7.2 s) or two (+9.3 s) as the coins lie.
const std::vector<Step> kCrashLevel03 = {Tap(0.6, at::kPlay), Swipe(3.2, Way::Up), Swipe(4.3, Way::Right),
                                         Swipe(5.95, Way::Up), Swipe(7.05, Way::Right)};
// On the crash screen: continue with the rewarded ad watched; the level starts again at +11.5 s.
const std::vector<Step> kContinueAfterCrash = {Tap(10.5, at::kContinue), Tap(11.1, at::kGetReward)};
// Or the count runs out (5 s) and restart, with the test interstitial closed at once should the draw show
// one; the level starts again at +16.2 s.
const std::vector<Step> kRestartAfterCrash = {Tap(15.6, at::kRestart), Tap(16.2, at::kAdClose)};
// The Gold Rail win screen's choices, from the Level_03 start (its no-thanks shows 3 s after the screen).
const std::vector<Step> kNoThanks = {Tap(15.3, at::kNoThanks)};
const std::vector<Step> kClaimWithReward = {Tap(12.0, at::kClaim), Tap(12.6, at::kGetReward)};

// Next on the win screen, and the test interstitial (a 30 % draw) closed as soon as it shows: the next level
// starts 0.55 s after the press without it, 0.75 s with it.
// The interstitial that may follow is closed once its buttons take taps (they ignore the first 0.4 s).
std::vector<Step> Next(double t) { return {Tap(t, at::kNext), Tap(t + 0.6, at::kAdClose)}; }

// From the paid Gold Rail win screen: the station, a random skin bought, the first slot equipped and then every
// other slot of the page tapped (the locked ones equip nothing, so the bought one ends equipped), back on the
// win screen for longer than its no-thanks reveal (3 s), Next.
std::vector<Step> BuyEquipAndGoOn() {
    std::vector<Step> steps = {Tap(17.5, at::kWinTrains), Tap(18.5, at::kBuy), Tap(22.5, at::Slot(0))};
    for (int slot = 1; slot < 9; ++slot) steps.push_back(Tap(22.6 + 0.4 * slot, at::Slot(slot)));
    steps.push_back(Tap(27.0, at::kStationBack));
    return Join({steps, Next(31.0)});
}

// The store of a player about to play Level_03 with `coins`.
std::map<std::string, int> OnLevel03(int coins) {
    return {{"CurrentSavedLevel", 2}, {"UnlockedLevel", 2}, {"DisplayLevelNumber", 3}, {"PlayerCoins", coins}};
}

TEST_F(ReplayRun, Level01IsWonAndTheNextRunStartsOnLevel02) {
    const std::vector<Stage> stages = {{"Level_01", 2.98, Join({kWinLevel01, Next(5.8)})}, {"Level_02", 9.33, {}}};
    const auto data = Folder("data"), shotData = Folder("shot");
    const std::string shot = (root_ / "win.png").string();
    // The win screen drawn, in a run cut short when it shows; the whole play beside it.
    auto winScreen = std::async(std::launch::async, [&] { return Run(shotData, stages, 8.7, shot); });
    const RunResult play = Run(data, stages, 11.0);
    ASSERT_EQ(play.exitCode, 0) << play.output;
    const auto events = LevelEvents(play.output);
    EXPECT_EQ(Story(events), (std::vector<std::string>{"started Level_01", "won Level_01 8/8", "started Level_02"}))
        << play.output;
    ExpectStagesStartOnTime(stages, events);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].number, 2);

    const SavedValues saved(data);
    EXPECT_EQ(saved.Int("UnlockedLevel"), 1) << saved.Describe();
    EXPECT_EQ(saved.Int("CurrentSavedLevel"), 1) << saved.Describe();
    EXPECT_EQ(saved.Int("DisplayLevelNumber"), 2) << saved.Describe();

    const LevelEvent next = NextRunStart(data);
    EXPECT_EQ(next.level, "Level_02");
    EXPECT_EQ(next.number, 2);

    const RunResult drawn = winScreen.get();
    ASSERT_EQ(drawn.exitCode, 0) << drawn.output;
    engine::Texture win;
    std::string error;
    ASSERT_TRUE(win.LoadFromFile(shot, error)) << error;
    EXPECT_TRUE(ColourNear(win, {60, 790}, 1.0f, 0.62f, 0.18f)) << "the win screen's title bar";
    EXPECT_TRUE(ColourNear(win, {150, 320}, 0.33f, 0.78f, 0.36f)) << "its Next button";
}

// The payout once (no thanks) and the station return are in the skin run below.
TEST_F(ReplayRun, AGoldRailWinClaimedWithTheRewardWatchedPaysThreeTimes) {
    const auto data = Folder("data");
    SavedValues::Write(data, OnLevel03(100));
    const RunResult r = Run(data, {{"Level_03", 2.98, Join({kWinLevel03, kClaimWithReward})}}, 18.0);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Story(LevelEvents(r.output)), (std::vector<std::string>{"started Level_03", "won Level_03 18/18"}))
        << r.output;
    const SavedValues saved(data);
    EXPECT_EQ(saved.Int("PlayerCoins"), 100 + 3 * 18) << saved.Describe();
    EXPECT_EQ(saved.Int("UnlockedLevel"), 3) << saved.Describe();
}

TEST_F(ReplayRun, ACrashCountsDownAndContinueKeepsTheCountWhileRestartStartsAfresh) {
    struct Case {
        const char* name;
        std::vector<Stage> stages;
        double seconds;
        std::vector<std::string> story;
    };
    const Case cases[] = {
        {"continue, then the level won",
         {{"Level_03", 2.98, Join({kCrashLevel03, kContinueAfterCrash})}, {"Level_03", 14.47, kWinLevel03}},
         27.0,
         {"started Level_03", "lost Level_03 14/18", "started Level_03", "continued Level_03 14/18",
          "won Level_03 18/18"}},
        // Restart lies where continue was: pressed before the count ran out it would ask for an ad instead.
        {"the count run out, restart, the same crash again",
         {{"Level_03", 2.98, Join({kCrashLevel03, kRestartAfterCrash})}, {"Level_03", 19.12, kCrashLevel03}},
         30.0,
         {"started Level_03", "lost Level_03 14/18", "started Level_03", "lost Level_03 14/18"}},
    };
    std::vector<std::future<RunResult>> runs;
    for (const Case& c : cases) {
        const auto data = Folder(std::to_string(runs.size()));
        SavedValues::Write(data, OnLevel03(100));
        const std::string shot = (root_ / (std::to_string(runs.size()) + ".png")).string();
        runs.push_back(std::async(std::launch::async, [this, data, shot, &c] { return Run(data, c.stages, c.seconds, shot); }));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const RunResult r = runs[i].get();
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto events = LevelEvents(r.output);
        EXPECT_EQ(Story(events), cases[i].story) << r.output;
        ExpectStagesStartOnTime(cases[i].stages, events);
    }
    // The second crash's screen, early in its count: the title and the continue button.
    engine::Texture crash;
    std::string error;
    ASSERT_TRUE(crash.LoadFromFile(root_ / "1.png", error)) << error;
    EXPECT_TRUE(ColourNear(crash, {60, 800}, 0.93f, 0.34f, 0.33f)) << "the crash screen's title bar";
    EXPECT_TRUE(ColourNear(crash, {150, 320}, 0.33f, 0.78f, 0.36f)) << "its continue button";
}

// No thanks pays the 18 coins once, the station return pays nothing more, and the skin bought with them is worn.
TEST_F(ReplayRun, ASkinBoughtFromTheWinScreenAndEquippedIsWornOnTheNextLevelAndKept) {
    const std::vector<Stage> stages = {{"Level_03", 2.98, Join({kWinLevel03, kNoThanks, BuyEquipAndGoOn()})},
                                       {"Level_04", 34.52, {}}};
    const auto data = Folder("data");
    SavedValues::Write(data, OnLevel03(300));
    const RunResult r = Run(data, stages, 36.0);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto events = LevelEvents(r.output);
    ASSERT_EQ(Story(events), (std::vector<std::string>{"started Level_03", "won Level_03 18/18", "started Level_04"}))
        << r.output;
    ExpectStagesStartOnTime(stages, events);
    const SavedValues saved(data);
    const int bought = events[2].skin;
    EXPECT_GT(bought, 0) << "the next level's train wears the bought skin";
    EXPECT_EQ(saved.Text("UnlockedSkins"), "0," + std::to_string(bought)) << saved.Describe();
    EXPECT_EQ(saved.Int("SelectedSkin"), bought) << saved.Describe();
    EXPECT_EQ(saved.Int("PlayerCoins"), 300 + 18 - 250) << saved.Describe();
    EXPECT_EQ(saved.Int("CurrentSavedLevel"), 3) << saved.Describe();

    // The next run of the game shows the same.
    const LevelEvent next = NextRunStart(data);
    EXPECT_EQ(next.level, "Level_04");
    EXPECT_EQ(next.skin, bought);
    const SavedValues after(data);
    EXPECT_TRUE(after == saved) << after.Describe() << " after, before " << saved.Describe();
}

// From a fresh data folder: Level_01 and Level_02 won, Level_03 crashed, continued and won, its coins taken,
// a skin bought and equipped at the station, Level_04 started, and the game quit. A twin run with the same seed
// and replay on another fresh folder leaves the same save; the next run on the first folder goes on from it.
TEST_F(ReplayRun, TheWholeGameFromAFreshFolderSavesTheSameTwiceAndGoesOnFromIt) {
    const std::vector<Stage> stages = {
        {"Level_01", 2.98, Join({kWinLevel01, Next(5.8)})},
        {"Level_02", 9.33, Join({kWinLevel02, Next(10.0)})},
        {"Level_03", 20.47, Join({kCrashLevel03, kContinueAfterCrash})},
        {"Level_03", 31.97, Join({kWinLevel03, kNoThanks, BuyEquipAndGoOn()})},
        {"Level_04", 63.52, {}},
    };
    const double seconds = 65.05;
    const auto first = Folder("first"), twin = Folder("twin");
    auto twinRun = std::async(std::launch::async, [&] { return Run(twin, stages, seconds); });
    const RunResult r = Run(first, stages, seconds);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto events = LevelEvents(r.output);
    ASSERT_EQ(Story(events), (std::vector<std::string>{"started Level_01", "won Level_01 8/8", "started Level_02",
                                                       "won Level_02 12/12", "started Level_03", "lost Level_03 14/18",
                                                       "started Level_03", "continued Level_03 14/18",
                                                       "won Level_03 18/18", "started Level_04"}))
        << r.output;
    ExpectStagesStartOnTime(stages, events);
    const SavedValues saved(first);
    const int bought = events.back().skin;
    EXPECT_GT(bought, 0) << "Level_04's train wears the bought skin";
    EXPECT_EQ(saved.Text("UnlockedSkins"), "0," + std::to_string(bought)) << saved.Describe();
    EXPECT_EQ(saved.Int("SelectedSkin"), bought) << saved.Describe();
    // The win pays the coins the continued train took (4 of the 18), less the skin's price.
    EXPECT_EQ(saved.Int("PlayerCoins"), UICoins::DefaultCoins + 4 - 250) << saved.Describe();
    EXPECT_EQ(saved.Int("UnlockedLevel"), 3) << saved.Describe();
    EXPECT_EQ(saved.Int("CurrentSavedLevel"), 3) << saved.Describe();
    EXPECT_EQ(saved.Int("DisplayLevelNumber"), 3) << saved.Describe();

    const RunResult t = twinRun.get();
    ASSERT_EQ(t.exitCode, 0) << t.output;
    EXPECT_EQ(Story(LevelEvents(t.output)), Story(events));
    const SavedValues twinSaved(twin);
    EXPECT_TRUE(twinSaved == saved) << twinSaved.Describe() << " against " << saved.Describe();

    const LevelEvent next = NextRunStart(first);
    EXPECT_EQ(next.level, "Level_04");
    EXPECT_EQ(next.number, 3);
    EXPECT_EQ(next.skin, bought);
    EXPECT_TRUE(SavedValues(first) == saved) << SavedValues(first).Describe();
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
