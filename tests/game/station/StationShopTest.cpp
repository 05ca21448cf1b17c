// The station shop on a bare engine: a hand-made panel with a slot and dot template, a train template and a
// catalogue of N skins. Pages and their slot grid, prices, the buy button's state, the random unlock (paid,
// granted and saved at once, seeded), equipping, paging by drag, and saves that are damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "GameSetting.h"
#include "LevelElement.h"
#include "SaveController.h"
#include "StationManager.h"
#include "StationPanel.h"
#include "TrainController.h"
#include "UI/UICoins.h"
#include "UI/UIStation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "support/EngineFixture.h"
#include "support/GameTestHooks.h"

namespace Velmor::Quenderholt {
namespace {

// Builds a station shop in code and checks it from two sides: what the panel displays and what
// SaveController has stored. A case writes its save first, then MakeStation wires a panel that
// stays hidden, and Show activates it and runs a frame. Purchases and equips call the manager's
// handlers directly, while page turns go through injected input and need frames to take effect.
// The table tests call Fresh before each case, because preferences, input and time scale are
// global and would otherwise carry over.
class StationShop : public testing_support::EngineFixture {
protected:
    // The in-memory preferences go in before the engine starts, so nothing the engine runs can
    // read or write a real store. SaveController is used through static calls and outlives a test,
    // so it is reset here as well as in TearDown.
    void SetUp() override {
        GameTestHooks::ResetSaveController();
        engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>());
        EngineFixture::SetUp();
        Engine().Start(-1);
        locked_.shape = engine::ImageShape::RoundedRectangle;
    }
    // The engine goes down while the preferences backend still stands; the backend is released
    // only after the world and SaveController are done with it.
    void TearDown() override {
        EngineFixture::TearDown();
        GameTestHooks::ResetSaveController();
        engine::Preferences::ReleaseBackend();
        engine::Time::setTimeScale(1.0f);
        engine::Input::Reset();
    }

    // A new world for the next case of a table.
    void Fresh() {
        // Also wipes the stored preferences, since SetUp installs a new empty backend. A case must
        // therefore write its coins and skins after this call, not before.
        TearDown();
        SetUp();
    }
    // A station of `skins` skins, hidden until `Show`.
    StationManager* MakeStation(int skins) {
        // The fixture owns the catalogue and the train holds only a raw pointer to it. A second
        // call frees the previous catalogue, so tear the old world down with Fresh first.
        catalogue_ = std::make_unique<LevelElement>();
        for (int i = 0; i < skins; ++i) catalogue_->trainSkins.push_back(TrainSkinEntry{"skin" + std::to_string(i)});

        engine::GameObject* trainObject = engine::GameObject::Create("TrainTemplate");
        trainObject->SetActive(false);  // a template: never runs
        train_ = trainObject->AddComponent<TrainController>();
        train_->trainSkinData = catalogue_.get();

        const station_test::StationPanel station = station_test::MakeStationPanel();
        engine::GameObject* panel = station.panel;
        engine::GameObject* slot = station.slot;
        ui_ = station.ui;
        engine::CreateUIObject("Icon", slot->transform())->AddComponent<engine::Image>();
        ui_->dotsContainer = engine::CreateUIObject("Dots", panel->transform());
        ui_->dotTemplate = engine::CreateUIObject("Dot", ui_->dotsContainer->transform());
        ui_->dotTemplate->AddComponent<engine::Image>();
        ui_->unlockRandomButton = engine::CreateUIObject("Buy", panel->transform())->AddComponent<engine::Button>();
        ui_->priceText = engine::CreateUIObject("Price", panel->transform())->AddComponent<engine::Text>();
        ui_->slotLockedSprite = &locked_;
        ui_->slotOpenedSprite = &opened_;
        ui_->slotSelectedSprite = &selected_;
        ui_->activeDotSprite = &dotOn_;
        ui_->inactiveDotSprite = &dotOff_;

        engine::GameObject* coinsObject = engine::CreateUIObject("Coins");
        coins_ = coinsObject->AddComponent<UICoins>();
        coins_->coinsText = engine::CreateUIObject("Text", coinsObject->transform())->AddComponent<engine::Text>();

        // The manager joins a panel that is still inactive, so its train, panel and coin
        // references are all set before Show lets it run for the first time.
        station_ = panel->AddComponent<StationManager>();
        station_->trainPrefab = train_;
        station_->uiStation = ui_;
        station_->uiCoins = coins_;
        return station_;
    }
    // The extra frame lets the activated station finish setting up before anything is asserted.
    void Show() {
        station_->gameObject()->SetActive(true);
        Frames(1);
    }
    // Runs no frame, so checks made straight after it see only what the deactivation itself did.
    void Hide() { station_->gameObject()->SetActive(false); }
    // Measured within the slot's own page, so turning pages does not change it. The unchecked cast
    // relies on the slot being a UI object, whose transform is a RectTransform.
    engine::Vector2 SlotAt(int skin) const {
        return static_cast<engine::RectTransform*>(station_->SlotButton(skin)->transform())->anchoredPosition();
    }
    // The current page rests at 0 and its neighbours 1200 to either side: with page 1 shown, page
    // 0 sits at -1200.
    float PageX(int page) const {
        return static_cast<engine::RectTransform*>(station_->Page(page)->transform())->anchoredPosition().x;
    }
    // Drags 200 pixels left, well past the 50 needed to turn. Press, move and release each need
    // their own frame to be seen as a drag; the last 30 frames are half a second at 60 per second.
    void TurnToNextPage() {
        engine::Input::InjectPress({500, 500});
        Frames(1);
        engine::Input::InjectMove({300, 500});
        Frames(1);
        engine::Input::InjectRelease({300, 500});
        Frames(30);  // past the snap
    }
    void Buy() { station_->OnUnlockRandomClicked(); }
    // The cap of 600 frames turns a reveal that never ends into a failure instead of a hang. A
    // failed ASSERT here leaves only this helper, so the calling test carries on.
    void RunUntilRevealed() {
        for (int i = 0; i < 600 && station_->IsAnimating(); ++i) Frames(1);
        ASSERT_FALSE(station_->IsAnimating());
    }
    // Order matters to the callers: skins stand in the order they were unlocked, so after one
    // purchase on a new save the list is the free skin 0 followed by the winner.
    std::vector<int> Saved() const { return SaveController::GetUnlockedSkins(); }

    std::unique_ptr<LevelElement> catalogue_;
    TrainController* train_ = nullptr;
    UIStation* ui_ = nullptr;
    UICoins* coins_ = nullptr;
    StationManager* station_ = nullptr;
    engine::Sprite locked_, opened_, selected_, dotOn_, dotOff_;
};

TEST_F(StationShop, PagesHoldNineSlotsInAThreeColumnGridWithOneDotPerPage) {
    // Columns sit at -270, 0 and 270, rows 220 apart. Rows are centred on the page but a short row
    // still fills from the left: with 10 skins, skin 9 is alone on page 1 at (-270, 0). Dots are
    // 30 apart and centred as a group, so two pages give -15 and 15, three give -30, 0 and 30.
    struct Case {
        int skins;
        int pages;
        bool dotsShown;
        std::vector<float> dotX;
        int lastSlot;
        engine::Vector2 lastSlotAt;
    } cases[] = {
        {9, 1, false, {0.0f}, 8, {270, -220}},
        {10, 2, true, {-15.0f, 15.0f}, 9, {-270, 0}},
        {12, 2, true, {-15.0f, 15.0f}, 11, {270, 0}},
        {19, 3, true, {-30.0f, 0.0f, 30.0f}, 18, {-270, 0}},
        {1, 1, false, {0.0f}, 0, {-270, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skins);
        Fresh();
        MakeStation(c.skins);
        Show();
        ASSERT_TRUE(station_->IsInitialized());
        EXPECT_EQ(station_->PageCount(), c.pages);
        // With a single page the dot is still created and placed, and only its container is
        // hidden; that is why dot 0 can be read in every case.
        EXPECT_EQ(ui_->dotsContainer->ActiveSelf(), c.dotsShown);
        for (int p = 0; p < c.pages; ++p) {
            EXPECT_EQ(station_->Page(p)->Name(), "Page_" + std::to_string(p));
            EXPECT_FLOAT_EQ(PageX(p), 1200.0f * p);
            auto* dot = static_cast<engine::RectTransform*>(station_->PageDot(p)->transform());
            EXPECT_FLOAT_EQ(dot->anchoredPosition().x, c.dotX[static_cast<size_t>(p)]);
        }
        EXPECT_EQ(station_->PageDot(0)->sprite, &dotOn_);
        if (c.pages > 1) EXPECT_EQ(station_->PageDot(1)->sprite, &dotOff_);
        // Nine slots make three rows, putting the first at 220; a lone slot makes one centred row
        // at 0. The condition fits the counts in this table, not every count: two rows would need
        // a value of their own.
        EXPECT_EQ(SlotAt(0), engine::Vector2(-270, c.skins > 3 ? 220 : 0));
        EXPECT_EQ(SlotAt(c.lastSlot), c.lastSlotAt);
        EXPECT_EQ(station_->SlotButton(c.lastSlot)->gameObject()->Name(), "Slot_Skin_" + std::to_string(c.lastSlot));
        EXPECT_EQ(station_->SlotButton(c.lastSlot)->transform()->Parent(), station_->Page(c.pages - 1)->transform());
        EXPECT_FALSE(ui_->slotTemplate->ActiveSelf());
    }
}

TEST_F(StationShop, PricesRiseByOneIncrementPerUnlockedSkinAndTheButtonFollowsTheBalance) {
    // The price is 250 times the number of skins owned, so {0, 4, 2} costs 3 * 250 = 750. In the
    // last case 5000 coins would cover 2250, so the button is off purely because the page shown
    // has nothing left to draw.
    struct Case {
        int coins;
        std::vector<int> unlocked;
        int price;
        bool canBuy;
    } cases[] = {
        {1000, {0}, 250, true},
        {1000, {0, 4}, 500, true},
        {1000, {0, 4, 2}, 750, true},
        {249, {0}, 250, false},  // one coin short
        {250, {0}, 250, true},
        {5000, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 2250, false},  // the first page is all unlocked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        Fresh();
        SaveController::SetPlayerCoins(c.coins);
        SaveController::SetUnlockedSkins(c.unlocked);
        MakeStation(12);
        Show();
        EXPECT_EQ(station_->GetNextUnlockPrice(), c.price);
        EXPECT_EQ(ui_->priceText->text, std::to_string(c.price));
        EXPECT_EQ(coins_->coinsText->text, std::to_string(c.coins));
        EXPECT_EQ(ui_->unlockRandomButton->interactable, c.canBuy);
    }
}

TEST_F(StationShop, APurchaseGrantsAndSavesTheSkinBeforeTheFlashesAndEquipsIt) {
    SaveController::SetPlayerCoins(1000);
    MakeStation(12);
    Show();
    Buy();
    ASSERT_TRUE(station_->IsAnimating());
    EXPECT_FALSE(ui_->unlockRandomButton->interactable);
    // Already in the store while the slots still flash.
    EXPECT_EQ(SaveController::PlayerCoins(0), 750);
    const std::vector<int> saved = Saved();
    ASSERT_EQ(saved.size(), 2u);
    // Skin 0 is owned from the start and comes first, which leaves the drawn skin at index 1. The
    // range 1 to 8 is what remains locked on a first page of nine.
    const int winner = saved[1];
    EXPECT_GE(winner, 1);
    EXPECT_LT(winner, 9) << "drawn from the page shown";
    EXPECT_EQ(SaveController::SelectedSkin(), winner);

    EXPECT_EQ(ui_->priceText->text, "250") << "the price paid stays up while the slots flash";
    Frames(30);
    ASSERT_TRUE(station_->IsAnimating());
    EXPECT_EQ(ui_->priceText->text, "250");

    RunUntilRevealed();
    EXPECT_EQ(train_->AppliedLocomotiveSkin(), winner);
    EXPECT_EQ(station_->SlotBackground(winner)->sprite, &selected_);
    EXPECT_EQ(station_->SlotBackground(0)->sprite, &opened_);
    // Two skins are owned now, so the next one costs 500; the 750 coins left cover it, which turns
    // the button back on.
    EXPECT_EQ(ui_->priceText->text, "500");
    EXPECT_TRUE(ui_->unlockRandomButton->interactable);
}

// The coins paid, the skin bought and its equipping reach the disk in one save: a kill at any instant
// leaves the purchase whole or not made.
TEST_F(StationShop, APurchaseReachesTheDiskInOneSave) {
    auto disk = std::make_shared<engine::MemoryPreferencesDisk>();
    // Replaces the backend from SetUp with one whose disk the test can inspect. It has to happen
    // before the first coins are written, or they would go to the old store.
    engine::Preferences::SetBackend(std::make_unique<engine::MemoryPreferences>(disk));
    SaveController::SetPlayerCoins(1000);
    MakeStation(12);
    Show();
    // Taken after Show, so any saving done while the station opens is not counted against the
    // purchase.
    const int before = disk->saveCount;
    Buy();
    EXPECT_EQ(disk->saveCount, before + 1);
    EXPECT_EQ(disk->saved.at("PlayerCoins"), engine::PreferenceValue(750));
    EXPECT_EQ(ParseUnlockedSkins(std::get<std::string>(disk->saved.at("UnlockedSkins"))).size(), 2u);
    EXPECT_EQ(disk->saved.at("SelectedSkin"), engine::PreferenceValue(Saved()[1]));
}

TEST_F(StationShop, TheFlashesLastTenToFourteenStepsOfGrowingWaits) {
    SaveController::SetPlayerCoins(1000);
    MakeStation(12);
    Show();
    Buy();
    int frames = 0;
    // A reveal that never ends stops at 600 frames and then fails the upper bound below, so no
    // separate check is needed.
    while (station_->IsAnimating() && frames < 600) {
        Frames(1);
        ++frames;
    }
    // 10 flashes take 1.175 s and 14 take 2.065 s, each wait ending on a whole frame.
    EXPECT_GE(frames, 70);
    // 2.065 s is 123.9 frames at 60 per second. Rounding up to a whole frame adds less than one
    // frame per wait, so under 14 for 14 waits, and the 16 leaves a little room.
    EXPECT_LE(frames, 2.065 * 60 + 16);
}

TEST_F(StationShop, HidingTheStationMidFlashLeavesTheSkinGrantedAndTheShopUsable) {
    SaveController::SetPlayerCoins(600);
    MakeStation(12);
    Show();
    Buy();
    // Five frames are far short of the shortest run of flashes, about 70, so the station is
    // certainly hidden in the middle of them.
    Frames(5);
    Hide();
    const int winner = Saved().back();
    EXPECT_FALSE(station_->IsAnimating());
    EXPECT_EQ(train_->AppliedLocomotiveSkin(), winner);
    EXPECT_EQ(SaveController::PlayerCoins(0), 350);
    Show();
    EXPECT_EQ(station_->SlotBackground(winner)->sprite, &selected_);
    EXPECT_FALSE(ui_->unlockRandomButton->interactable) << "350 coins, price 500";
}

TEST_F(StationShop, TheStationReadsTheBalanceTheOtherScreensPaidIn) {
    SaveController::SetPlayerCoins(100);
    MakeStation(12);
    Show();
    EXPECT_FALSE(ui_->unlockRandomButton->interactable);
    Hide();
    SaveController::SetPlayerCoins(400);  // the win screen paid while the station was away
    Show();
    EXPECT_EQ(coins_->coinsText->text, "400");
    EXPECT_TRUE(ui_->unlockRandomButton->interactable);

    SaveController::SetPlayerCoins(900);  // the coin counter paid while the station is shown
    Buy();
    // 900 - 250 = 650. Paying from the 400 still on display would have left 150 and lost the coins
    // earned in between.
    EXPECT_EQ(SaveController::PlayerCoins(0), 650) << "paid from the store's balance, not the station's copy";
    RunUntilRevealed();

    SaveController::SetPlayerCoins(2000);
    station_->OnSlotClicked(0, nullptr);
    EXPECT_EQ(SaveController::PlayerCoins(0), 2000) << "an equip never writes back an older balance";
}

TEST_F(StationShop, ASeededRunDrawsTheSameSkins) {
    std::vector<int> first;
    for (int run = 0; run < 2; ++run) {
        Fresh();
        // Seeded after the new world is up but before the station is built, so both runs use the
        // generator from the same point on. A random draw added anywhere in between shifts the
        // skins in both runs alike.
        engine::Random::InitState(99);
        SaveController::SetPlayerCoins(100000);
        MakeStation(12);
        Show();
        // Four purchases cost 250 + 500 + 750 + 1000 = 2500 and leave four of the first page's
        // eight locked skins, so neither coins nor candidates run out.
        for (int i = 0; i < 4; ++i) {
            Buy();
            RunUntilRevealed();
        }
        // Compares the lists in order, so the same skins drawn in a different sequence would fail
        // too.
        if (run == 0) first = Saved();
        else EXPECT_EQ(Saved(), first);
    }
}

TEST_F(StationShop, DamagedSavesNeverGrantUnboughtSkinsOrCrash) {
    // Entries that are unreadable, repeated or outside 0 to 11 are dropped and the rest keep their
    // order: "1,,x,1,2" becomes {1, 2}. Skin 0 is added only when nothing usable remains. An
    // equipped skin that is not owned gives way to the first owned one, which need not be 0: "3,0"
    // with 99 equips 3.
    struct Case {
        const char* unlocked;
        int selected;
        std::vector<int> owned;
        int equipped;
    } cases[] = {
        {"0,3", 3, {0, 3}, 3},
        {"0,3", 7, {0, 3}, 0},         // equipped but never bought
        {"0,3", -5, {0, 3}, 0},        // out of range
        {"3,0", 99, {3, 0}, 3},        // falls back to the first owned
        {"0,40,-2,3", 40, {0, 3}, 0},  // skins that no longer exist
        {"garbage", 2, {0}, 0},        // nothing readable: the free first skin
        {"", 0, {0}, 0},
        {"1,,x,1,2", 2, {1, 2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlocked);
        Fresh();
        engine::Preferences::SetString("UnlockedSkins", c.unlocked);  // no settings asset: keys carry no prefix
        SaveController::SetSelectedSkin(c.selected);
        SaveController::SetPlayerCoins(0);
        MakeStation(12);
        Show();
        EXPECT_EQ(station_->UnlockedSkins(), c.owned);
        EXPECT_EQ(station_->SelectedSkinIndex(), c.equipped);
        EXPECT_EQ(train_->AppliedLocomotiveSkin(), c.equipped);
        EXPECT_EQ(StationManager::SavedEquippedSkin(12), c.equipped) << "the level's train wears the same";
        for (int skin = 0; skin < 12; ++skin) {
            const bool owned = std::find(c.owned.begin(), c.owned.end(), skin) != c.owned.end();
            if (!owned) EXPECT_EQ(station_->SlotBackground(skin)->sprite, &locked_) << skin;
        }
    }
}

TEST_F(StationShop, SkinsUnknownToThisCatalogueStaySavedAfterAPurchase) {
    SaveController::SetUnlockedSkins({0, 40});
    SaveController::SetPlayerCoins(1000);
    MakeStation(12);
    Show();
    EXPECT_EQ(station_->GetNextUnlockPrice(), 250) << "an unknown skin is not counted";
    Buy();
    RunUntilRevealed();
    const std::vector<int> saved = Saved();
    ASSERT_EQ(saved.size(), 3u);
    // The unknown skin is written after the known ones, giving 0, the winner, 40. The last entry
    // is therefore not the newest purchase here, unlike in the tests that read it with back().
    EXPECT_EQ(saved[2], 40);
}

TEST_F(StationShop, ClicksEquipOnlyUnlockedSkinsAndUnlockAllAddsTheRestInOrder) {
    SaveController::SetUnlockedSkins({0, 3});
    MakeStation(5);
    Show();
    station_->OnSlotClicked(2, nullptr);
    EXPECT_EQ(SaveController::SelectedSkin(), 0) << "a locked slot does nothing";
    station_->OnSlotClicked(3, nullptr);
    EXPECT_EQ(SaveController::SelectedSkin(), 3);
    EXPECT_EQ(train_->AppliedLocomotiveSkin(), 3);
    EXPECT_EQ(station_->SlotBackground(3)->sprite, &selected_);
    station_->UnlockAllTrains();
    // Owned skins keep their places and the missing ones follow in catalogue order. Unlike a
    // purchase, this does not change what is equipped.
    EXPECT_EQ(Saved(), (std::vector<int>{0, 3, 1, 2, 4}));
    EXPECT_EQ(SaveController::SelectedSkin(), 3);
}

TEST_F(StationShop, ADragTurnsThePageOnlyPastTheMinimumAndSnapsBack) {
    // The limit of 50 is exclusive: -50 snaps back, -50.5 turns. Dragging past either end, left
    // from page 1 or right from page 0, stays on the same page.
    struct Case {
        float dx;
        int startPage;
        int endPage;
    } cases[] = {
        {-120.0f, 0, 1}, {-50.0f, 0, 0}, {-50.5f, 0, 1}, {120.0f, 1, 0}, {-120.0f, 1, 1}, {120.0f, 0, 0}, {10.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Fresh();
        MakeStation(12);
        Show();
        if (c.startPage == 1) {
            TurnToNextPage();
            ASSERT_EQ(station_->CurrentPageIndex(), 1);
        }
        engine::Input::InjectPress({500, 500});
        Frames(1);
        engine::Input::InjectMove({500 + c.dx, 500});
        Frames(1);
        if (std::abs(c.dx) > 10.0f) {
            // Holds at the ends as well: page 0 moves right by 120 although there is no page
            // before it, and only the release brings it back.
            EXPECT_FLOAT_EQ(PageX(c.startPage), c.dx) << "the page follows the finger";
        } else {
            EXPECT_FLOAT_EQ(PageX(c.startPage), 0.0f) << "a press that moved 10 pixels or less leaves the pages";
        }
        engine::Input::InjectRelease({500 + c.dx, 500});
        Frames(30);  // past the 0.25 s snap
        EXPECT_EQ(station_->CurrentPageIndex(), c.endPage);
        EXPECT_FLOAT_EQ(PageX(c.endPage), 0.0f);
        // With two pages, 1 - endPage is the other one.
        EXPECT_FLOAT_EQ(PageX(1 - c.endPage), c.endPage == 0 ? 1200.0f : -1200.0f);
        EXPECT_EQ(station_->PageDot(c.endPage)->sprite, &dotOn_);
    }
}

TEST_F(StationShop, PagesLeftMidDragOrMidSnapAreBackInPlaceWhenTheStationShowsAgain) {
    MakeStation(12);
    Show();
    // Both rounds share one station, so the second starts on whichever page the first left. The
    // checks below therefore ask for the current page instead of assuming one.
    for (int releaseFrames : {-1, 3}) {  // hidden while dragged; hidden while snapping
        SCOPED_TRACE(releaseFrames);
        engine::Input::InjectPress({500, 500});
        Frames(1);
        engine::Input::InjectMove({380, 500});
        Frames(1);
        if (releaseFrames > 0) {
            engine::Input::InjectRelease({380, 500});
            Frames(releaseFrames);
        }
        Hide();
        // The finger lifts while the station is hidden, so the station cannot count on seeing the
        // release; the next round also needs the press to be over.
        if (releaseFrames < 0) engine::Input::InjectRelease({380, 500});
        Show();
        Frames(2);
        const int page = station_->CurrentPageIndex();
        EXPECT_FLOAT_EQ(PageX(page), 0.0f);
        EXPECT_FLOAT_EQ(PageX(1 - page), page == 0 ? 1200.0f : -1200.0f);
    }
}

TEST_F(StationShop, TheBuyButtonFollowsThePageShown) {
    SaveController::SetPlayerCoins(5000);
    // Nine owned skins put the price at 2250, which 5000 covers on both pages. Only the locked
    // skins 9 to 11 on the second page make the difference to the button.
    SaveController::SetUnlockedSkins({0, 1, 2, 3, 4, 5, 6, 7, 8});
    MakeStation(12);
    Show();
    EXPECT_FALSE(ui_->unlockRandomButton->interactable);
    TurnToNextPage();
    EXPECT_TRUE(ui_->unlockRandomButton->interactable);
    Buy();
    RunUntilRevealed();
    EXPECT_GE(Saved().back(), 9) << "drawn from the second page";
}

}  // namespace
}  // namespace Velmor::Quenderholt
