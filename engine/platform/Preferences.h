#pragma once
// The player's key-value store: integer and text values, read with a default, deleted, and flushed to
// disk by an explicit Save. Game code uses the static facade; the backend behind it is chosen at run time:
//
//   Preferences::SetBackend(SqlitePreferences::Open(Device::DataFolder() / "preferences.db"));
//   int coins = Preferences::GetInt("Quenderholt_PlayerCoins", 500);
//   Preferences::SetInt("Quenderholt_PlayerCoins", coins + 10);   // readable at once
//   Preferences::Save();                                           // now it survives a crash
//
// Every change between two saves may be lost by a crash or a kill, never the store itself. A save writes
// every change since the last save that succeeded in one transaction: after a kill the file holds all of
// them or none. A save that fails keeps its changes for the next one, which writes them all; Save answers
// true only when everything is on disk. Reading a text that is a number with GetInt answers that number;
// reading a key of the other type (GetInt of "on") answers the default with one warning per key; a stored
// integer beyond the int range reads as the nearest int, with a warning.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// A stored value: an integer or a text.
using PreferenceValue = std::variant<int, std::string>;

class PreferencesBackend {
public:
    virtual ~PreferencesBackend() = default;
    // Where the values live, for messages ("/home/me/.local/share/app/preferences.db", "memory").
    virtual std::string Describe() const = 0;
    virtual std::optional<PreferenceValue> Find(std::string_view key) const = 0;
    virtual void Set(std::string_view key, PreferenceValue value) = 0;
    virtual void Delete(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Makes every change since the last save durable. False (with an error logged) when it could not; the
    // changes are then kept and written by the next save that succeeds.
    virtual bool Save() = 0;
    // A save that may wait up to `patience` for a file another program holds (the last one, at quit).
    virtual bool SaveWaiting(std::chrono::milliseconds /*patience*/) { return Save(); }
    // The keys whose changes are not on disk yet (for messages).
    virtual std::vector<std::string> PendingKeys() const = 0;
};

// The desktop store: one SQLite database file (write-ahead log, checkpointed after every save so that it
// never grows on a small disk). Changes are kept in memory until Save writes them all in one transaction.
// A committed save survives the app being killed; a power cut may lose the last saves, never the file.
// A save waits at most `kWriteBusyTimeout` for a file another program holds: it fails at once instead,
// keeping the changes for the next save, so a locked file never stalls a frame.
//
// Only a file that SQLite reports as not a database or as malformed is moved aside ("<file>.corrupt-<n>",
// never deleted) with an error naming it, and the store starts empty. A file that cannot be written (a
// read-only folder or file, a full disk at start) is read as it is and the changes are kept until a later
// save finds it writable. A table without its primary key is rebuilt with every key it holds. A file that
// cannot be read for now (locked by another program) is waited for up to `busyTimeout` at open, then left
// as it is: the store lives in memory for this run, with one error, and no save succeeds. Once the file at
// the path is no longer the one this store opened (another copy of the game moved it aside), nothing more
// is written to it.
class SqlitePreferences final : public PreferencesBackend {
public:
    static constexpr std::chrono::milliseconds kBusyTimeout{3000};
    static constexpr std::chrono::milliseconds kWriteBusyTimeout{5};

    // Never null: when the file cannot be used, the store lives in memory (logged).
    static std::unique_ptr<SqlitePreferences> Open(const std::filesystem::path& file,
                                                   std::chrono::milliseconds busyTimeout = kBusyTimeout);
    ~SqlitePreferences() override;  // closes without saving, as a kill would

    std::string Describe() const override;
    std::optional<PreferenceValue> Find(std::string_view key) const override;
    void Set(std::string_view key, PreferenceValue value) override;
    void Delete(std::string_view key) override;
    void DeleteAll() override;
    bool Save() override;
    bool SaveWaiting(std::chrono::milliseconds patience) override;
    std::vector<std::string> PendingKeys() const override;
    // Whether the file could only be read: saves fail until it becomes writable.
    bool IsReadOnly() const;

    const std::filesystem::path& File() const { return file_; }

private:
    struct Database;
    SqlitePreferences(std::filesystem::path file, std::unique_ptr<Database> db);
    std::filesystem::path file_;
    std::unique_ptr<Database> db_;
};

// What the memory store treats as its disk: the values of the last save. Sharing one between stores lets a
// test "reopen" the store, or drop one unsaved (a kill) and see what survives.
struct MemoryPreferencesDisk {
    std::map<std::string, PreferenceValue, std::less<>> saved;
    int saveCount = 0;       // saves that reached the disk
    bool failSaves = false;  // a locked or full disk: every save fails and keeps its changes
};

// The test store: values in memory, saved into a MemoryPreferencesDisk.
class MemoryPreferences final : public PreferencesBackend {
public:
    explicit MemoryPreferences(std::shared_ptr<MemoryPreferencesDisk> disk = nullptr);

    std::string Describe() const override { return "memory"; }
    std::optional<PreferenceValue> Find(std::string_view key) const override;
    void Set(std::string_view key, PreferenceValue value) override;
    void Delete(std::string_view key) override;
    void DeleteAll() override;
    bool Save() override;
    std::vector<std::string> PendingKeys() const override;

    const std::shared_ptr<MemoryPreferencesDisk>& Disk() const { return disk_; }

private:
    std::shared_ptr<MemoryPreferencesDisk> disk_;
    std::map<std::string, PreferenceValue, std::less<>> values_;
};

// The facade game code calls. Without a backend set, a fresh MemoryPreferences serves.
class Preferences {
public:
    static void SetBackend(std::unique_ptr<PreferencesBackend> backend);
    static PreferencesBackend& Backend();
    // Hands the current backend over (tests reopen stores); the facade falls back to a fresh memory store.
    static std::unique_ptr<PreferencesBackend> ReleaseBackend();

    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetString(std::string_view key, std::string_view value);
    // How a key reads as an int: missing, a number (an int or a text that is one), or something else.
    enum class IntRead { Missing, Number, NotANumber };
    static IntRead ReadInt(std::string_view key, int& value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static bool Save();
    // Whether the last save failed and left changes to write; RetryFailedSave tries again (each frame,
    // at most once per `kRetryInterval` of real time).
    static bool LastSaveFailed();
    static void RetryFailedSave(float realtimeNow);
    static constexpr float kRetryInterval = 1.0f;
    // The save at quit: waits up to `patience` for a locked file, then logs each change that is lost.
    static bool SaveBeforeExit(std::chrono::milliseconds patience);
};

}  // namespace engine
