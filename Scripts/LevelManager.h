#pragma once
// The level flow of the game scene: picks the level to play, has the builder rebuild it in place, recolours
// it, counts delivered passengers against the goal, starts the victory, relays the defeat, moves to the next
// or previous level or restarts one behind the screen fade, and saves the player's progress. The single
// source of the current level, the passenger count and the goal; raises the four level events.
#include <array>
#include <map>
#include <set>
#include <string>

#include "ColorPresetDatabase.h"
#include "LevelData.h"
#include "LevelDatabase.h"
#include "LevelEvents.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/TypeRegistry.h"

namespace Velmor::Quenderholt {

class LevelBuilder;

class LevelManager : public engine::Component {
public:
    // The level events (LevelEvents.h), under the names listeners know.
    static engine::Event<int, bool>& OnLevelLoadedEvent;
    static engine::Event<int, int>& OnPassengerAddedEvent;
    static engine::Event<bool>& OnLevelVictoryEvent;
    static engine::Event<>& OnLevelDefeatEvent;

    static LevelManager* Instance() { return instance_.Get(); }

    LevelDatabase* database = nullptr;
    // If left empty, LevelManager will automatically create one in the scene.
    engine::Ref<LevelBuilder> levelBuilder;
    // Color presets to randomize between on level load/retry. Leave empty to use the database's.
    ColorPresetDatabase* colorPresetDatabase = nullptr;
    float helperUIWaitTime = 3.0f;
    // How much time the player has to decide to watch a revive ad.
    float continueTimerDuration = 5.0f;
    // Deliveries per added wagon; the level's own value replaces it when above 0.
    int passengersPerWagon = 6;
    // The world-space size of a single 1x1 grid cell.
    float tileSize = 1.0f;
    int globalLocomotiveSkinIndex = 0;
    int globalWagonSkinIndex = 0;
    // Prevents simultaneous batch arrivals from stacking the fill sound.
    float fillSoundDebounce = 0.08f;

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;

    void LoadLevel(int levelIndex);
    void NextLevel();
    void PreviousLevel();
    void RestartLevel();
    void AddPassenger();
    void TriggerLevelDefeat();

    // Continue after a crash: reloads the level behind the fade keeping the delivered count, the passengers
    // still waiting in each zone and the coins already collected.
    void RestartLevelWithSavedPassengers();
    // During a continue reload only: the waiting passengers of a zone per side (Left, Right, Top, Bottom).
    bool TryGetSavedZonePassengers(const std::string& zoneID, std::array<int, 4>& passengersBySide) const;
    void AddPassengersOneByOne(int count, float delayBetween);
    // A level load behind the fade is under way: further Next, Previous, Restart or Continue requests wait
    // for nothing and are dropped, so a double press loads one level.
    bool IsLevelTransitionRunning() const;

    // Coins collected in this attempt stay off the grid when the level is continued.
    void MarkCoinCollected(int coinGridIndex, bool isOverlay);
    bool IsCoinAlreadyCollected(int coinGridIndex, bool isOverlay) const;

    int CurrentLevelIndex() const { return currentLevelIndex; }
    int CurrentPassengers() const { return currentPassengers; }
    int ActiveMaximumPassengers() const { return activeMaximumPassengers; }
    bool IsTestPlay() const { return isTestPlay; }
    void SetTestPlay(bool testPlay) { isTestPlay = testPlay; }
    int DisplayLevelNumber() const;
    LevelData* CurrentLevelData() const;
    bool IsCurrentLevelGoldRail() const;
    int RemainingPassengersNeeded() const;
    float GetLevelCenterX() const;
    float GetLevelGridSizeX() const;
    const ColorPalettePreset* LastAppliedColorPreset() const { return lastAppliedColorPreset; }

private:
    void EnsureBuilder();
    void ApplyRandomColorPreset(bool isGoldRailLevel);
    void TriggerLevelVictory();
    void StartLevelTransition(int target);
    engine::Routine LoadLevelWithFade(int target);
    engine::Routine ContinueRoutine();
    engine::Routine AddPassengersRoutine(int count, float delayBetween);
    void SnapshotZonePassengers();
    LevelData* LevelAt(int index) const;
    // The builder refuses a level without a level asset or with a width or depth of 0 or less.
    static bool IsBuildable(const LevelData* level);
    static std::string CoinKey(int coinGridIndex, bool isOverlay);

    const ColorPalettePreset* lastAppliedColorPreset = nullptr;
    int currentPassengers = 0;
    int activeMaximumPassengers = 50;
    int currentLevelIndex = 0;
    int displayLevelNumber = 1;
    bool isTestPlay = false;
    std::map<std::string, std::array<int, 4>> savedZonePassengers;
    bool isContinuingFromCrash = false;
    std::set<std::string> collectedCoinKeys;
    float lastFillSoundTime = -1.0f;
    bool levelTransitionRunning_ = false;
    engine::NonCopied<engine::RoutineHandle> transitionRoutine_;

    static engine::Ref<LevelManager> instance_;
};

}  // namespace Velmor::Quenderholt
