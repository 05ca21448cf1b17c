// The station in the shipped game, played with the pointer: opened from the heads-up display or from the win
// screen, a random skin bought and equipped, the train that wears it, the save that keeps it for the next run,
// and the station drawn at the half size with its slot states checked by pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScreensWorld.h"
#include "StationManager.h"
#include "UI/UICoins.h"
#include "UI/UIGameplay.h"
#include "UI/UIStation.h"
#include "UI/UIWin.h"

namespace Velmor::Quenderholt::e2e {
namespace {

// Drives the station through pointer taps, then reads the outcome from the station, the save, the
// panels and the live train. A test calls StartGame before any helper here, as they dereference
// the UI manager and its panels unchecked.
class StationRun : public ScreensWorld {
protected:
    UIManager* UI() const { return UIManager::Instance(); }
    // A null component counts as hidden, and so does one whose parent is inactive, so the result
    // tells whether the whole branch is switched on.
    static bool Shown(const engine::Component* c) { return c && c->gameObject()->ActiveInHierarchy(); }
    StationManager* Station() const { return engine::FindObjectOfType<StationManager>(true); }

    // The save is written first because the panel then re-reads its number from there; in the
    // other order the display would keep the old amount.
    void GiveCoins(int coins) {
        SaveController::SetPlayerCoins(coins);
        UI()->CoinsPanel()->RefreshFromStore();
    }
    void OpenFromHud() {
        Tap(UI()->GameplayPanel()->stationButton.Get());
        RunFor(0.5);
        ASSERT_TRUE(Shown(UI()->StationPanel()));
    }
    // The win is announced by raising the victory event instead of playing the level, so the
    // level's own goal need not be met. The last check matters because the back button must later
    // lead to the win screen.
    void OpenFromWin() {
        LevelManager::OnLevelVictoryEvent.Raise(false);
        RunFor(0.5);
        UIWin* win = UI()->WinPanel();
        ASSERT_TRUE(Shown(win->trainsButton.Get()));
        Tap(win->trainsButton.Get());
        RunFor(0.5);
        ASSERT_TRUE(Shown(UI()->StationPanel()));
        ASSERT_TRUE(UI()->IsStationOpenedFromWin());
    }
    // Buys with the button and waits out the flashes; returns the skin drawn.
    int BuyRandom() {
        StationManager* station = Station();
        // Counted before the tap, so that exactly one new entry can be proved. The return value
        // relies on the station appending a bought skin at the end of its list.
        const size_t before = station->UnlockedSkins().size();
        Tap(UI()->StationPanel()->unlockRandomButton.Get());
        RunUntil(4.0, [&] { return !station->IsAnimating(); });
        Frames(2);
        EXPECT_EQ(station->UnlockedSkins().size(), before + 1);
        return station->UnlockedSkins().back();
    }
    void TapSlot(int skin) {
        Tap(Station()->SlotButton(skin));
        RunFor(0.3);  // the press animation before the equip
    }
    void ExpectColourAt(const std::vector<uint8_t>& px, engine::Vector2 at, const float rgb[3], const char* what) {
        // A point outside the picture is clamped to its nearest edge pixel, which keeps the index
        // inside the buffer.
        const int x = std::clamp(static_cast<int>(at.x), 0, width_ - 1), y = std::clamp(static_cast<int>(at.y), 0, height_ - 1);
        // Four bytes per pixel, row after row: at 540 wide, point (270, 480) starts at byte (480 *
        // 540 + 270) * 4 = 1037880. The fourth byte is not compared, and each colour may differ by
        // 0.08, about 20 steps of 255.
        const uint8_t* p = &px[(static_cast<size_t>(y) * width_ + x) * 4];
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i] / 255.0f, rgb[i], 0.08f) << what << " at " << x << "," << y;
    }
    // A point of a slot in 1080 x 1920 layout units from the slot's centre.
    engine::Vector2 InSlot(int skin, float dx, float dy) const {
        // Scales each axis by the real picture size, so at 540 x 960 an offset of -82 units
        // becomes -41 pixels.
        return ScreenCentre(Station()->SlotButton(skin)) + engine::Vector2(dx * width_ / 1080.0f, dy * height_ / 1920.0f);
    }
    std::string File(const std::string& screen) const {
        std::filesystem::create_directories("screens-output");
        return "screens-output/" + screen + "_" + std::to_string(width_) + "x" + std::to_string(height_) + ".png";
    }
};

TEST_F(StationRun, FromTheHudABoughtAndEquippedSkinIsWornAtOnceAndKeptForTheNextRun) {
    StartGame(540, 960, 0);
    GiveCoins(1000);
    OpenFromHud();
    StationManager* station = Station();
    ASSERT_TRUE(station->IsInitialized());
    EXPECT_EQ(station->PageCount(), 2);
    EXPECT_EQ(UI()->StationPanel()->priceText->text, "250");

    const int winner = BuyRandom();
    // Skin 0 is owned from the start, so the draw must give one of 1 to 8.
    EXPECT_GE(winner, 1);
    EXPECT_LT(winner, 9);
    EXPECT_EQ(Train()->AppliedLocomotiveSkin(), winner) << "the live train wears the new skin";
    // 1000 less the first price of 250; the next skin then costs 500.
    EXPECT_EQ(UI()->CoinsPanel()->coinsText->text, "750");
    EXPECT_EQ(UI()->StationPanel()->priceText->text, "500");

    TapSlot(0);
    EXPECT_EQ(Train()->AppliedLocomotiveSkin(), 0);
    TapSlot(winner);
    EXPECT_EQ(Train()->AppliedLocomotiveSkin(), winner);
    // Only 0 and the winner are unlocked, so 8 serves as the locked slot unless it was the one
    // drawn.
    const int locked = winner == 8 ? 7 : 8;
    TapSlot(locked);
    EXPECT_EQ(Train()->AppliedLocomotiveSkin(), winner) << "a locked slot equips nothing";

    Tap(UI()->StationPanel()->backButton.Get());
    RunFor(0.5);
    EXPECT_FALSE(Shown(UI()->StationPanel()));
    EXPECT_EQ(SaveController::PlayerCoins(0), 750);
    EXPECT_EQ(SaveController::SelectedSkin(), winner);
    EXPECT_EQ(SaveController::GetUnlockedSkins(), (std::vector<int>{0, winner}));

    // A second run of the game from the same save.
    engine_.reset();
    // With the engine destroyed and the loaded assets dropped, the skin and the 750 coins can come
    // back only through the save. No coins are given in the second run for the same reason.
    engine::AssetDatabase::Clear();
    StartGame(540, 960, 0);
    EXPECT_EQ(Train()->AppliedLocomotiveSkin(), winner);
    OpenFromHud();
    EXPECT_EQ(Station()->UnlockedSkins(), (std::vector<int>{0, winner}));
    EXPECT_EQ(UI()->CoinsPanel()->coinsText->text, "750");
}

TEST_F(StationRun, FromTheWinScreenTheWinningTrainKeepsItsSkinAndTheNextLevelWearsTheNewOne) {
    StartGame(540, 960, 0);
    // Enough for one purchase at 250 but not for a second, which lets the buy button be checked in
    // its disabled state.
    GiveCoins(300);
    const int before = Train()->AppliedLocomotiveSkin();
    OpenFromWin();
    const int winner = BuyRandom();
    EXPECT_EQ(Train()->AppliedLocomotiveSkin(), before) << "the train of the level just won is not re-skinned";
    EXPECT_EQ(SaveController::SelectedSkin(), winner);
    EXPECT_FALSE(UI()->StationPanel()->unlockRandomButton->interactable) << "50 coins left, price 500";

    Tap(UI()->StationPanel()->backButton.Get());
    RunFor(0.5);
    UIWin* win = UI()->WinPanel();
    ASSERT_TRUE(Shown(win->nextButton.Get()));
    Tap(win->nextButton.Get());
    // Waits for the train as well as the level index, since the next line but one dereferences it.
    ASSERT_TRUE(RunUntil(8.0, [&] { return LevelManager::Instance()->CurrentLevelIndex() == 1 && Train(); }));
    RunFor(1.0);
    EXPECT_EQ(Train()->AppliedLocomotiveSkin(), winner);
}

TEST_F(StationRun, ADragIsNeverAClickAndThePagesAlwaysSnap) {
    struct Case {
        const char* name;
        bool fromBuyButton;  // else from the unlocked slot 0, with skin 1 equipped
        float dx;            // pixels at 540 x 960 (canvas scale 0.5)
    } cases[] = {
        {"80 px from the buy button", true, -80.0f},
        {"40 px from an unlocked slot", false, -40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts a new game, so the page turned by the first drag cannot pass for the
        // second one's result.
        engine_.reset();
        engine::AssetDatabase::Clear();
        StartGame(540, 960, 0);
        SaveController::SetUnlockedSkins({0, 1});
        // Skin 1 is equipped so that a stray click on slot 0 would show as a change; likewise the
        // 1000 coins make a stray purchase affordable and therefore visible.
        SaveController::SetSelectedSkin(1);
        GiveCoins(1000);
        OpenFromHud();
        StationManager* station = Station();
        RunFor(1.0);
        const engine::Vector2 from = c.fromBuyButton ? ScreenCentre(UI()->StationPanel()->unlockRandomButton.Get())
                                                     : ScreenCentre(station->SlotButton(0));
        Swipe(from, from + engine::Vector2(c.dx, 0), 8);
        RunFor(0.6);  // the press animation of a slot and the snap
        EXPECT_FALSE(station->IsAnimating());
        EXPECT_EQ(station->UnlockedSkins(), (std::vector<int>{0, 1})) << "nothing bought";
        EXPECT_EQ(SaveController::PlayerCoins(0), 1000);
        EXPECT_EQ(station->SelectedSkinIndex(), 1) << "nothing equipped";
        EXPECT_EQ(station->CurrentPageIndex(), 1) << "the drag turned the page";
        for (int p = 0; p < station->PageCount(); ++p) {
            const float x = static_cast<engine::RectTransform*>(station->Page(p)->transform())->anchoredPosition().x;
            // Pages lie 1200 units apart around the current one: with page 1 current, page 0 rests
            // at -1200 and page 1 at 0.
            EXPECT_FLOAT_EQ(x, 1200.0f * static_cast<float>(p - 1)) << "page " << p << " snapped in place";
        }
    }
}

TEST_F(StationRun, TheStationIsDrawnWithItsSlotStatesIconsAndBuyButton) {
    StartGame(540, 960, 0);
    if (!render_) GTEST_SKIP() << "no GL context";
    GiveCoins(1000);
    OpenFromHud();
    // One purchase yields all three states at once: the winner equipped, slot 0 merely unlocked,
    // another still locked.
    const int winner = BuyRandom();
    const int locked = winner == 8 ? 7 : 8;
    RunFor(0.3);
    auto px = Shoot(File("station_bought"));
    const float selected[3] = {1.0f, 0.78f, 0.2f}, opened[3] = {0.98f, 0.96f, 0.9f}, lockedGrey[3] = {0.36f, 0.4f, 0.5f},
                red[3] = {0.91f, 0.32f, 0.27f}, buy[3] = {1.0f, 0.7f, 0.16f};
    // The same offset is sampled in all three slots, so only their state can account for the
    // different colours.
    ExpectColourAt(px, InSlot(winner, 0, -82), selected, "the equipped slot");
    ExpectColourAt(px, InSlot(0, 0, -82), opened, "an unlocked slot");
    ExpectColourAt(px, InSlot(locked, 0, -82), lockedGrey, "a locked slot");
    ExpectColourAt(px, InSlot(0, -86, 61), red, "the first skin's icon");
    ExpectColourAt(px, ScreenCentre(UI()->StationPanel()->unlockRandomButton.Get()) + engine::Vector2(-200.0f * width_ / 1080.0f, 0),
                   buy, "the buy button");
    // The second page waits off screen to the right.
    EXPECT_GT(ScreenCentre(Station()->SlotButton(9)).x, static_cast<float>(width_));
}

}  // namespace
}  // namespace Velmor::Quenderholt::e2e
