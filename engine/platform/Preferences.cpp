#include "engine/platform/Preferences.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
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

// Percent-escapes what a URI filename would take for its own syntax.
std::string FileUri(const std::string& path, const char* parameters) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '?' || c == '#' || c == '%') uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else uri += c;
    }
    return uri + "?" + parameters;
}

bool IsBusy(int extendedCode) {
    int primary = extendedCode & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The open connection, its prepared statements, a copy of every value (reads never touch the disk) and the
// changes not yet in the file.
struct SqlitePreferences::Database {
    enum class Access { ReadWrite, ReadOnly, MemoryOnly };

    sqlite3* db = nullptr;
    Statement upsert;
    Statement remove;
    Statement removeAll;
    ValueMap values;
    // Every change since the last save that succeeded: the new value, or none for a deletion. A failed save
    // keeps them all, and the next save writes them in one transaction.
    std::map<std::string, std::optional<PreferenceValue>, std::less<>> pending;
    bool pendingDeleteAll = false;
    Access access = Access::ReadWrite;
    bool failing = false;  // the first failed save is logged; later ones would only repeat it
    std::string where;
    // Set by a failed Open: why, and whether SQLite found the file itself bad or only held by another.
    std::string openError;
    bool corrupt = false;
    bool busy = false;
    // Whether the path has stopped naming the file this store opened.
    bool detached = false;

    explicit Database(std::string path) : where(std::move(path)) {}

    ~Database() {
        // close_v2 waits for the statements, finalised after this body as members.
        sqlite3_close_v2(db);
    }

    // The store of last resort: in memory for this run, never written.
    static std::unique_ptr<Database> OpenInMemory() {
        auto db = std::make_unique<Database>(":memory:");
        db->access = Access::MemoryOnly;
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
        const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
        corrupt = db && IsCorruption(code);
        busy = db && IsBusy(code);
        return false;
    }

    // Opens the file for writing and reads it whole; false (with `openError`, `corrupt`, `busy`) when it is
    // not usable.
    bool Open(std::chrono::milliseconds busyTimeout) {
        ConfigureSqliteOnce();
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(where.c_str(), &db, flags, nullptr) != SQLITE_OK) return Fail();
        sqlite3_extended_result_codes(db, 1);
        // A file the system lets us only read is opened read-only without a word: say so, it is no store to
        // write to.
        if (sqlite3_db_readonly(db, "main") == 1) {
            openError = "the file is read-only";
            return false;
        }
        // Another program holding the file (a second copy of the game, a backup) usually lets go soon.
        sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
        // Nothing is changed in the file until it has shown itself a preference store.
        if (!CheckIntegrity()) return false;
        if (!EnsureSchema()) return false;
        if (!ReadAll()) return false;
        if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=NORMAL")) return Fail();
        if (!Prepare(upsert, "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value") ||
            !Prepare(remove, "DELETE FROM preferences WHERE key = ?1") ||
            !Prepare(removeAll, "DELETE FROM preferences")) {
            return Fail();
        }
        // From now on a held file fails a save at once; the save is tried again later.
        sqlite3_busy_timeout(db, static_cast<int>(kWriteBusyTimeout.count()));
        return true;
    }

    // Opens the file only to read it (a read-only folder or file); false when even that fails.
    bool OpenReadOnly() {
        ConfigureSqliteOnce();
        // With an empty log the file holds everything: "immutable" reads it without making the log's index
        // file, which a read-only run would leave read-only beside it and so keep every later run from
        // writing. A log with content is read through that index when one can be made.
        std::error_code ec;
        const bool logHasContent = fs::file_size(where + "-wal", ec) > 0 && !ec;
        const std::array<const char*, 2> order = logHasContent ? std::array{"mode=ro", "immutable=1"}
                                                               : std::array{"immutable=1", "mode=ro"};
        for (const char* parameters : order) {
            sqlite3_close_v2(db);
            db = nullptr;
            const std::string uri = FileUri(where, parameters);
            const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
            if (sqlite3_open_v2(uri.c_str(), &db, flags, nullptr) != SQLITE_OK) {
                Fail();
                continue;
            }
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, static_cast<int>(kWriteBusyTimeout.count()));
            values.clear();
            if (CheckIntegrity() && ReadAll()) return true;
            // A file held by another program is not read around its lock.
            if (busy) return false;
        }
        return false;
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

    // Creates the table, or brings one that lost its primary key (written by an old or foreign tool) back to
    // it with every key it holds; a table of other columns is not a preference store.
    bool EnsureSchema() {
        Statement columns;
        if (!Prepare(columns, "SELECT name, pk FROM pragma_table_info('preferences')")) return Fail();
        bool any = false, hasKey = false, hasValue = false, keyIsTheKey = false, otherKey = false;
        int rc;
        while ((rc = sqlite3_step(columns.stmt)) == SQLITE_ROW) {
            any = true;
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.stmt, 0));
            const bool primary = sqlite3_column_int(columns.stmt, 1) > 0;
            const std::string column = name ? name : "";
            if (column == "key") {
                hasKey = true;
                keyIsTheKey = primary;
            } else {
                if (column == "value") hasValue = true;
                otherKey = otherKey || primary;
            }
        }
        if (rc != SQLITE_DONE) return Fail();
        if (!any) {
            if (!Exec("CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID"))
                return Fail();
            return true;
        }
        if (!hasKey || !hasValue) {
            openError = "its table 'preferences' has no key and value columns";
            return false;
        }
        if (keyIsTheKey && !otherKey) return true;
        return RebuildWithPrimaryKey();
    }

    bool RebuildWithPrimaryKey() {
        const int rowsBefore = CountRows("SELECT count(*) FROM preferences");
        const bool rebuilt =
            Exec("BEGIN IMMEDIATE") &&
            Exec("CREATE TABLE preferences_rebuilt (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID") &&
            // In table order, so that of a key written twice the later row is kept, as reading it shows.
            Exec("INSERT OR REPLACE INTO preferences_rebuilt (key, value) "
                 "SELECT key, value FROM preferences WHERE key IS NOT NULL") &&
            Exec("DROP TABLE preferences") && Exec("ALTER TABLE preferences_rebuilt RENAME TO preferences") &&
            Exec("COMMIT");
        if (!rebuilt) {
            Fail();
            if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
            return false;
        }
        const int rowsAfter = CountRows("SELECT count(*) FROM preferences");
        Log::Warning("[Preferences] '{}' held its values in a table without its primary key; rebuilt it with all "
                     "{} keys ({} of {} rows were repeats or had no key)",
                     SafeForLog(where), rowsAfter, rowsBefore - rowsAfter, rowsBefore);
        return true;
    }

    int CountRows(const char* sql) {
        Statement count;
        if (!Prepare(count, sql) || sqlite3_step(count.stmt) != SQLITE_ROW) return 0;
        return sqlite3_column_int(count.stmt, 0);
    }

    bool ReadAll() {
        Statement select;
        if (!Prepare(select, "SELECT key, value FROM preferences WHERE key IS NOT NULL")) return Fail();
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
        int moved = 0;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved) return true;
        detached = true;
        Log::Error("[Preferences] '{}' is no longer the file this store opened (moved or replaced, perhaps by "
                   "another copy of the game); changes stay in memory only for this run",
                   SafeForLog(where));
        return false;
    }

    bool HasPending() const { return pendingDeleteAll || !pending.empty(); }

    void Remember(std::string_view key, std::optional<PreferenceValue> change) {
        auto it = pending.find(key);
        if (it == pending.end()) pending.emplace(std::string(key), std::move(change));
        else it->second = std::move(change);
    }

    // A store opened read-only tries to open its file for writing again; it keeps its own values.
    bool BecomeWritable() {
        // The read-only connection goes first: a second one in this process would share its read-only view
        // of the log's index and could never write. Every value is in memory already.
        sqlite3_close_v2(db);
        db = nullptr;
        Database fresh(where);
        if (!fresh.Open(kWriteBusyTimeout)) return false;
        std::swap(db, fresh.db);
        std::swap(upsert.stmt, fresh.upsert.stmt);
        std::swap(remove.stmt, fresh.remove.stmt);
        std::swap(removeAll.stmt, fresh.removeAll.stmt);
        access = Access::ReadWrite;
        Log::Info("[Preferences] '{}' can be written again", SafeForLog(where));
        return true;
    }

    bool Step(Statement& statement) {
        const bool done = sqlite3_step(statement.stmt) == SQLITE_DONE;
        sqlite3_reset(statement.stmt);
        sqlite3_clear_bindings(statement.stmt);
        return done;
    }

    bool WriteRow(std::string_view key, const PreferenceValue& value) {
        sqlite3_bind_text(upsert.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(upsert.stmt, 2, *i);
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text(upsert.stmt, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        return Step(upsert);
    }

    bool EraseRow(std::string_view key) {
        sqlite3_bind_text(remove.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        return Step(remove);
    }

    // A failed step of a save: the transaction is ended as SQLite sees it (a failed COMMIT may already have
    // rolled back, a busy one has not), so the next save starts from a clean state. Always false.
    bool SaveFailed(const char* what, const std::string& error) {
        if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
        ReportFailure(what, error);
        return false;
    }

    void ReportFailure(const char* what, const std::string& error) {
        if (failing) return;
        failing = true;
        Log::Error("[Preferences] {} failed in '{}': {}; the {} unsaved change(s) are kept and written by the next "
                   "save that succeeds",
                   what, SafeForLog(where), SafeForLog(error), pending.size() + (pendingDeleteAll ? 1 : 0));
    }

    bool Commit() {
        if (access == Access::MemoryOnly) return false;
        if (!HasPending()) return !detached;
        if (access == Access::ReadOnly && !BecomeWritable()) {
            ReportFailure("save", "the file cannot be written");
            return false;
        }
        if (!StillAtPath()) return false;
        // IMMEDIATE takes the write lock first: a held file fails here, before anything is written.
        if (!Exec("BEGIN IMMEDIATE")) return SaveFailed("save", LastError());
        if (pendingDeleteAll && !Step(removeAll)) return SaveFailed("delete all", LastError());
        for (const auto& [key, change] : pending) {
            if (!(change ? WriteRow(key, *change) : EraseRow(key))) return SaveFailed("write", LastError());
        }
        if (!Exec("COMMIT")) return SaveFailed("save", LastError());
        pending.clear();
        pendingDeleteAll = false;
        if (failing) {
            failing = false;
            Log::Info("[Preferences] saved to '{}' again, with every change kept since the failure",
                      SafeForLog(where));
        }
        // The log is folded back into the file and cut to nothing at once: on a small disk it would
        // otherwise grow by every save until it filled the disk.
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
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
    if (!db->busy && !db->corrupt) {
        // Not writable (a read-only folder or file, a full disk): the progress in it is still the player's.
        auto readOnly = std::make_unique<Database>(file.string());
        if (readOnly->OpenReadOnly()) {
            readOnly->access = Database::Access::ReadOnly;
            Log::Error("[Preferences] '{}' cannot be written ({}); its values are read and every change is kept "
                       "in memory until it can be written",
                       shown, SafeForLog(db->openError));
            return store(std::move(readOnly));
        }
        if (!fs::exists(file, ec) && !readOnly->busy) {
            // Nothing to read, nothing to lose: the changes wait for the file to be creatable.
            auto empty = std::make_unique<Database>(file.string());
            empty->access = Database::Access::ReadOnly;
            Log::Error("[Preferences] cannot create '{}' ({}); every change is kept in memory until it can be "
                       "written",
                       shown, SafeForLog(db->openError));
            return store(std::move(empty));
        }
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
    db_->Remember(key, value);
    auto it = db_->values.find(key);
    if (it == db_->values.end()) db_->values.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
}

void SqlitePreferences::Delete(std::string_view key) {
    auto it = db_->values.find(key);
    if (it == db_->values.end()) return;
    db_->values.erase(it);
    db_->Remember(key, std::nullopt);
}

void SqlitePreferences::DeleteAll() {
    db_->values.clear();
    db_->pending.clear();
    db_->pendingDeleteAll = true;
}

bool SqlitePreferences::Save() { return db_->Commit(); }

bool SqlitePreferences::SaveWaiting(std::chrono::milliseconds patience) {
    if (!db_->db) return Save();
    sqlite3_busy_timeout(db_->db, static_cast<int>(patience.count()));
    const bool saved = Save();
    if (db_->db) sqlite3_busy_timeout(db_->db, static_cast<int>(kWriteBusyTimeout.count()));
    return saved;
}

std::vector<std::string> SqlitePreferences::PendingKeys() const {
    std::vector<std::string> keys;
    if (db_->pendingDeleteAll) keys.emplace_back("(every key deleted)");
    for (const auto& [key, change] : db_->pending) keys.push_back(key);
    return keys;
}

bool SqlitePreferences::IsReadOnly() const { return db_->access == Database::Access::ReadOnly; }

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
    if (disk_->failSaves) return false;
    disk_->saved = values_;
    ++disk_->saveCount;
    return true;
}

std::vector<std::string> MemoryPreferences::PendingKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : values_) {
        auto saved = disk_->saved.find(key);
        if (saved == disk_->saved.end() || saved->second != value) keys.push_back(key);
    }
    for (const auto& [key, value] : disk_->saved) {
        if (!values_.count(key)) keys.push_back(key);
    }
    return keys;
}

// ---- facade ----

namespace {
struct FacadeState {
    std::unique_ptr<PreferencesBackend> backend;
    // Keys whose value was reported unreadable: each is reported once per store.
    std::set<std::string, std::less<>> reported;
    bool lastSaveFailed = false;
    float lastAttempt = 0.0f;
};

FacadeState& State() {
    static FacadeState state;
    return state;
}

void ReportWrongTypeOnce(std::string_view key, const PreferenceValue& value, const char* wanted) {
    auto& reported = State().reported;
    if (reported.count(key)) return;
    reported.emplace(key);
    Log::Warning("[Preferences] '{}' holds a {} value, not {}; using the default and leaving it as it is",
                 SafeForLog(key), TypeName(value), wanted);
}

// A text that is a decimal number, with white space around it: "2", " -7 ", "2.5" (toward zero), "1e3".
std::optional<int> NumberInText(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    const char* end = text.data() + text.size();
    int whole = 0;
    auto [intEnd, intError] = std::from_chars(text.data(), end, whole);
    if (intError == std::errc() && intEnd == end) return whole;
    double number = 0.0;
    auto [end2, error2] = std::from_chars(text.data(), end, number);
    if (error2 != std::errc() || end2 != end || !std::isfinite(number)) return std::nullopt;
    return static_cast<int>(std::clamp(std::trunc(number), static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}
}  // namespace

void Preferences::SetBackend(std::unique_ptr<PreferencesBackend> backend) {
    State().backend = std::move(backend);
    State().reported.clear();
    State().lastSaveFailed = false;
}

PreferencesBackend& Preferences::Backend() {
    auto& backend = State().backend;
    if (!backend) backend = std::make_unique<MemoryPreferences>();
    return *backend;
}

std::unique_ptr<PreferencesBackend> Preferences::ReleaseBackend() {
    State().reported.clear();
    State().lastSaveFailed = false;
    return std::move(State().backend);
}

Preferences::IntRead Preferences::ReadInt(std::string_view key, int& value) {
    auto stored = Backend().Find(key);
    if (!stored) return IntRead::Missing;
    if (const int* i = std::get_if<int>(&*stored)) {
        value = *i;
        return IntRead::Number;
    }
    if (auto number = NumberInText(std::get<std::string>(*stored))) {
        value = *number;
        return IntRead::Number;
    }
    ReportWrongTypeOnce(key, *stored, "int");
    return IntRead::NotANumber;
}

int Preferences::GetInt(std::string_view key, int defaultValue) {
    int value = 0;
    return ReadInt(key, value) == IntRead::Number ? value : defaultValue;
}

void Preferences::SetInt(std::string_view key, int value) { Backend().Set(key, value); }

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
    auto value = Backend().Find(key);
    if (!value) return std::string(defaultValue);
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
    ReportWrongTypeOnce(key, *value, "string");
    return std::string(defaultValue);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    Backend().Set(key, std::string(value));
}

bool Preferences::HasKey(std::string_view key) { return Backend().Find(key).has_value(); }

void Preferences::DeleteKey(std::string_view key) { Backend().Delete(key); }

void Preferences::DeleteAll() { Backend().DeleteAll(); }

bool Preferences::Save() {
    const bool saved = Backend().Save();
    State().lastSaveFailed = !saved;
    return saved;
}

bool Preferences::LastSaveFailed() { return State().lastSaveFailed; }

void Preferences::RetryFailedSave(float realtimeNow) {
    auto& state = State();
    if (!state.lastSaveFailed || realtimeNow - state.lastAttempt < kRetryInterval) return;
    state.lastAttempt = realtimeNow;
    Save();
}

bool Preferences::SaveBeforeExit(std::chrono::milliseconds patience) {
    PreferencesBackend& backend = Backend();
    const bool saved = backend.SaveWaiting(patience);
    State().lastSaveFailed = !saved;
    if (saved) return true;
    std::vector<std::string> keys = backend.PendingKeys();
    std::string list;
    for (const std::string& key : keys) list += (list.empty() ? "" : ", ") + SafeForLog(key);
    if (keys.empty()) return false;
    Log::Error("[Preferences] quitting with {} change(s) not written to '{}' (waited {} ms); they are lost: {}",
               keys.size(), SafeForLog(backend.Describe()), patience.count(), list);
    return false;
}

}  // namespace engine
