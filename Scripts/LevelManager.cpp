/*
 * Runs a level from load to outcome. A load resets the passenger count, recolours the materials,
 * raises the loaded event, destroys the old trains and wagons, has the builder build and then
 * dresses the new train. Start loads directly, while next, previous, restart and continue go
 * through a routine that fades out, loads and fades in, sharing one flag that drops overlapping
 * requests. Deliveries raise the count until it meets the goal and triggers the victory. A
 * continue is the same load with isContinuingFromCrash set, so that the zone snapshot and coin
 * keys survive for the new pieces to query. Those queries arrive through the LevelInScene
 * functions, which give their no-manager answers until Awake has set instance_.
 */
#include "LevelManager.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <functional>

#include "AudioManager.h"
#include "GameInitializer.h"
#include "GameObjectPool.h"
#include "LevelBuilder.h"
#include "LevelInScene.h"
#include "PassengerSpawnerZone.h"
#include "SaveController.h"
#include "StationManager.h"
#include "TrainController.h"
#include "UI/UIFade.h"
#include "WagonController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(LevelManager);

namespace {
// "won", "lost" or "continued": the line replays are timed by.
void LogOutcome(std::string_view level, std::string_view outcome, int passengers, int goal) {
    engine::Log::Info("[LevelManager] Level '{}' {} with {} of {} at {:.2f} s.", level, outcome, passengers, goal,
                      engine::Time::unscaledTime());
}
}  // namespace

// References to the events in LevelEvents, not second events: a listener subscribed under either
// name is reached by the same Raise.
engine::Event<int, bool>& LevelManager::OnLevelLoadedEvent = LevelEvents::OnLevelLoadedEvent;
engine::Event<int, int>& LevelManager::OnPassengerAddedEvent = LevelEvents::OnPassengerAddedEvent;
engine::Event<bool>& LevelManager::OnLevelVictoryEvent = LevelEvents::OnLevelVictoryEvent;
engine::Event<>& LevelManager::OnLevelDefeatEvent = LevelEvents::OnLevelDefeatEvent;
engine::Ref<LevelManager> LevelManager::instance_;

// Visits the configurable members alone. Run state such as the passenger count, the zone snapshot
// and the transition flag is left out.
void LevelManager::Fields(engine::FieldVisitor& v) {
    v("database", database);
    v("levelBuilder", levelBuilder);
    v("colorPresetDatabase", colorPresetDatabase);
    v("helperUIWaitTime", helperUIWaitTime);
    v("continueTimerDuration", continueTimerDuration);
    v("passengersPerWagon", passengersPerWagon);
    v("tileSize", tileSize);
    v("globalLocomotiveSkinIndex", globalLocomotiveSkinIndex);
    v("globalWagonSkinIndex", globalWagonSkinIndex);
    v("fillSoundDebounce", fillSoundDebounce);
}

void LevelManager::Awake() {
    // The first live manager keeps the role; a later one destroys its own object and returns
    // before it can replace instance_ or create a builder.
    if (LevelManager* live = instance_.Get(); live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
    EnsureBuilder();
}

// Uses the assigned builder, else one found in the scene, else a new one on its own object.
// LoadLevel calls this again, so a builder that has gone since Awake is replaced before the next
// build.
void LevelManager::EnsureBuilder() {
    if (levelBuilder) return;
    levelBuilder = engine::FindObjectOfType<LevelBuilder>(false);
    if (levelBuilder) return;
    engine::GameObject* go = engine::GameObject::Create("[Auto] Level_Environment_Builder", gameObject()->GetScene());
    levelBuilder = go->AddComponent<LevelBuilder>();
}

void LevelManager::Start() {
    if (instance_.Get() != this) return;  // a second manager on its way out
    currentLevelIndex = SaveController::CurrentSavedLevel();
    displayLevelNumber = SaveController::DisplayLevelNumber();
    if (!database) return;
    if (database->allLevels.empty()) {
        engine::Log::Error("[LevelManager] {}: allLevels is empty; there is no level to play.",
                           engine::SafeForLog(database->SourcePath()));
        GameInitializer::ShowCouldNotLoad("Its list of levels is empty. Please reinstall the game.");
        return;
    }
    const int count = static_cast<int>(database->allLevels.size());
    // An index past the end falls back to the last level: with 10 levels, a saved 12 becomes 9.
    if (currentLevelIndex >= count) currentLevelIndex = count - 1;
    // A negative saved index (a damaged store) would build nothing and leave the player on an empty
    // field: start again from the first level instead.
    if (currentLevelIndex < 0) {
        engine::Log::Warning("[LevelManager] Saved level index {} is negative; starting from level 0.", currentLevelIndex);
        currentLevelIndex = 0;
    }
    // A saved level that cannot be built (empty slot, no grid) would leave nothing standing at start-up:
    // the first buildable level after it is played instead.
    for (int step = 0; step < count; ++step) {
        // The search wraps round, so levels before the saved one are tried last: with 5 levels and
        // a saved index of 3 the order is 3, 4, 0, 1, 2. If none can be built, currentLevelIndex
        // keeps its value and is loaded anyway.
        const int candidate = (currentLevelIndex + step) % count;
        if (!IsBuildable(LevelAt(candidate))) continue;
        if (step > 0) {
            // currentLevelIndex still names the level that failed here; it is overwritten after
            // the message, which needs both numbers.
            const LevelData* saved = LevelAt(currentLevelIndex);
            const std::string file = saved && !saved->SourcePath().empty() ? engine::SafeForLog(saved->SourcePath()) : "no file";
            engine::Log::Error("[LevelManager] Level {} ({}) cannot be built: {}; starting with level {} instead.",
                               currentLevelIndex, file, saved ? saved->GridSizeProblem() : "its slot in allLevels is empty",
                               candidate);
        }
        currentLevelIndex = candidate;
        break;
    }
    // The load also stores the index, so a level that stood in for an unbuildable one becomes the
    // saved level.
    LoadLevel(currentLevelIndex);
}

bool LevelManager::IsBuildable(const LevelData* level) {
    // GridSizeProblem describes what is wrong with the grid; an empty text means there is nothing
    // wrong.
    return level && level->GridSizeProblem().empty();
}

// Returns nullptr both for an index out of range and for an empty slot inside the range, so
// callers need one check for either case.
LevelData* LevelManager::LevelAt(int index) const {
    if (!database || index < 0 || index >= static_cast<int>(database->allLevels.size())) return nullptr;
    return database->allLevels[static_cast<size_t>(index)];
}

// Loads in place and without a fade; the order of the steps matters. The count and goal are set
// before the loaded event so that its listeners read the new values, and the old cars go before
// the build so that the lookup after it finds the new train.
void LevelManager::LoadLevel(int levelIndex) {
    // A fresh attempt forgets the waiting passengers and collected coins of the last one. A
    // continue needs both during the build below, so it skips this.
    if (!isContinuingFromCrash) {
        savedZonePassengers.clear();
        collectedCoinKeys.clear();
    }
    if (!database || levelIndex < 0 || levelIndex >= static_cast<int>(database->allLevels.size())) {
        engine::Log::Error("[LevelManager] Level index out of bounds!");
        return;
    }
    currentLevelIndex = levelIndex;
    SaveController::SetCurrentSavedLevel(currentLevelIndex);

    LevelData* level = LevelAt(levelIndex);
    if (!level) return;

    currentPassengers = 0;
    activeMaximumPassengers = level->maximumPassengers;
    if (level->passengersPerWagon > 0) passengersPerWagon = level->passengersPerWagon;

    ApplyRandomColorPreset(level->isGoldRailLevel);
    OnLevelLoadedEvent.Raise(currentLevelIndex, level->isGoldRailLevel);

    // The shared passenger count belongs to the old level's zones and has to be reset before
    // BuildLevel sets up new ones.
    PassengerSpawnerZone::ResetGlobalPassengerCount();
    GameObjectPool::Clear();

    EnsureBuilder();
    if (!levelBuilder) return;

    // Handles first: a wagon under a train goes with the train, and its pointer with it.
    std::vector<engine::Ref<engine::GameObject>> cars;
    for (TrainController* t : engine::FindObjectsOfType<TrainController>(true)) cars.emplace_back(t->gameObject());
    for (WagonController* w : engine::FindObjectsOfType<WagonController>(true)) cars.emplace_back(w->gameObject());
    for (const auto& car : cars) {
        // The handle is tested again at this point because destroying a train earlier in the loop
        // may have taken this wagon with it.
        if (car) engine::DestroyImmediate(car.Get());
    }

    levelBuilder->BuildLevel(level);

    TrainController* train = engine::FindObjectOfType<TrainController>(false);
    if (!train) {
        // A train element whose template lacks the locomotive component would stand still, unskinned.
        const LevelElement* element = level->levelTrain;
        if (element && element->gamePrefab && level->trainIndex >= 0) {
            engine::Log::Error("[LevelManager] The train '{}' of level '{}' has no TrainController: it cannot drive or be skinned.",
                               element->Name(), level->Name());
        }
        return;
    }
    // A saved skin that was never bought (a damaged save) is not worn: an owned one stands in.
    const int skinCount = train->trainSkinData ? static_cast<int>(train->trainSkinData->trainSkins.size()) : -1;
    const int saved = StationManager::SavedEquippedSkin(skinCount);
    // A level that forces skins sets locomotive and wagons separately, regardless of the equipped
    // skin. Otherwise the one saved index serves for both.
    const int locomotive = level->forceTrainSkins ? level->forcedLocomotiveSkinIndex : saved;
    const int wagon = level->forceTrainSkins ? level->forcedWagonSkinIndex : saved;
    train->ApplySkins(locomotive, wagon);
    // The times are the ones a replay file counts in, so a scripted play can be written from a first run's log.
    engine::Log::Info("[LevelManager] Level '{}' (number {}) started at {:.2f} s, the train in skin {}.", level->Name(),
                      displayLevelNumber, engine::Time::unscaledTime(), train->AppliedLocomotiveSkin());
}

// Picks a random palette of the level's kind, Gold Rail or normal, and writes its colours into the
// materials of the Color elements. It runs on each successful load, restarts and continues
// included, so a retry can look different. Without a database, palette or matching preset the
// materials keep their present colours.
void LevelManager::ApplyRandomColorPreset(bool isGoldRailLevel) {
    if (!database) return;
    // The manager's own palette database takes precedence over the one in the level database.
    ColorPresetDatabase* palettes = colorPresetDatabase ? colorPresetDatabase : database->colorPresetDatabase;
    if (!palettes) {
        engine::Log::Warning(
            "[LevelManager] No ColorPresetDatabase is assigned on the LevelManager or on the LevelDatabase - color "
            "randomization is off. Assign one in the LevelManager's 'colorPresetDatabase' or the LevelDatabase's "
            "'colorPresetDatabase' (LevelDatabase '{}', instance {}).",
            database->Name(), database->Serial());
        return;
    }
    if (palettes->presets.empty()) {
        engine::Log::Warning(
            "[LevelManager] ColorPresetDatabase has no saved presets - color randomization has nothing to pick from. "
            "Save at least one preset in the Level Editor's Color Palette Presets section.");
        return;
    }
    std::vector<const ColorPalettePreset*> candidates;
    for (const ColorPalettePreset& p : palettes->presets) {
        if (p.isGoldRailPreset == isGoldRailLevel) candidates.push_back(&p);
    }
    if (candidates.empty()) {
        engine::Log::Warning(
            "[LevelManager] No saved presets match isGoldRailPreset={} - nothing to randomize for this level. Check "
            "the Gold Rail toggle on your presets.",
            isGoldRailLevel ? "True" : "False");
        return;
    }
    // Avoids the same palette twice running. The candidates have distinct addresses, so at most
    // one is removed and at least one is left to draw from; a single candidate is kept even if it
    // was used last.
    if (candidates.size() > 1) std::erase(candidates, lastAppliedColorPreset);
    const ColorPalettePreset* chosen = candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
    // This points into the presets vector and is compared by address on the next load, so that
    // vector must not be rebuilt or resized while the pointer is in use.
    lastAppliedColorPreset = chosen;

    // Colours and elements are paired by position, so the order of both lists matters. With 6
    // colours and 8 elements the first 6 are recoloured and the last 2 stay as they are.
    const size_t n = std::min(chosen->colors.size(), database->availableColors.size());
    for (size_t i = 0; i < n; ++i) {
        const LevelElement* element = database->availableColors[i];
        auto* material = element ? dynamic_cast<engine::Material*>(element->material) : nullptr;
        if (!material) continue;
        // Shaders differ in which of the two property names they use, so whichever the material
        // has is set, or both.
        if (material->HasProperty("_BaseColor")) material->SetColor("_BaseColor", chosen->colors[i]);
        if (material->HasProperty("_Color")) material->SetColor("_Color", chosen->colors[i]);
    }
}

// Both conditions are needed. The routine still runs during the closing fade, when the flag is
// already down and new requests are welcome.
bool LevelManager::IsLevelTransitionRunning() const {
    // A transition stopped early (the manager's object switched off) no longer holds the flow.
    return levelTransitionRunning_ && IsRunning(*transitionRoutine_);
}

void LevelManager::NextLevel() {
    if (IsLevelTransitionRunning()) return;
    const int count = database ? static_cast<int>(database->allLevels.size()) : 0;
    int target = currentLevelIndex + 1;
    // Past the last level a random one is drawn, which may be the level just finished. The
    // displayed number keeps rising all the same.
    if (target >= count) target = engine::Random::Range(0, count);
    LevelData* next = LevelAt(target);
    // The number shown and the level it belongs to are saved together; the load stores the same level again.
    SaveController::Batch advance;
    // Entering a Gold Rail level does not advance the shown number: from normal level 5 into Gold
    // Rail stays 5, and the normal level after it is 6. Test play leaves the number alone.
    if (!isTestPlay && !(next && next->isGoldRailLevel) && displayLevelNumber < std::numeric_limits<int>::max()) {
        ++displayLevelNumber;
        SaveController::SetDisplayLevelNumber(displayLevelNumber);
    }
    if (LevelAt(target)) SaveController::SetCurrentSavedLevel(target);
    StartLevelTransition(target);
}

void LevelManager::PreviousLevel() {
    if (IsLevelTransitionRunning()) return;
    const int count = database ? static_cast<int>(database->allLevels.size()) : 0;
    int target = currentLevelIndex - 1;
    // Going back from the first level wraps to the last one.
    if (target < 0) target = count - 1;
    LevelData* leaving = LevelAt(currentLevelIndex);
    SaveController::Batch back;
    // Mirrors NextLevel by looking at the level being left: from normal level 6 back to Gold Rail
    // gives 5, and from there to the normal level before it stays 5. The number does not drop
    // below 1.
    if (!isTestPlay && !(leaving && leaving->isGoldRailLevel) && displayLevelNumber > 1) {
        --displayLevelNumber;
        SaveController::SetDisplayLevelNumber(displayLevelNumber);
    }
    if (LevelAt(target)) SaveController::SetCurrentSavedLevel(target);
    StartLevelTransition(target);
}

// Starts a fresh attempt at the same level: count, waiting passengers and coins begin anew, while
// the shown number is unchanged.
void LevelManager::RestartLevel() {
    if (IsLevelTransitionRunning()) return;
    StartLevelTransition(currentLevelIndex);
}

void LevelManager::StartLevelTransition(int target) {
    // Raised before the routine starts, so that the routine's own clearing comes afterwards even
    // if there is no fade to wait for.
    levelTransitionRunning_ = true;
    *transitionRoutine_ = StartRoutine(LoadLevelWithFade(target));
}

engine::Routine LevelManager::LoadLevelWithFade(int target) {
    levelTransitionRunning_ = true;
    if (UIFade* fade = UIFade::Instance()) co_await fade->FadeOutRoutine();
    LoadLevel(target);
    // Play may start again while the fade lifts.
    levelTransitionRunning_ = false;
    if (UIFade* fade = UIFade::Instance()) co_await fade->FadeInRoutine();
}

void LevelManager::RestartLevelWithSavedPassengers() {
    if (IsLevelTransitionRunning()) return;
    levelTransitionRunning_ = true;
    *transitionRoutine_ = StartRoutine(ContinueRoutine());
}

// Carries an attempt over a reload: it takes the count and the zone snapshot, loads, then puts the
// count back. The goal check at the end demands a goal above 0, since otherwise 0 of 0 would count
// as a win.
engine::Routine LevelManager::ContinueRoutine() {
    if (UIFade* fade = UIFade::Instance()) co_await fade->FadeOutRoutine();
    // Read after the fade-out, so passengers delivered while the screen darkened are included, and
    // before LoadLevel, which sets the count to 0.
    const int kept = currentPassengers;
    SnapshotZonePassengers();
    // Must be up for the whole load: it stops LoadLevel from clearing the saved data and lets
    // TryGetSavedZonePassengers answer. Lowering it straight afterwards makes the next ordinary
    // load a fresh attempt.
    isContinuingFromCrash = true;
    LoadLevel(currentLevelIndex);
    isContinuingFromCrash = false;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    currentPassengers = std::clamp(kept, 0, std::max(activeMaximumPassengers, 0));
    // No passenger has arrived here; the event tells listeners the restored count, which they
    // could not know from the load that reset it.
    OnPassengerAddedEvent.Raise(currentPassengers, activeMaximumPassengers);
    if (const LevelData* level = LevelAt(currentLevelIndex)) LogOutcome(level->Name(), "continued", currentPassengers, activeMaximumPassengers);
    levelTransitionRunning_ = false;
    if (UIFade* fade = UIFade::Instance()) co_await fade->FadeInRoutine();
    // Units that arrived after the crash may have met the goal: the continue then wins at once (the new
    // train has set itself up by now) instead of leaving a level that can never be won.
    if (activeMaximumPassengers > 0 && currentPassengers >= activeMaximumPassengers) {
        co_await engine::NextFrame();
        TriggerLevelVictory();
    }
}

// Has to run while the old zones still stand, as it reads the remaining passengers from them. If
// two zones share an ID, the one visited later overwrites the other.
void LevelManager::SnapshotZonePassengers() {
    savedZonePassengers.clear();
    for (PassengerSpawnerZone* zone : engine::FindObjectsOfType<PassengerSpawnerZone>(false)) {
        const SpawnerZoneConfig* config = zone->CurrentConfig();
        // Without an ID the rebuilt zone could not be matched to its entry.
        if (!config || config->zoneID.empty()) continue;
        savedZonePassengers[config->zoneID] = zone->GetRemainingPassengersBySide();
    }
}

bool LevelManager::TryGetSavedZonePassengers(const std::string& zoneID, std::array<int, 4>& passengersBySide) const {
    // Cleared first, so a caller that gets false holds zeros rather than old values.
    passengersBySide = {0, 0, 0, 0};
    if (!isContinuingFromCrash || zoneID.empty()) return false;
    auto found = savedZonePassengers.find(zoneID);
    if (found == savedZonePassengers.end()) return false;
    passengersBySide = found->second;
    return true;
}

void LevelManager::AddPassengersOneByOne(int count, float delayBetween) {
    StartRoutine(AddPassengersRoutine(count, delayBetween));
}

engine::Routine LevelManager::AddPassengersRoutine(int count, float delayBetween) {
    for (int i = 0; i < count; ++i) {
        // Checked on each round because other deliveries can complete the goal during the wait;
        // the rest of the batch is then dropped.
        if (currentPassengers >= activeMaximumPassengers) co_return;
        AddPassenger();
        co_await engine::WaitForSeconds(delayBetween);
    }
}

// In test play the number is derived from the list instead of the saved progress: it counts the
// levels up to and including the current one that are not Gold Rail. For normal, Gold Rail, normal
// at index 2 the answer is 2. An empty slot counts as normal.
int LevelManager::DisplayLevelNumber() const {
    if (!isTestPlay) return displayLevelNumber;
    int number = 0;
    if (database) {
        const int last = std::min(currentLevelIndex, static_cast<int>(database->allLevels.size()) - 1);
        for (int i = 0; i <= last; ++i) {
            const LevelData* level = database->allLevels[static_cast<size_t>(i)];
            if (!(level && level->isGoldRailLevel)) ++number;
        }
    }
    // A list that starts with a Gold Rail level would give 0 at index 0, so 1 is the least shown.
    return std::max(number, 1);
}

LevelData* LevelManager::CurrentLevelData() const { return LevelAt(currentLevelIndex); }

bool LevelManager::IsCurrentLevelGoldRail() const {
    const LevelData* level = CurrentLevelData();
    return level && level->isGoldRailLevel;
}

int LevelManager::RemainingPassengersNeeded() const { return std::max(0, activeMaximumPassengers - currentPassengers); }

float LevelManager::GetLevelCenterX() const {
    const LevelData* level = CurrentLevelData();
    // Midway between column 0 at x = 0 and the last column, hence the minus 1: 28 columns of size
    // 1 give 27 * 0.5 = 13.5.
    return level ? tileSize * static_cast<float>(level->gridSizeX - 1) * 0.5f : 0.0f;
}

float LevelManager::GetLevelGridSizeX() const {
    const LevelData* level = CurrentLevelData();
    // Without a current level, callers get a width of 28 columns instead of 0.
    return level ? static_cast<float>(level->gridSizeX) : 28.0f;
}

void LevelManager::AddPassenger() {
    // Arrivals beyond the goal are ignored, so reaching it triggers the victory once per count-up.
    // With a goal of 0 nothing is counted and no victory starts from here.
    if (currentPassengers >= activeMaximumPassengers) return;
    ++currentPassengers;
    OnPassengerAddedEvent.Raise(currentPassengers, activeMaximumPassengers);
    if (AudioManager* audio = AudioManager::Instance()) {
        const float now = engine::Time::time();
        // Limits the sound alone; the count and event above happen for each arrival. With 0.08 s,
        // arrivals at 1.00, 1.05 and 1.09 play at 1.00 and 1.09, because a skipped one does not
        // restart the interval.
        if (now - lastFillSoundTime >= fillSoundDebounce) {
            lastFillSoundTime = now;
            audio->PlayPassengersFill(engine::Vector3(0.0f));
        }
    }
    if (currentPassengers >= activeMaximumPassengers) TriggerLevelVictory();
}

void LevelManager::TriggerLevelVictory() {
    LevelBuilder* builder = levelBuilder.Get();
    // Taken from the level the builder holds, so the flag and the name below describe what is
    // standing in the scene.
    const bool goldRail = builder && builder->levelDataToBuild && builder->levelDataToBuild->isGoldRailLevel;
    TrainController* train = engine::FindObjectOfType<TrainController>(false);
    // A crash has already ended this attempt: a goal completed afterwards (a passenger still in flight) wins
    // nothing and unlocks nothing.
    if (train && train->IsCrashed()) return;
    const std::string name = builder && builder->levelDataToBuild ? builder->levelDataToBuild->Name() : "";
    // The numbers and name are captured by value, so the outcome reports the moment of victory
    // even if the callback runs after the counters have changed.
    auto raise = [goldRail, name, passengers = currentPassengers, goal = activeMaximumPassengers] {
        LogOutcome(name, "won", passengers, goal);
        OnLevelVictoryEvent.Raise(goldRail);
    };
    if (train) {
        // The train receives the callback and decides when the victory is announced; with no train
        // it is announced at once.
        train->TriggerVictorySequence(raise);
    } else {
        raise();
    }
    // Does not wait for the victory event. Winning index 4 with 4 unlocked stores 5, while
    // replaying index 2 with 5 unlocked changes nothing.
    if (currentLevelIndex >= SaveController::UnlockedLevel()) SaveController::SetUnlockedLevel(currentLevelIndex + 1);
}

// Logs and announces the defeat but leaves the count and collected coins untouched, because a
// continue may still pick them up.
void LevelManager::TriggerLevelDefeat() {
    const LevelData* level = LevelAt(currentLevelIndex);
    LogOutcome(level ? level->Name() : "", "lost", currentPassengers, activeMaximumPassengers);
    OnLevelDefeatEvent.Raise();
}

// Grid and overlay coins on the same cell stay distinct: cell 12 gives "12_False" and "12_True".
// Marking and looking up both build the key here, so they cannot drift apart.
std::string LevelManager::CoinKey(int coinGridIndex, bool isOverlay) {
    return std::to_string(coinGridIndex) + "_" + (isOverlay ? "True" : "False");
}

void LevelManager::MarkCoinCollected(int coinGridIndex, bool isOverlay) {
    collectedCoinKeys.insert(CoinKey(coinGridIndex, isOverlay));
}

bool LevelManager::IsCoinAlreadyCollected(int coinGridIndex, bool isOverlay) const {
    return collectedCoinKeys.contains(CoinKey(coinGridIndex, isOverlay));
}

// --- answers to the pieces of the level (LevelInScene.h) ---

float LevelInScene::TileSize() {
    LevelManager* manager = LevelManager::Instance();
    return manager ? manager->tileSize : 1.0f;
}

// True when the manager uses this very builder and has levels to load. A manager with no database
// or an empty list builds nothing, so the answer is then false.
bool LevelInScene::IsBuiltByLevelFlow(const LevelBuilder* builder) {
    const LevelManager* manager = LevelManager::Instance();
    return manager && manager->levelBuilder.Get() == builder && manager->database && !manager->database->allLevels.empty();
}

bool LevelInScene::IsCoinAlreadyCollected(int coinGridIndex, bool isOverlay) {
    const LevelManager* manager = LevelManager::Instance();
    return manager && manager->IsCoinAlreadyCollected(coinGridIndex, isOverlay);
}

// With no manager this returns false and leaves the array as the caller passed it; with one, a
// failed lookup fills it with zeros.
bool LevelInScene::TryGetSavedZonePassengers(const std::string& zoneID, std::array<int, 4>& passengersBySide) {
    const LevelManager* manager = LevelManager::Instance();
    return manager && manager->TryGetSavedZonePassengers(zoneID, passengersBySide);
}

}  // namespace Velmor::Quenderholt
