#include "engine/platform/Preferences.h"

#include <sqlite3.h>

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

void MoveAside(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::exists(from, ec)) return;
    fs::rename(from, to, ec);
    if (ec) {
        Log::Error("[Preferences] could not move '{}' aside: {}; removing it", from.string(), ec.message());
        fs::remove(from, ec);
    }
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

    ~Database() {
        // A close with the transaction open rolls it back: exactly what a kill would leave on disk.
        // close_v2 waits for the statements, finalised after this body as members.
        sqlite3_close_v2(db);
    }

    std::string LastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool Prepare(Statement& statement, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement.stmt, nullptr) == SQLITE_OK;
    }

    // Opens the file and reads it whole; false (with `error`) when it is not a usable preference store.
    bool Open(const std::string& path, std::string& error) {
        ConfigureSqliteOnce();
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            error = LastError();
            return false;
        }
        sqlite3_extended_result_codes(db, 1);
        if (!CheckIntegrity(error)) return false;
        if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL") ||
            !Exec("CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID")) {
            error = LastError();
            return false;
        }
        if (!ReadAll(error)) return false;
        if (!Prepare(upsert, "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value") ||
            !Prepare(remove, "DELETE FROM preferences WHERE key = ?1") ||
            !Prepare(removeAll, "DELETE FROM preferences")) {
            error = LastError();
            return false;
        }
        return true;
    }

    bool CheckIntegrity(std::string& error) {
        Statement check;
        if (!Prepare(check, "PRAGMA quick_check")) {
            error = LastError();
            return false;
        }
        int rc = sqlite3_step(check.stmt);
        if (rc != SQLITE_ROW) {
            error = LastError();
            return false;
        }
        std::string verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
        if (verdict != "ok") {
            error = "integrity check: " + verdict;
            return false;
        }
        return true;
    }

    bool ReadAll(std::string& error) {
        Statement select;
        if (!Prepare(select, "SELECT key, value FROM preferences")) {
            error = LastError();
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0)),
                            sqlite3_column_bytes(select.stmt, 0));
            if (sqlite3_column_type(select.stmt, 1) == SQLITE_INTEGER) {
                values[key] = static_cast<int>(sqlite3_column_int64(select.stmt, 1));
            } else {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 1));
                values[key] = std::string(text ? text : "", sqlite3_column_bytes(select.stmt, 1));
            }
        }
        if (rc != SQLITE_DONE) {
            error = LastError();
            return false;
        }
        return true;
    }

    void EnsureTransaction() {
        if (inTransaction) return;
        if (Exec("BEGIN")) inTransaction = true;
        else ReportWriteFailure("begin");
    }

    void ReportWriteFailure(const char* what) {
        if (writeFailed) return;
        writeFailed = true;
        Log::Error("[Preferences] {} failed in '{}': {}; changes stay in memory only", what, where, LastError());
    }

    void Run(Statement& statement, const char* what) {
        if (sqlite3_step(statement.stmt) != SQLITE_DONE) ReportWriteFailure(what);
        sqlite3_reset(statement.stmt);
    }

    void Write(std::string_view key, const PreferenceValue& value) {
        EnsureTransaction();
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
        EnsureTransaction();
        sqlite3_bind_text(remove.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        Run(remove, "delete");
    }

    bool Commit() {
        if (!inTransaction) return true;
        if (!Exec("COMMIT")) {
            Log::Error("[Preferences] save failed in '{}': {}", where, LastError());
            return false;
        }
        inTransaction = false;
        return true;
    }
};

std::unique_ptr<SqlitePreferences> SqlitePreferences::Open(const fs::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);

    auto db = std::make_unique<Database>();
    db->where = file.string();
    std::string error;
    if (db->Open(file.string(), error)) {
        return std::unique_ptr<SqlitePreferences>(new SqlitePreferences(file, std::move(db)));
    }
    db.reset();

    if (fs::exists(file, ec)) {
        fs::path aside = FreeAsidePath(file);
        Log::Error("[Preferences] '{}' is not a readable preference store ({}); moved it to '{}' and starting "
                   "with defaults",
                   file.string(), error, aside.string());
        MoveAside(file, aside);
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            fs::path side = file, sideAside = aside;
            side += suffix;
            sideAside += suffix;
            MoveAside(side, sideAside);
        }
        db = std::make_unique<Database>();
        db->where = file.string();
        if (db->Open(file.string(), error)) {
            return std::unique_ptr<SqlitePreferences>(new SqlitePreferences(file, std::move(db)));
        }
    }

    Log::Error("[Preferences] cannot open '{}' ({}); preferences are kept in memory for this run", file.string(),
               error);
    db = std::make_unique<Database>();
    db->where = ":memory:";
    if (!db->Open(":memory:", error)) Log::Error("[Preferences] in-memory store failed too: {}", error);
    return std::unique_ptr<SqlitePreferences>(new SqlitePreferences(file, std::move(db)));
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
    db_->EnsureTransaction();
    db_->Run(db_->removeAll, "delete all");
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
    Log::Warning("[Preferences] '{}' holds a {} value, not {}; using the default", key, TypeName(*value),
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
