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

// What a player does, in seconds after the level started.
// Level_01: Play, then forward at its one stopper, where the train heads up the screen. Won at +4.7 s.
const std::vector<Step> kWinLevel01 = {Tap(0.6, at::kPlay), Swipe(1.7, Way::Up)};
// Level_02: right at its stopper (+5.0 s). Won at +9.3 s.
const std::vector<Step> kWinLevel02 = {Swipe(5.3, Way::Right)};
// Level_03, the first Gold Rail level: forward twice, heading left (+2.7 s, +4.0 s). Won at +10.9 to +11.2 s.
const std::vector<Step> kWinLevel03 = {Tap(0.6, at::kPlay), Swipe(2.95, Way::Left), Swipe(4.25, Way::Left)};
// Right at every stopper of Level_03 keeps the train on a short loop: grown, it meets its own wagons with 14 of
// 18 coins, after one loop (+6.9 s) or two (+9.1 s) as the coins lie.
const std::vector<Step> kCrashLevel03 = {Tap(0.6, at::kPlay), Swipe(2.95, Way::Up), Swipe(4.05, Way::Right),
                                         Swipe(5.7, Way::Up), Swipe(6.8, Way::Right)};
// On the crash screen: continue with the rewarded ad watched; the level starts again at +11.1 s.
const std::vector<Step> kContinueAfterCrash = {Tap(10.1, at::kContinue), Tap(10.7, at::kGetReward)};
// Or the count runs out (5 s) and restart; the level starts again at +16.15 s.
const std::vector<Step> kRestartAfterCrash = {Tap(15.6, at::kRestart), Tap(16.8, at::kAdClose)};
// The Gold Rail win screen's choices, from the Level_03 start (its no-thanks shows 3 s after the screen).
const std::vector<Step> kNoThanks = {Tap(15.0, at::kNoThanks)};
const std::vector<Step> kClaimWithReward = {Tap(12.0, at::kClaim), Tap(12.6, at::kGetReward)};
const std::vector<Step> kStationAndBack = {Tap(17.5, at::kWinTrains), Tap(19.0, at::kStationBack)};

// Next on the win screen, and the test interstitial closed should the draw show one.
std::vector<Step> Next(double t) { return {Tap(t, at::kNext), Tap(t + 1.2, at::kAdClose)}; }

// From the paid Gold Rail win screen: the station, a random skin bought, the first slot equipped and, when
// `sweep`, every other slot of the page tapped (the locked ones equip nothing, so the bought one ends
// equipped), back, Next.
std::vector<Step> BuyEquipAndGoOn(bool sweep = true) {
    std::vector<Step> steps = {Tap(17.5, at::kWinTrains), Tap(18.5, at::kBuy), Tap(22.5, at::Slot(0))};
    for (int slot = 1; sweep && slot < 9; ++slot) steps.push_back(Tap(22.6 + 0.4 * slot, at::Slot(slot)));
    steps.push_back(Tap(27.0, at::kStationBack));
    return Join({steps, Next(28.0)});
}

// The store of a player about to play Level_03 with `coins`.
std::map<std::string, int> OnLevel03(int coins) {
    return {{"CurrentSavedLevel", 2}, {"UnlockedLevel", 2}, {"DisplayLevelNumber", 3}, {"PlayerCoins", coins}};
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) s += p + "; ";
    return s;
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

    const RunResult again = Run(data, {}, 4.0);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const auto next = LevelEvents(again.output);
    ASSERT_FALSE(next.empty()) << again.output;
    EXPECT_EQ(next[0].level, "Level_02");
    EXPECT_EQ(next[0].number, 2);

    const RunResult drawn = winScreen.get();
    ASSERT_EQ(drawn.exitCode, 0) << drawn.output;
    engine::Texture win;
    std::string error;
    ASSERT_TRUE(win.LoadFromFile(shot, error)) << error;
    EXPECT_TRUE(ColourNear(win, {60, 790}, 1.0f, 0.62f, 0.18f)) << "the win screen's title bar";
    EXPECT_TRUE(ColourNear(win, {150, 320}, 0.33f, 0.78f, 0.36f)) << "its Next button";
}

struct PayoutCase {
    const char* name;
    std::vector<Step> steps;
    double seconds;
    int coins;  // the stored balance at the end, from 100 before the win
};

TEST_F(ReplayRun, AGoldRailWinPaysOnceOrThreeTimesWithTheRewardAndTheStationReturnPaysNothing) {
    const PayoutCase cases[] = {
        {"no thanks, then the station and back", Join({kWinLevel03, kNoThanks, kStationAndBack}), 24.0, 118},
        {"claim with the rewarded ad watched", Join({kWinLevel03, kClaimWithReward}), 18.0, 154},
    };
    std::vector<std::future<RunResult>> runs;
    for (const PayoutCase& c : cases) {
        const auto data = Folder(std::to_string(runs.size()));
        SavedValues::Write(data, OnLevel03(100));
        runs.push_back(std::async(std::launch::async, [this, data, &c] {
            return Run(data, {{"Level_03", 2.98, c.steps}}, c.seconds);
        }));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const RunResult r = runs[i].get();
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(Story(LevelEvents(r.output)), (std::vector<std::string>{"started Level_03", "won Level_03 18/18"}))
            << r.output;
        const SavedValues saved(root_ / std::to_string(i));
        EXPECT_EQ(saved.Int("PlayerCoins"), cases[i].coins) << saved.Describe();
        EXPECT_EQ(saved.Int("UnlockedLevel"), 3) << saved.Describe();
    }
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
         {{"Level_03", 2.98, Join({kCrashLevel03, kContinueAfterCrash})}, {"Level_03", 14.1, kWinLevel03}},
         26.5,
         {"started Level_03", "lost Level_03 14/18", "started Level_03", "continued Level_03 14/18",
          "won Level_03 18/18"}},
        // Restart lies where continue was: pressed before the count ran out it would ask for an ad instead.
        {"the count run out, restart, the same crash again",
         {{"Level_03", 2.98, Join({kCrashLevel03, kRestartAfterCrash})}, {"Level_03", 19.13, kCrashLevel03}},
         27.5,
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
    // The second crash's screen, 1.5 s into its count: the title and the continue button.
    engine::Texture crash;
    std::string error;
    ASSERT_TRUE(crash.LoadFromFile(root_ / "1.png", error)) << error;
    EXPECT_TRUE(ColourNear(crash, {60, 800}, 0.93f, 0.34f, 0.33f)) << "the crash screen's title bar";
    EXPECT_TRUE(ColourNear(crash, {150, 320}, 0.33f, 0.78f, 0.36f)) << "its continue button";
}

TEST_F(ReplayRun, ASkinBoughtFromTheWinScreenAndEquippedIsWornOnTheNextLevelAndKept) {
    struct Case {
        const char* name;
        bool sweep;
        bool wornIsBought;  // else the first skin
    };
    const Case cases[] = {{"the bought skin equipped", true, true}, {"the first skin equipped again", false, false}};
    std::vector<std::vector<Stage>> stages;
    std::vector<std::future<RunResult>> runs;
    for (const Case& c : cases) {
        const auto data = Folder(std::to_string(runs.size()));
        SavedValues::Write(data, OnLevel03(300));
        stages.push_back({{"Level_03", 2.98, Join({kWinLevel03, kNoThanks, BuyEquipAndGoOn(c.sweep)})}, {"Level_04", 32.7, {}}});
        runs.push_back(std::async(std::launch::async, [this, data, &s = stages.back()] { return Run(data, s, 34.5); }));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto data = root_ / std::to_string(i);
        const RunResult r = runs[i].get();
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto events = LevelEvents(r.output);
        ASSERT_EQ(Story(events), (std::vector<std::string>{"started Level_03", "won Level_03 18/18", "started Level_04"}))
            << r.output;
        ExpectStagesStartOnTime(stages[i], events);
        const SavedValues saved(data);
        const std::optional<std::string> unlocked = saved.Text("UnlockedSkins");
        ASSERT_TRUE(unlocked && unlocked->rfind("0,", 0) == 0 && unlocked->size() > 2) << saved.Describe();
        const int bought = std::stoi(unlocked->substr(2));
        EXPECT_GT(bought, 0);
        const int worn = cases[i].wornIsBought ? bought : 0;
        EXPECT_EQ(events[2].skin, worn) << "the next level's train";
        EXPECT_EQ(saved.Int("SelectedSkin"), worn) << saved.Describe();
        EXPECT_EQ(saved.Int("PlayerCoins"), 300 + 18 - 250) << saved.Describe();
        EXPECT_EQ(saved.Int("CurrentSavedLevel"), 3) << saved.Describe();

        // The next run of the game shows the same.
        const RunResult again = Run(data, {}, 4.0);
        ASSERT_EQ(again.exitCode, 0) << again.output;
        const auto next = LevelEvents(again.output);
        ASSERT_FALSE(next.empty()) << again.output;
        EXPECT_EQ(next[0].level, "Level_04");
        EXPECT_EQ(next[0].skin, worn);
        const SavedValues after(data);
        EXPECT_TRUE(after == saved) << after.Describe() << " after, before " << saved.Describe();
    }
}

// From a fresh data folder: Level_01 and Level_02 won, Level_03 crashed, continued and won, its coins taken,
// a skin bought and equipped at the station, Level_04 started, and the game quit. A twin run with the same seed
// and replay on another fresh folder leaves the same save; the next run on the first folder goes on from it.
TEST_F(ReplayRun, TheWholeGameFromAFreshFolderSavesTheSameTwiceAndGoesOnFromIt) {
    const std::vector<Stage> stages = {
        {"Level_01", 2.98, Join({kWinLevel01, Next(5.8)})},
        {"Level_02", 9.33, Join({kWinLevel02, Next(10.0)})},
        {"Level_03", 19.83, Join({kCrashLevel03, kContinueAfterCrash})},
        {"Level_03", 30.97, Join({kWinLevel03, kNoThanks, BuyEquipAndGoOn()})},
        {"Level_04", 60.72, {}},
    };
    const double seconds = 62.2;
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

    const RunResult again = Run(first, {}, 4.0);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    const auto next = LevelEvents(again.output);
    ASSERT_FALSE(next.empty()) << again.output;
    EXPECT_EQ(next[0].level, "Level_04");
    EXPECT_EQ(next[0].number, 3);
    EXPECT_EQ(next[0].skin, bought);
    EXPECT_TRUE(SavedValues(first) == saved) << SavedValues(first).Describe();
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
