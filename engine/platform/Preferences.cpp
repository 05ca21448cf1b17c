#include "engine/platform/Preferences.h"

#include <sqlite3.h>

#include <limits>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using ValueMap = std::unordered_map<std::string, PreferenceValue, KeyHash, std::equal_to<>>;

void ConfigureSqliteOnce() {
    static std::once_flag once;
    // Memory statistics take a global lock on every allocation; the store never reads them.
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

const char* TypeName(const PreferenceValue& value) {
    return std::holds_alternative<int>(value) ? "int" : "string";
}

// A prepared statement, finalised with its owner.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

fs::path FreeAsidePath(const fs::path& file) {
    for (int n = 1;; ++n) {
        fs::path candidate = file;
        candidate += ".corrupt-" + std::to_string(n);
        std::error_code ec;
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

// Moves the file and its side files to `aside`. False (with `error`) when one could not be moved; nothing is
// ever removed, so a file that cannot be moved stays where it is.
bool MoveAside(const fs::path& file, const fs::path& aside, std::string& error) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::path from = file, to = aside;
        from += suffix;
        to += suffix;
        std::error_code ec;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, to, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
    }
    return true;
}

// Only these say the file itself is bad; every other failure (busy, locked, I/O, full, permissions) may pass.
bool IsCorruption(int extendedCode) {
    int primary = extendedCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

int ClampToInt(std::string_view key, sqlite3_int64 stored) {
    if (stored >= std::numeric_limits<int>::min() && stored <= std::numeric_limits<int>::max())
        return static_cast<int>(stored);
    int clamped = stored < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    Log::Warning("[Preferences] '{}' holds {}, beyond the int range; reading it as {}", SafeForLog(key), stored,
                 clamped);
    return clamped;
}

}  // namespace

// The open connection, its prepared statements and a copy of every value (reads never touch the disk).
struct SqlitePreferences::Database {
    sqlite3* db = nullptr;
    Statement upsert;
    Statement remove;
    Statement removeAll;
    ValueMap values;
    bool inTransaction = false;
    bool writeFailed = false;  // the first failed write is logged; later ones would only repeat it
    std::string where;
    // Set by a failed Open: why, and whether SQLite found the file itself bad.
    std::string openError;
    bool corrupt = false;
    // Whether the path has stopped naming the file this store opened.
    bool detached = false;

    explicit Database(std::string path) : where(std::move(path)) {}

    ~Database() {
        // A close with the transaction open rolls it back: exactly what a kill would leave on disk.
        // close_v2 waits for the statements, finalised after this body as members.
        sqlite3_close_v2(db);
    }

    // The store of last resort: in memory for this run.
    static std::unique_ptr<Database> OpenInMemory() {
        auto db = std::make_unique<Database>(":memory:");
        if (!db->Open(std::chrono::milliseconds(0)))
            Log::Error("[Preferences] in-memory store failed too: {}", db->openError);
        return db;
    }

    std::string LastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool Prepare(Statement& statement, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement.stmt, nullptr) == SQLITE_OK;
    }

    // Records why the last call failed; always false.
    bool Fail() {
        openError = LastError();
        corrupt = db && IsCorruption(sqlite3_extended_errcode(db));
        return false;
    }

    // Opens the file and reads it whole; false (with `openError`, `corrupt`) when it is not usable.
    bool Open(std::chrono::milliseconds busyTimeout) {
        ConfigureSqliteOnce();
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(where.c_str(), &db, flags, nullptr) != SQLITE_OK) return Fail();
        sqlite3_extended_result_codes(db, 1);
        // Another program holding the file (a second copy of the game, a backup) usually lets go soon.
        sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
        // Nothing is changed in the file until it has shown itself a preference store.
        if (!CheckIntegrity()) return false;
        if (!Exec("CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID"))
            return Fail();
        if (!ReadAll()) return false;
        if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL")) return Fail();
        if (!Prepare(upsert, "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value") ||
            !Prepare(remove, "DELETE FROM preferences WHERE key = ?1") ||
            !Prepare(removeAll, "DELETE FROM preferences")) {
            return Fail();
        }
        return true;
    }

    bool CheckIntegrity() {
        Statement check;
        if (!Prepare(check, "PRAGMA quick_check")) return Fail();
        if (sqlite3_step(check.stmt) != SQLITE_ROW) return Fail();
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
        std::string verdict = text ? text : "";
        if (verdict != "ok") {
            openError = "integrity check: " + verdict;
            corrupt = true;
            return false;
        }
        return true;
    }

    bool ReadAll() {
        Statement select;
        if (!Prepare(select, "SELECT key, value FROM preferences")) return Fail();
        int rc;
        while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0)),
                            sqlite3_column_bytes(select.stmt, 0));
            if (sqlite3_column_type(select.stmt, 1) == SQLITE_INTEGER) {
                values[key] = ClampToInt(key, sqlite3_column_int64(select.stmt, 1));
            } else {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 1));
                values[key] = std::string(text ? text : "", sqlite3_column_bytes(select.stmt, 1));
            }
        }
        if (rc != SQLITE_DONE) return Fail();
        return true;
    }

    // False once the path names another file than the one opened (or none): writing on would go into a
    // file that another copy of the game has moved aside, and be lost to the next start.
    bool StillAtPath() {
        if (detached) return false;
        // SQLite compares the file it holds open with what the path names now (an in-memory store never moves).
        int moved = 0;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved) return true;
        detached = true;
        Log::Error("[Preferences] '{}' is no longer the file this store opened (moved or replaced, perhaps by "
                   "another copy of the game); changes stay in memory only for this run",
                   SafeForLog(where));
        return false;
    }

    bool EnsureTransaction() {
        if (inTransaction) return true;
        if (!StillAtPath()) return false;
        if (Exec("BEGIN")) inTransaction = true;
        else ReportWriteFailure("begin");
        return inTransaction;
    }

    void ReportWriteFailure(const char* what) {
        if (writeFailed) return;
        writeFailed = true;
        Log::Error("[Preferences] {} failed in '{}': {}; changes stay in memory only", what, SafeForLog(where),
                   LastError());
    }

    void Run(Statement& statement, const char* what) {
        if (sqlite3_step(statement.stmt) != SQLITE_DONE) ReportWriteFailure(what);
        sqlite3_reset(statement.stmt);
    }

    void Write(std::string_view key, const PreferenceValue& value) {
        if (!EnsureTransaction()) return;
        sqlite3_bind_text(upsert.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsert.stmt, 2, *i);
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text(upsert.stmt, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        Run(upsert, "write");
    }

    void Erase(std::string_view key) {
        if (!EnsureTransaction()) return;
        sqlite3_bind_text(remove.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        Run(remove, "delete");
    }

    void EraseAll() {
        if (EnsureTransaction()) Run(removeAll, "delete all");
    }

    bool Commit() {
        if (!inTransaction) return !detached;
        if (!StillAtPath()) {
            Exec("ROLLBACK");
            inTransaction = false;
            return false;
        }
        if (!Exec("COMMIT")) {
            Log::Error("[Preferences] save failed in '{}': {}", SafeForLog(where), LastError());
            return false;
        }
        inTransaction = false;
        return true;
    }
};

std::unique_ptr<SqlitePreferences> SqlitePreferences::Open(const fs::path& file,
                                                           std::chrono::milliseconds busyTimeout) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    const std::string shown = SafeForLog(file.string());
    auto store = [&](std::unique_ptr<Database> db) {
        return std::unique_ptr<SqlitePreferences>(new SqlitePreferences(file, std::move(db)));
    };

    auto db = std::make_unique<Database>(file.string());
    if (db->Open(busyTimeout)) return store(std::move(db));
    if (db->corrupt) {
        std::string error = db->openError;
        db.reset();  // closed before its file is moved
        fs::path aside = FreeAsidePath(file);
        std::string moveError;
        if (!MoveAside(file, aside, moveError)) {
            Log::Error("[Preferences] '{}' is not a readable preference store ({}) and could not be moved aside "
                       "({}); it is left as it is and preferences are kept in memory for this run",
                       shown, SafeForLog(error), moveError);
            return store(Database::OpenInMemory());
        }
        Log::Error("[Preferences] '{}' is not a readable preference store ({}); moved it to '{}' and starting "
                   "with defaults",
                   shown, SafeForLog(error), SafeForLog(aside.string()));
        db = std::make_unique<Database>(file.string());
        if (db->Open(busyTimeout)) return store(std::move(db));
    }
    Log::Error("[Preferences] cannot open '{}' ({}); it is left as it is and preferences are kept in memory for "
               "this run",
               shown, SafeForLog(db->openError));
    return store(Database::OpenInMemory());
}

SqlitePreferences::SqlitePreferences(fs::path file, std::unique_ptr<Database> db)
    : file_(std::move(file)), db_(std::move(db)) {}

SqlitePreferences::~SqlitePreferences() = default;

std::string SqlitePreferences::Describe() const { return db_->where; }

std::optional<PreferenceValue> SqlitePreferences::Find(std::string_view key) const {
    auto it = db_->values.find(key);
    if (it == db_->values.end()) return std::nullopt;
    return it->second;
}

void SqlitePreferences::Set(std::string_view key, PreferenceValue value) {
    db_->Write(key, value);
    auto it = db_->values.find(key);
    if (it == db_->values.end()) db_->values.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
}

void SqlitePreferences::Delete(std::string_view key) {
    auto it = db_->values.find(key);
    if (it == db_->values.end()) return;
    db_->values.erase(it);
    db_->Erase(key);
}

void SqlitePreferences::DeleteAll() {
    db_->values.clear();
    db_->EraseAll();
}

bool SqlitePreferences::Save() { return db_->Commit(); }

// ---- memory store ----

MemoryPreferences::MemoryPreferences(std::shared_ptr<MemoryPreferencesDisk> disk)
    : disk_(disk ? std::move(disk) : std::make_shared<MemoryPreferencesDisk>()), values_(disk_->saved) {}

std::optional<PreferenceValue> MemoryPreferences::Find(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryPreferences::Set(std::string_view key, PreferenceValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) values_.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
}

void MemoryPreferences::Delete(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

void MemoryPreferences::DeleteAll() { values_.clear(); }

bool MemoryPreferences::Save() {
    disk_->saved = values_;
    ++disk_->saveCount;
    return true;
}

// ---- facade ----

namespace {
std::unique_ptr<PreferencesBackend>& Current() {
    static std::unique_ptr<PreferencesBackend> backend;
    return backend;
}

template <class T>
T ReadTyped(std::string_view key, T fallback) {
    auto value = Preferences::Backend().Find(key);
    if (!value) return fallback;
    if (const T* typed = std::get_if<T>(&*value)) return *typed;
    Log::Warning("[Preferences] '{}' holds a {} value, not {}; using the default", SafeForLog(key), TypeName(*value),
                 std::is_same_v<T, int> ? "int" : "string");
    return fallback;
}
}  // namespace

void Preferences::SetBackend(std::unique_ptr<PreferencesBackend> backend) { Current() = std::move(backend); }

PreferencesBackend& Preferences::Backend() {
    auto& backend = Current();
    if (!backend) backend = std::make_unique<MemoryPreferences>();
    return *backend;
}

std::unique_ptr<PreferencesBackend> Preferences::ReleaseBackend() { return std::move(Current()); }

int Preferences::GetInt(std::string_view key, int defaultValue) { return ReadTyped<int>(key, defaultValue); }

void Preferences::SetInt(std::string_view key, int value) { Backend().Set(key, value); }

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
    return ReadTyped<std::string>(key, std::string(defaultValue));
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    Backend().Set(key, std::string(value));
}

bool Preferences::HasKey(std::string_view key) { return Backend().Find(key).has_value(); }

void Preferences::DeleteKey(std::string_view key) { Backend().Delete(key); }

void Preferences::DeleteAll() { Backend().DeleteAll(); }

bool Preferences::Save() { return Backend().Save(); }

}  // namespace engine
