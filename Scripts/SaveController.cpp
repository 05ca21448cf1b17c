/*
 * Reads and writes the player's progress as prefixed keys in engine::Preferences, through static
 * functions that work with or without a live scene copy. The first key lookup, or Awake of the
 * copy, fixes the prefix once. A typed setter changes the store and then asks for a save, which is
 * noted for an open Batch, left to the timer of the scene copy, or written at once. The scene copy
 * supplies the settings and the frames for that timer, and flushes pending changes on pause, quit
 * and destruction.
 */
#include "SaveController.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "GameMessage.h"
#include "GameSetting.h"
#include "NameMatch.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Text.h"

namespace Velmor::Quenderholt {

ENGINE_REGISTER_COMPONENT(SaveController);

engine::Ref<SaveController> SaveController::instance_;
// Empty until InitializeSaveSystem has run, so typed reads and writes build their names through
// Key() instead of using this directly.
std::string SaveController::prefix_;
bool SaveController::isDirty_ = false;
// Unscaled seconds counted while a change is pending; every SaveToDisk sets it back to zero.
float SaveController::autoSaveTimer_ = 0.0f;
bool SaveController::isStaticInitialized_ = false;
int SaveController::batchDepth_ = 0;
bool SaveController::batchWantsSave_ = false;
bool SaveController::playerToldCannotSave_ = false;
bool SaveController::negativeCoinsReported_ = false;
bool SaveController::skippedSkinsReported_ = false;
// Keys whose stored value was not a number when read, each with the default handed out in its
// place; SetInt consults it before overwriting.
std::map<SaveController::SaveKey, int> SaveController::unreadable_;

namespace {

// Accepts a whole decimal int and nothing else: "+7" gives 7, while "+-7", "7a", a lone "+", an
// empty piece and a number too large for int all fail.
bool ParseInt(std::string_view piece, int& out) {
    piece = Trimmed(piece);
    // from_chars takes a leading '-' but not a '+'.
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        if (!piece.empty() && (piece.front() == '-' || piece.front() == '+')) return false;
    }
    if (piece.empty()) return false;
    const char* end = piece.data() + piece.size();
    auto [ptr, ec] = std::from_chars(piece.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// Keeps the first occurrence of each number in stored order. "0,2,x,2" has four pieces and yields
// {0, 2} with skipped = 2. An empty text still counts as one piece, so it yields no skins and
// skipped = 1.
std::vector<int> ParseUnlockedSkins(std::string_view text, size_t* skipped) {
    std::vector<int> skins;
    size_t pieces = 0;
    std::unordered_set<int> seen;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string_view piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                    : comma - start);
        int value = 0;
        ++pieces;
        if (ParseInt(piece, value) && seen.insert(value).second) skins.push_back(value);
        if (comma == std::string_view::npos) break;
        // After a trailing comma start equals the text's length, which substr accepts; the last
        // piece is then empty and counts as skipped.
        start = comma + 1;
    }
    if (skipped) *skipped = pieces - skins.size();
    return skins;
}

// --- static state ---------------------------------------------------------------------------------

void SaveController::EnsureInitialized() {
    if (isStaticInitialized_) return;
    SaveController* copy = instance_.Get();
    InitializeSaveSystem(copy ? copy->gameSettings : nullptr);
}

std::string SaveController::Key(SaveKey key) {
    EnsureInitialized();
    return prefix_ + std::string(KeyName(key));
}

// Only the first call has an effect. Settings passed in win over a search of the loaded assets.
void SaveController::InitializeSaveSystem(GameSetting* settingsRef) {
    if (isStaticInitialized_) return;
    if (!settingsRef) settingsRef = engine::AssetDatabase::FindFirst<GameSetting>();
    if (settingsRef) {
        prefix_ = settingsRef->webGLPrefix;
        if (settingsRef->cleanSaveStart) {
            engine::Log::Warning("[SaveController] Clean Save Start is enabled! Wiping saved progression...");
            // The prefix must be set before this, since the wipe deletes prefixed names.
            ClearOwnSaveKeys();
            engine::Preferences::Save();
        }
    } else {
        engine::Log::Warning(
            "[SaveController] GameSetting asset not found in memory! Assign it to the SaveController in the "
            "editor. Save keys carry no prefix.");
    }
    // Set even when no settings were found, so that settings loaded later cannot change the prefix
    // midway and split the progress over two sets of keys.
    isStaticInitialized_ = true;
}

void SaveController::ClearOwnSaveKeys() {
    // Builds the names from prefix_ rather than through Key(): during initialization the flag is
    // not set yet, and Key() would start the initialization again.
    for (std::string_view name : SaveKeyNames) engine::Preferences::DeleteKey(prefix_ + std::string(name));
}

// True when saves are delayed by the timer, which needs a live copy to run it and a positive
// delay. This is separate from the Batch objects counted in batchDepth_.
bool SaveController::IsBatching() {
    SaveController* copy = instance_.Get();
    return copy && copy->gameSettings && copy->gameSettings->autoSaveDelay > 0.0f;
}

// Resets memory only and writes nothing. The next key lookup initializes again, including the
// clean-start wipe if that setting is on.
void SaveController::ResetStaticState() {
    instance_ = nullptr;
    prefix_.clear();
    isDirty_ = false;
    autoSaveTimer_ = 0.0f;
    isStaticInitialized_ = false;
    batchDepth_ = 0;
    batchWantsSave_ = false;
    playerToldCannotSave_ = false;
    negativeCoinsReported_ = false;
    skippedSkinsReported_ = false;
    unreadable_.clear();
}

// --- typed operations -----------------------------------------------------------------------------

int SaveController::GetInt(SaveKey key, int defaultValue) {
    int value = 0;
    switch (engine::Preferences::ReadInt(Key(key), value)) {
        case engine::Preferences::IntRead::Number: return value;
        case engine::Preferences::IntRead::Missing: return defaultValue;
        case engine::Preferences::IntRead::NotANumber: unreadable_[key] = defaultValue; return defaultValue;
    }
    return defaultValue;
}

void SaveController::SetInt(SaveKey key, int value) {
    // A damaged value stays as it is while the game only writes back the default it read in its place
    // (the level flow stores the level it starts): it may still be mended by hand.
    if (auto it = unreadable_.find(key); it != unreadable_.end()) {
        // Example: the saved level holds text and was read as 0. Writing 0 leaves the text alone;
        // writing 3 drops the entry and replaces it.
        if (it->second == value) return;
        unreadable_.erase(it);
    }
    engine::Preferences::SetInt(Key(key), value);
    RequestSave();
}

// Only a stored 1 means on; any other number reads as off, while a missing or unreadable value
// reads as on.
bool SaveController::SoundEnabled() { return GetInt(SaveKey::SoundEnabled, 1) == 1; }
void SaveController::SetSoundEnabled(bool enabled) { SetInt(SaveKey::SoundEnabled, enabled ? 1 : 0); }

bool SaveController::HapticsEnabled() { return GetInt(SaveKey::HapticsEnabled, 1) == 1; }
void SaveController::SetHapticsEnabled(bool enabled) { SetInt(SaveKey::HapticsEnabled, enabled ? 1 : 0); }

int SaveController::CurrentSavedLevel() { return GetInt(SaveKey::CurrentSavedLevel, 0); }
void SaveController::SetCurrentSavedLevel(int level) { SetInt(SaveKey::CurrentSavedLevel, level); }

int SaveController::UnlockedLevel() { return GetInt(SaveKey::UnlockedLevel, 0); }
void SaveController::SetUnlockedLevel(int level) { SetInt(SaveKey::UnlockedLevel, level); }

int SaveController::DisplayLevelNumber() { return GetInt(SaveKey::DisplayLevelNumber, 1); }
void SaveController::SetDisplayLevelNumber(int number) { SetInt(SaveKey::DisplayLevelNumber, number); }

int SaveController::PlayerCoins(int defaultCoins) {
    const int coins = GetInt(SaveKey::PlayerCoins, defaultCoins);
    if (coins >= 0) return coins;
    // A balance below zero was never earned nor spent: it is read as none, and what is paid adds to that.
    if (!negativeCoinsReported_) {
        negativeCoinsReported_ = true;
        engine::Log::Warning("[SaveController] Stored coins are {}, below zero; reading them as 0.", coins);
    }
    return 0;
}
void SaveController::SetPlayerCoins(int amount) { SetInt(SaveKey::PlayerCoins, std::max(amount, 0)); }

int SaveController::SelectedSkin() { return GetInt(SaveKey::SelectedSkin, 0); }
void SaveController::SetSelectedSkin(int skin) { SetInt(SaveKey::SelectedSkin, skin); }

std::vector<int> SaveController::GetUnlockedSkins() {
    const std::string text = engine::Preferences::GetString(Key(SaveKey::UnlockedSkins), "0");
    size_t skipped = 0;
    std::vector<int> skins = ParseUnlockedSkins(text, &skipped);
    // An empty text is what SetUnlockedSkins stores for an empty list, so its one skipped piece is
    // no reason to warn.
    if (skipped > 0 && !text.empty() && !skippedSkinsReported_) {
        skippedSkinsReported_ = true;
        engine::Log::Warning("[SaveController] The stored unlocked skins hold {} entries that are no number or "
                             "repeat one; they are skipped.",
                             skipped);
    }
    return skins;
}

void SaveController::SetUnlockedSkins(const std::vector<int>& skins) {
    std::string text;
    for (size_t i = 0; i < skins.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(skins[i]);
    }
    engine::Preferences::SetString(Key(SaveKey::UnlockedSkins), text);
    RequestSave();
}

// --- flushing -------------------------------------------------------------------------------------

SaveController::Batch::Batch() { ++batchDepth_; }

SaveController::Batch::~Batch() {
    // With nested batches only the outermost one requests the save, and only if something changed
    // meanwhile. The depth is already zero by then, so RequestSave goes on to the timer or the
    // disk.
    if (--batchDepth_ > 0 || !batchWantsSave_) return;
    batchWantsSave_ = false;
    RequestSave();
}

void SaveController::RequestSave() {
    if (batchDepth_ > 0) {
        batchWantsSave_ = true;
        return;
    }
    // Checked after the batch depth, so an open Batch holds back even the immediate write.
    if (IsBatching()) {
        // The timer keeps running: a run of changes goes to disk together.
        isDirty_ = true;
        return;
    }
    SaveToDisk();
}

void SaveController::SaveToDisk() {
    // A failed save keeps its changes in the store, which writes them with the next save that succeeds
    // (tried again on later frames); the player is told once.
    if (!engine::Preferences::Save()) TellPlayerProgressCannotBeSaved();
    isDirty_ = false;
    autoSaveTimer_ = 0.0f;
}

void SaveController::TellPlayerProgressCannotBeSaved() {
    if (playerToldCannotSave_) return;
    GameMessage* message = GameMessage::Instance();
    if (!message) return;  // told at the next failure that finds the overlay
    playerToldCannotSave_ = true;
    engine::Log::Warning("[SaveController] Progress cannot be saved for now; telling the player.");
    const std::string title(kCannotSaveTitle);
    message->ShowMessage(title, std::string(kCannotSaveDetail), nullptr);
    // The overlay blocks touches: it goes after a moment, unless another message has replaced this one.
    message->StartRoutine([](engine::Ref<GameMessage> overlay, std::string shown) -> engine::Routine {
        // The overlay and text are parameters because the coroutine keeps its own copies of those;
        // captures would belong to the temporary lambda, which is gone when the wait ends.
        co_await engine::WaitForSecondsRealtime(kCannotSaveMessageSeconds);
        // Looked up again after the wait, as the overlay may have been destroyed in the meantime.
        GameMessage* self = overlay.Get();
        if (self && self->messageText01 && self->messageText01->text == shown) self->HideMessage();
    }(engine::Ref<GameMessage>(message), title));
}

void SaveController::DeleteSaveFile() {
    // Fixes the prefix before the keys are deleted. The deletion then goes straight to disk, past
    // any open Batch or delay.
    EnsureInitialized();
    ClearOwnSaveKeys();
    SaveToDisk();
}

// --- the scene copy -------------------------------------------------------------------------------

void SaveController::Fields(engine::FieldVisitor& v) { v("gameSettings", gameSettings); }

void SaveController::Awake() {
    // A second copy leaves before touching the shared state, so the first keeps its instance and
    // settings.
    if (instance_ && instance_.Get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
    engine::DontDestroyOnLoad(gameObject());
    // Does nothing if a static call came first; the prefix found then stays in force.
    InitializeSaveSystem(gameSettings);
}

void SaveController::Update() {
    if (instance_.Get() != this) return;
    // Time counts only while a change is pending, so the delay runs from the first change: with a
    // delay of 5, changes at seconds 0 and 4 are written together at about second 5.
    if (!isDirty_ || !gameSettings || gameSettings->autoSaveDelay <= 0.0f) return;
    autoSaveTimer_ += engine::Time::unscaledDeltaTime();
    if (autoSaveTimer_ >= gameSettings->autoSaveDelay) SaveToDisk();
}

// A pending change must not wait for a timer that may never run again: the app can be killed while in
// the background, and a quit ends the frames.
void SaveController::FlushPending() {
    if (instance_.Get() == this && isDirty_) SaveToDisk();
}

void SaveController::OnApplicationPause(bool paused) {
    if (paused) FlushPending();
}

void SaveController::OnApplicationQuit() { FlushPending(); }

void SaveController::OnDestroy() {
    // Without the copy, later changes flush at once; the ones still pending go now.
    FlushPending();
}

}  // namespace Velmor::Quenderholt
