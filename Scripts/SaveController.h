#pragma once
// The save store: the player's progress and switches under prefixed preference keys. The whole interface
// is static and works without any scene object; a scene copy (optional) persists across scene loads and
// batches the flushes to disk when its settings ask for it.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Velmor::Quenderholt {

class GameSetting;

class SaveController : public engine::Component {
public:
    // Set on a scene copy in its template or scene file.
    GameSetting* gameSettings = nullptr;

    // Every key the store keeps: code names a key only through this list, so a misspelt one does not compile.
    enum class SaveKey { SoundEnabled, HapticsEnabled, CurrentSavedLevel, UnlockedLevel, DisplayLevelNumber,
                         PlayerCoins, SelectedSkin, UnlockedSkins };
    // The stored name of each key, in the order of SaveKey. Players' saves rely on these texts: never change one.
    static constexpr std::array<std::string_view, 8> SaveKeyNames = {
        "SoundEnabled", "HapticsEnabled", "CurrentSavedLevel", "UnlockedLevel",
        "DisplayLevelNumber", "PlayerCoins", "SelectedSkin", "UnlockedSkins"};
    static_assert(static_cast<size_t>(SaveKey::UnlockedSkins) + 1 == SaveKeyNames.size());
    static constexpr std::string_view KeyName(SaveKey key) { return SaveKeyNames[static_cast<size_t>(key)]; }

    static SaveController* Instance() { return instance_.Get(); }

    static bool SoundEnabled();
    static void SetSoundEnabled(bool enabled);
    static bool HapticsEnabled();
    static void SetHapticsEnabled(bool enabled);
    static int CurrentSavedLevel();
    static void SetCurrentSavedLevel(int level);
    static int UnlockedLevel();
    static void SetUnlockedLevel(int level);
    static int DisplayLevelNumber();
    static void SetDisplayLevelNumber(int number);
    static int PlayerCoins(int defaultCoins);
    static void SetPlayerCoins(int amount);
    static int SelectedSkin();
    static void SetSelectedSkin(int skin);
    // The distinct valid integers of the stored list, in order of first appearance.
    static std::vector<int> GetUnlockedSkins();
    static void SetUnlockedSkins(const std::vector<int>& skins);

    // Groups the changes of one event (a purchase, a level won) into one save: while one is alive, no change
    // is flushed; when the outermost ends, they are flushed together, so that a kill at any instant leaves
    // the store as it was before the event or after it.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    // What the player is told, once a run, when progress cannot be written.
    static constexpr std::string_view kCannotSaveTitle = "Progress cannot be saved";
    static constexpr std::string_view kCannotSaveDetail =
        "Your progress is kept while the game runs and saved as soon as the storage can be written.";
    static constexpr float kCannotSaveMessageSeconds = 4.0f;

    // Flushes now, or marks the change pending when a scene copy batches.
    static void RequestSave();
    static void SaveToDisk();
    static void DeleteSaveFile();

    static const std::string& Prefix() { return prefix_; }

    void Fields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    // Tests put the static state back as a fresh run has it (tests/support/GameTestHooks.h).
    friend struct GameTestHooks;
    static void ResetStaticState();

    // Initialises the store with the scene copy's settings (none without a copy) on first use.
    static void EnsureInitialized();
    static std::string Key(SaveKey key);
    static void InitializeSaveSystem(GameSetting* settingsRef);
    static void ClearOwnSaveKeys();
    static bool IsBatching();
    static int GetInt(SaveKey key, int defaultValue);
    static void SetInt(SaveKey key, int value);
    void FlushPending();
    static void TellPlayerProgressCannotBeSaved();

    static engine::Ref<SaveController> instance_;
    static std::string prefix_;
    static bool isDirty_;
    static float autoSaveTimer_;
    static bool isStaticInitialized_;
    static int batchDepth_;
    static bool batchWantsSave_;
    static bool playerToldCannotSave_;
    static bool negativeCoinsReported_;
    static bool skippedSkinsReported_;
    // Keys whose stored value is no number, with the default this run uses instead: writing that same
    // default leaves the stored value untouched until the player really changes it.
    static std::map<SaveKey, int> unreadable_;
};

// Parses the stored unlocked-skins text: pieces split at ",", each a decimal int with optional white space
// around it and a leading sign; pieces that do not parse and repeats are skipped (counted in `skipped` when
// given). Linear in the text.
std::vector<int> ParseUnlockedSkins(std::string_view text, size_t* skipped = nullptr);

}  // namespace Velmor::Quenderholt
