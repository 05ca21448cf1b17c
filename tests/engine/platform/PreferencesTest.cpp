#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "support/TempFolder.h"
#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"

using namespace engine;
using testing_support::TempFolder;

namespace {

// One kind of store, opened again and again on the same storage (file or memory disk).
struct StoreKind {
    // Used as the suffix of the generated test names, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    // The disk is passed by reference so that the memory kind can create it at the first open and
    // find it again later. The SQLite kind keeps its state in the folder and ignores it.
    std::function<std::unique_ptr<PreferencesBackend>(const std::filesystem::path& folder,
                                                      std::shared_ptr<MemoryPreferencesDisk>& disk)>
        open;
};

const StoreKind kStores[] = {
    {"Sqlite",
     [](const std::filesystem::path& folder, std::shared_ptr<MemoryPreferencesDisk>&) {
         return std::unique_ptr<PreferencesBackend>(SqlitePreferences::Open(folder / "prefs.db"));
     }},
    {"Memory",
     [](const std::filesystem::path&, std::shared_ptr<MemoryPreferencesDisk>& disk) {
         // Only the first open makes a disk; a new one each time would lose the saved values on
         // Reopen.
         if (!disk) disk = std::make_shared<MemoryPreferencesDisk>();
         return std::unique_ptr<PreferencesBackend>(std::make_unique<MemoryPreferences>(disk));
     }},
};

class PreferencesSuite : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { Reopen(); }
    void TearDown() override { Preferences::SetBackend(nullptr); }

    // Drops the open store without saving (as a kill would) and opens the storage again.
    void Reopen() {
        // The old store goes first. The argument of the next call is evaluated before the backend
        // is replaced, so without this line two stores would be open on the same storage.
        Preferences::SetBackend(nullptr);
        Preferences::SetBackend(GetParam().open(folder_.Path(), disk_));
    }

    TempFolder folder_;
    // Null until the memory store is first opened. The fixture holds it so that its contents
    // outlive each store.
    std::shared_ptr<MemoryPreferencesDisk> disk_;
    LogCapture log_;
};

TEST_P(PreferencesSuite, MissingKeysAnswerTheDefault) {
    EXPECT_FALSE(Preferences::HasKey("Coins"));
    EXPECT_EQ(Preferences::GetInt("Coins", 500), 500);
    EXPECT_EQ(Preferences::GetInt("Coins"), 0);
    EXPECT_EQ(Preferences::GetString("Skins", "0"), "0");
    EXPECT_EQ(Preferences::GetString("Skins"), "");
}

TEST_P(PreferencesSuite, ValuesReadBackAtOnceAndKeepTheirType) {
    Preferences::SetInt("Level", 7);
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int
    // literal.
    Preferences::SetInt("Negative", -2147483647 - 1);
    Preferences::SetString("Skins", "0,3,7");
    Preferences::SetString("Digits", "42");  // text that looks like a number stays text
    Preferences::SetString("Quote", "it's; DROP TABLE preferences; --");
    Preferences::SetString("", "empty key");
    EXPECT_EQ(Preferences::GetInt("Level", 0), 7);
    EXPECT_EQ(Preferences::GetInt("Negative", 0), -2147483647 - 1);
    EXPECT_EQ(Preferences::GetString("Skins"), "0,3,7");
    EXPECT_EQ(Preferences::GetString("Digits"), "42");
    EXPECT_EQ(Preferences::GetString("Quote"), "it's; DROP TABLE preferences; --");
    EXPECT_EQ(Preferences::GetString(""), "empty key");

    Preferences::SetInt("Level", 8);  // overwrite, and change of type
    // The key held text until now; the last write decides the type as well as the value.
    Preferences::SetInt("Skins", 1);
    EXPECT_EQ(Preferences::GetInt("Level"), 8);
    EXPECT_EQ(Preferences::GetInt("Skins"), 1);
}

TEST_P(PreferencesSuite, WrongTypeWarnsAndAnswersTheDefault) {
    Preferences::SetString("Sound", "on");
    Preferences::SetInt("Name", 3);
    EXPECT_EQ(Preferences::GetInt("Sound", 1), 1);
    EXPECT_EQ(Preferences::GetString("Name", "player"), "player");
    // One warning for each mismatched read: text read as an int, and a number read as text.
    EXPECT_EQ(log_.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log_.Contains("'Sound'"));
    // HasKey asks about presence only, so the type does not matter.
    EXPECT_TRUE(Preferences::HasKey("Sound"));
}

TEST_P(PreferencesSuite, DeleteRemovesOnlyThatKey) {
    Preferences::SetInt("A", 1);
    Preferences::SetInt("B", 2);
    Preferences::Save();
    // "A" is already saved, so this delete is itself a pending change that the next Save must
    // carry, or the key would return after Reopen.
    Preferences::DeleteKey("A");
    Preferences::DeleteKey("NeverSet");
    EXPECT_FALSE(Preferences::HasKey("A"));
    EXPECT_EQ(Preferences::GetInt("A", -1), -1);
    EXPECT_EQ(Preferences::GetInt("B"), 2);
    Preferences::Save();
    Reopen();
    EXPECT_FALSE(Preferences::HasKey("A"));
    EXPECT_EQ(Preferences::GetInt("B"), 2);

    Preferences::DeleteAll();
    Preferences::Save();
    Reopen();
    EXPECT_FALSE(Preferences::HasKey("B"));
}

TEST_P(PreferencesSuite, SavedValuesSurviveAReopen) {
    Preferences::SetInt("Level", 12);
    Preferences::SetString("Skins", "0,2");
    EXPECT_TRUE(Preferences::Save());
    Reopen();
    EXPECT_EQ(Preferences::GetInt("Level"), 12);
    EXPECT_EQ(Preferences::GetString("Skins"), "0,2");
}

TEST_P(PreferencesSuite, AStoreDroppedBetweenSetAndSaveLosesOnlyTheUnsavedChanges) {
    Preferences::SetInt("Level", 3);
    Preferences::SetInt("Coins", 100);
    Preferences::Save();
    // An overwrite, a delete and a new key are all left unsaved. Reopening must undo the three:
    // Level goes back from 4 to 3, Coins returns with 100, and New is gone.
    Preferences::SetInt("Level", 4);
    Preferences::DeleteKey("Coins");
    Preferences::SetInt("New", 1);
    Reopen();
    EXPECT_EQ(Preferences::GetInt("Level"), 3);
    EXPECT_EQ(Preferences::GetInt("Coins"), 100);
    EXPECT_FALSE(Preferences::HasKey("New"));
}

TEST_P(PreferencesSuite, SaveWithNothingChangedSucceeds) {
    // Nothing has been set yet, so even the first Save has no changes to write.
    EXPECT_TRUE(Preferences::Save());
    EXPECT_TRUE(Preferences::Save());
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
}

TEST_P(PreferencesSuite, ANumberStoredAsTextReadsAsThatNumberAndOtherTextIsReportedOnceAndKept) {
    Preferences::SetString("Level", "2");
    Preferences::SetString("Half", "2.5");
    Preferences::SetString("Padded", " -7 ");
    Preferences::SetString("Word", "two");
    EXPECT_EQ(Preferences::GetInt("Level", 0), 2);
    EXPECT_EQ(Preferences::GetInt("Half", 0), 2);
    EXPECT_EQ(Preferences::GetInt("Padded", 0), -7);
    int value = 0;
    EXPECT_EQ(Preferences::ReadInt("Word", value), Preferences::IntRead::NotANumber);
    EXPECT_EQ(Preferences::GetInt("Word", 9), 9);
    EXPECT_EQ(Preferences::ReadInt("Missing", value), Preferences::IntRead::Missing);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log_.Contains("'Word'"));
    EXPECT_EQ(Preferences::GetString("Word"), "two");  // reading never rewrites it
}

// Runs each TEST_P once per entry of kStores, with the store's name at the end of the test name.
INSTANTIATE_TEST_SUITE_P(Backends, PreferencesSuite, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- SQLite only: the file on disk ----

std::string ReadBytes(const std::filesystem::path& file) {
    // A file that cannot be opened reads as an empty string, so a comparison of two reads also
    // holds when the file is absent both times.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::filesystem::path WithSuffix(std::filesystem::path file, const char* suffix) {
    // Appends to the name itself, where the slash operator would add a path component: "prefs.db"
    // becomes "prefs.db.corrupt-1".
    file += suffix;
    return file;
}

// Another program's connection to a store file, holding it the way a database tool or a second game
// would.
class ForeignConnection {
public:
    explicit ForeignConnection(const std::filesystem::path& file) {
        // SQLite creates a missing file, which some tests use to build a database by hand.
        EXPECT_EQ(sqlite3_open(file.string().c_str(), &db_), SQLITE_OK);
    }
    // Closing rolls back an open transaction and frees the locks, so destroying the object is how
    // a test lets go of the file.
    ~ForeignConnection() { sqlite3_close(db_); }
    ForeignConnection(const ForeignConnection&) = delete;
    ForeignConnection& operator=(const ForeignConnection&) = delete;
    // The ASSERT leaves only this function; the calling test records the failure and goes on.
    void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    sqlite3* db_ = nullptr;
};

class SqlitePreferencesFile : public ::testing::Test {
protected:
    std::filesystem::path File() const { return folder_.Path() / "prefs.db"; }
    void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are written
        // before the next step.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // A store file holding Coins = 1250, closed.
    void WriteValidStore() {
        auto store = SqlitePreferences::Open(File());
        store->Set("Coins", 1250);
        ASSERT_TRUE(store->Save());
    }
    TempFolder folder_;
    LogCapture log_;
};

TEST_F(SqlitePreferencesFile, AProcessKilledBetweenSetAndSaveLeavesTheSavedValues) {
    // The store runs in a child process because only a real process death skips its destructors.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = SqlitePreferences::Open(File());
        store->Set("Level", 5);
        store->Set("Skins", std::string("0,1"));
        store->Save();
        store->Set("Level", 6);
        // A large unsaved remainder, 5000 values of 200 characters or about 1 MB, none of which
        // may be found after the kill.
        for (int i = 0; i < 5000; ++i) store->Set("Filler" + std::to_string(i), std::string(200, 'x'));
        // SIGKILL cannot be caught, so nothing gets a last chance to save. The _exit is reached
        // only if kill fails, and keeps the child from running the rest of the tests.
        kill(getpid(), SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Confirms that the child died by a signal; a normal exit would mean that no kill was tested.
    ASSERT_TRUE(WIFSIGNALED(status));

    auto store = SqlitePreferences::Open(File());
    EXPECT_EQ(store->Find("Level"), PreferenceValue(5));
    EXPECT_EQ(store->Find("Skins"), PreferenceValue(std::string("0,1")));
    EXPECT_FALSE(store->Find("Filler0").has_value());
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
}

TEST_F(SqlitePreferencesFile, ACorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // These 15 characters and the zero byte form the 16-byte signature of a SQLite file. The zero
    // is pushed separately because building a string from a literal stops at it. The 4000 filler
    // bytes then spoil the header fields after a valid signature.
    std::string damagedHeader = "SQLite format 3";
    damagedHeader.push_back('\0');
    damagedHeader += std::string(4000, '\x7f');
    const Case cases[] = {
        {"garbage", "this is not a database at all, just some text that a broken copy left behind"},
        {"damaged header", damagedHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty folder, otherwise the aside file of the previous case
        // would still be there.
        std::filesystem::remove_all(folder_.Path());
        std::filesystem::create_directories(folder_.Path());
        WriteFile(File(), c.bytes);
        log_.Clear();

        auto store = SqlitePreferences::Open(File());
        EXPECT_FALSE(store->Find("Level").has_value());
        ASSERT_EQ(log_.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log_.Contains(File().string()));
        std::filesystem::path aside = File();
        aside += ".corrupt-1";
        ASSERT_TRUE(std::filesystem::exists(aside));
        std::ifstream in(aside, std::ios::binary);
        std::string kept((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(kept, c.bytes);

        // The new store works and persists.
        store->Set("Level", 2);
        EXPECT_TRUE(store->Save());
        // Closes the store so that the value below comes from the file.
        store.reset();
        EXPECT_EQ(SqlitePreferences::Open(File())->Find("Level"), PreferenceValue(2));
    }
}

TEST_F(SqlitePreferencesFile, ADamagedPageIsMovedAside) {
    {
        // The block closes the store before the file is altered, so its contents are in the main
        // file and not in a log.
        auto store = SqlitePreferences::Open(File());
        for (int i = 0; i < 200; ++i) store->Set("Key" + std::to_string(i), i);
        store->Save();
    }
    // Scribble over the table's first page (page 2; the first holds the schema).
    {
        // Opened for reading as well, since output mode alone would truncate the file.
        std::fstream f(File(), std::ios::binary | std::ios::in | std::ios::out);
        // With pages of 4096 bytes the second page starts at this offset. The first stays intact,
        // so the header still looks right and Open has to find the damage further in.
        f.seekp(4096);
        std::string junk(64, '\xa5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    auto store = SqlitePreferences::Open(File());
    EXPECT_EQ(log_.Count(LogLevel::Error), 1);
    EXPECT_FALSE(store->Find("Key0").has_value());
    store->Set("Level", 9);
    EXPECT_TRUE(store->Save());
}

TEST_F(SqlitePreferencesFile, AnUnwritableFolderFallsBackToMemory) {
    std::filesystem::path blocker = folder_.Path() / "not-a-folder";
    WriteFile(blocker, "x");
    auto store = SqlitePreferences::Open(blocker / "prefs.db");
    EXPECT_GE(log_.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log_.Contains("in memory"));
    store->Set("Level", 4);
    EXPECT_EQ(store->Find("Level"), PreferenceValue(4));
    EXPECT_FALSE(store->Save());  // nothing reached a disk
    EXPECT_EQ(store->PendingKeys(), std::vector<std::string>{"Level"});
}

TEST_F(SqlitePreferencesFile, AStoreLockedByAnotherProgramIsLeftAloneAndTheRunUsesMemory) {
    struct Case {
        const char* name;
        std::vector<const char*> hold;  // what the other program runs and keeps
    };
    const Case cases[] = {
        {"exclusive transaction on a rollback-journal file",
         {"PRAGMA journal_mode=DELETE", "BEGIN EXCLUSIVE", "INSERT INTO preferences VALUES ('Other', 1)"}},
        {"exclusive locking on the write-ahead log", {"PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_.Path());
        std::filesystem::create_directories(folder_.Path());
        WriteValidStore();
        log_.Clear();
        {
            ForeignConnection other(File());
            for (const char* sql : c.hold) other.Exec(sql);

            auto store = SqlitePreferences::Open(File(), std::chrono::milliseconds(50));
            EXPECT_EQ(log_.Count(LogLevel::Error), 1);
            EXPECT_TRUE(log_.Contains("in memory"));
            EXPECT_TRUE(log_.Contains(File().string()));
            EXPECT_EQ(store->Describe(), ":memory:");
            EXPECT_FALSE(std::filesystem::exists(WithSuffix(File(), ".corrupt-1")));
            store->Set("Coins", 5);
            EXPECT_FALSE(store->Save());  // the run goes on, but is not told its changes are safe
            EXPECT_EQ(store->Find("Coins"), PreferenceValue(5));
        }
        // Once the other program lets go, the next start finds the progress as it was.
        EXPECT_EQ(SqlitePreferences::Open(File())->Find("Coins"), PreferenceValue(1250));
    }
}

TEST_F(SqlitePreferencesFile, AStoreLockedForAMomentIsWaitedFor) {
    WriteValidStore();
    log_.Clear();
    auto other = std::make_unique<ForeignConnection>(File());
    other->Exec("PRAGMA locking_mode=EXCLUSIVE");
    other->Exec("BEGIN EXCLUSIVE");
    // The lock is held for about 200 ms while Open may wait up to 20 s, so a slow machine still
    // passes.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.reset();
    });
    auto store = SqlitePreferences::Open(File(), std::chrono::seconds(20));
    // The thread uses a local by reference and must be joined before that goes away; destroying a
    // joinable thread ends the program.
    release.join();
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
    EXPECT_EQ(store->Describe(), File().string());
    EXPECT_EQ(store->Find("Coins"), PreferenceValue(1250));
}

TEST_F(SqlitePreferencesFile, AFileThatCannotBeMovedAsideIsKeptAndTheRunUsesMemory) {
    // The longest name the folder takes: "<name>.corrupt-1" is one the system refuses.
    std::filesystem::path file = folder_.Path() / (std::string(245, 'p') + ".db");
    const std::string garbage = "this is not a database at all";
    WriteFile(file, garbage);

    auto store = SqlitePreferences::Open(file);
    EXPECT_EQ(log_.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log_.Contains("could not be moved aside"));
    EXPECT_EQ(store->Describe(), ":memory:");
    EXPECT_EQ(ReadBytes(file), garbage);
    store->Set("Level", 3);
    EXPECT_FALSE(store->Save());
    EXPECT_EQ(ReadBytes(file), garbage);
}

TEST_F(SqlitePreferencesFile, AFileUnusableForAnotherReasonIsNotTakenForCorrupt) {
    // A database of another program: readable by SQLite, but not a preference store.
    std::filesystem::path foreign = folder_.Path() / "other.db";
    {
        ForeignConnection other(foreign);
        // The table has the expected name but other columns, so the file is sound and only its
        // layout does not fit.
        other.Exec("CREATE TABLE preferences (name TEXT, setting TEXT)");
    }
    const std::string foreignBytes = ReadBytes(foreign);
    // A folder where the file should be.
    std::filesystem::path folder = folder_.Path() / "folder.db";
    // The inner folder gives the check at the end something to find if the directory had been
    // replaced.
    std::filesystem::create_directories(folder / "inside");

    for (const auto& file : {foreign, folder}) {
        SCOPED_TRACE(file.string());
        log_.Clear();
        auto store = SqlitePreferences::Open(file, std::chrono::milliseconds(50));
        EXPECT_EQ(log_.Count(LogLevel::Error), 1);
        EXPECT_EQ(store->Describe(), ":memory:");
        EXPECT_FALSE(std::filesystem::exists(WithSuffix(file, ".corrupt-1")));
    }
    EXPECT_EQ(ReadBytes(foreign), foreignBytes);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
}

TEST_F(SqlitePreferencesFile, IntegersBeyondTheIntRangeReadClampedWithAWarning) {
    {
        ForeignConnection other(File());
        // The table is made by hand because the values below do not fit the int that the store
        // takes. The value column has no type, so SQLite keeps numbers as they are inserted.
        other.Exec("CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID");
        other.Exec("INSERT INTO preferences VALUES ('Coins', 4294967296), ('Debt', -4294967297), "
                   "('Max', 2147483647), ('Min', -2147483648)");
    }
    auto store = SqlitePreferences::Open(File());
    // Clamped, not cut to 32 bits: cutting would turn 4294967296 into 0 and -4294967297 into -1.
    EXPECT_EQ(store->Find("Coins"), PreferenceValue(2147483647));
    EXPECT_EQ(store->Find("Debt"), PreferenceValue(-2147483647 - 1));
    EXPECT_EQ(store->Find("Max"), PreferenceValue(2147483647));
    EXPECT_EQ(store->Find("Min"), PreferenceValue(-2147483647 - 1));
    // Only Coins and Debt warn; the two limits of int are themselves in range.
    EXPECT_EQ(log_.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log_.Contains("'Coins' holds 4294967296"));
}

// Two copies of the game on one data folder: the second finds the file bad and moves it aside while the
// first still has it open. The first must not go on saving into the moved file.
TEST_F(SqlitePreferencesFile, AStoreWhoseFileWasMovedAsideByAnotherCopyWritesNoMore) {
    auto first = SqlitePreferences::Open(File());
    first->Set("Coins", 100);
    ASSERT_TRUE(first->Save());
    {
        // Everything into the main file, then its header destroyed.
        ForeignConnection other(File());
        // Moves the log's contents into the main file and empties the log, so no intact copy of
        // the header is left there.
        other.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    {
        std::fstream f(File(), std::ios::binary | std::ios::in | std::ios::out);
        // Exactly 16 bytes, the length of the SQLite signature; the rest of the file stays as it
        // was.
        f.write("not a database!!", 16);
    }
    // Opening moves the file aside under the first store, whose open handle follows the renamed
    // file and not the path.
    auto second = SqlitePreferences::Open(File());
    std::filesystem::path aside = WithSuffix(File(), ".corrupt-1");
    ASSERT_TRUE(std::filesystem::exists(aside));
    // Drops the error logged by the second store, so the count below belongs to the first alone.
    log_.Clear();
    const std::string asideBefore = ReadBytes(aside);
    const std::string asideLogBefore = ReadBytes(WithSuffix(aside, "-wal"));

    first->Set("Coins", 200);
    EXPECT_FALSE(first->Save());
    first->Set("Coins", 300);
    EXPECT_FALSE(first->Save());
    EXPECT_EQ(first->Find("Coins"), PreferenceValue(300));  // the run goes on with its values
    // Two saves failed but the error is logged once.
    EXPECT_EQ(log_.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log_.Contains("no longer the file"));

    // The second copy's store is the file at the path, and it works; the first copy closing (its log
    // still named like the second's) costs the second nothing.
    second->Set("Level", 2);
    EXPECT_TRUE(second->Save());
    // SQLite normally folds the log into the database and deletes it when the last connection
    // closes, so the close is checked as well as the saves.
    first.reset();
    EXPECT_EQ(ReadBytes(aside), asideBefore);
    EXPECT_EQ(ReadBytes(WithSuffix(aside, "-wal")), asideLogBefore);
    auto third = SqlitePreferences::Open(File());
    EXPECT_EQ(third->Find("Level"), PreferenceValue(2));
    // The second store started empty, and none of the first one's values, 100, 200 or 300, may
    // have reached it.
    EXPECT_FALSE(third->Find("Coins").has_value());
}

// Another program holds the file's write lock across a save (a backup, a database tool): the save fails at
// once instead of stalling the frame, keeps its change, and the first save after the lock is gone writes it
// together with the later ones.
TEST_F(SqlitePreferencesFile, ASaveAgainstAHeldFileFailsAtOnceAndItsChangeReachesTheNextSave) {
    auto store = SqlitePreferences::Open(File());
    store->Set("Coins", 300);
    ASSERT_TRUE(store->Save());
    {
        ForeignConnection other(File());
        other.Exec("BEGIN EXCLUSIVE");
        store->Set("Coins", 318);
        const auto before = std::chrono::steady_clock::now();
        EXPECT_FALSE(store->Save());
        EXPECT_FALSE(store->Save());  // still held: still kept
        // Far below the 3 s that a save waited for: a frame is never held for a locked file.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
        EXPECT_EQ(store->PendingKeys(), std::vector<std::string>{"Coins"});
    }
    store->Set("Level", 3);
    EXPECT_TRUE(store->Save());
    EXPECT_TRUE(store->PendingKeys().empty());
    EXPECT_EQ(log_.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log_.Contains("kept"));
    store.reset();
    auto reopened = SqlitePreferences::Open(File());
    EXPECT_EQ(reopened->Find("Coins"), PreferenceValue(318));
    EXPECT_EQ(reopened->Find("Level"), PreferenceValue(3));
}

// Runs `body` in a child process whose files may not grow beyond `limit` bytes (a tiny or nearly full disk)
// and answers the child's exit code.
int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
        rlimit r{limit, RLIM_INFINITY};  // the child may lift it again: the disk gets room
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(SqlitePreferencesFile, ASmallDiskKeepsSavingAndAFullOneKeepsTheChangesThatDoNotFit) {
    const int code = RunWithFileSizeLimit(64 * 1024, [&] {
        int filled = 0;
        auto store = SqlitePreferences::Open(File());
        // Many small saves: the log must not grow with each of them.
        for (int i = 0; i < 100; ++i) {
            store->Set("Coins", i);
            if (!store->Save()) return 1;
        }
        // Then more than fits, until a save fails.
        for (; filled < 200; ++filled) {
            store->Set("Big" + std::to_string(filled), std::string(3000, 'x'));
            if (!store->Save()) break;
        }
        if (filled == 200) return 2;
        const std::string kept = "Big" + std::to_string(filled);
        if (store->PendingKeys() != std::vector<std::string>{kept}) return 3;
        if (store->Save()) return 4;  // still no room: still kept
        // The disk gets room again: the kept change is written.
        rlimit room{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &room);
        store->Set("Coins", 100);
        if (!store->Save()) return 5;
        return 100 + std::min(filled, 150);  // tells the parent how many fitted
    });
    ASSERT_GE(code, 100) << "failed at step " << code;
    const int filled = code - 100;
    auto store = SqlitePreferences::Open(File());
    EXPECT_EQ(store->Find("Coins"), PreferenceValue(100));
    int big = 0;
    while (store->Find("Big" + std::to_string(big)).has_value()) ++big;
    EXPECT_GT(filled, 1);
    EXPECT_EQ(big, filled + 1);  // what fitted, and the one that did not fit at first
}

// A read-only data folder or store file: the progress in it is played on, the changes wait, and they are
// written once it can be written again in the same run. (Run in a child without the rights of the owner:
// the superuser writes through any permission.)
TEST_F(SqlitePreferencesFile, AReadOnlyStoreIsReadAndItsChangesAreWrittenOnceItIsWritable) {
    namespace fs = std::filesystem;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    struct Case {
        const char* name;
        bool folderReadOnly;
    };
    for (const Case c : {Case{"read-only folder and file", true}, Case{"read-only file", false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(File().parent_path());
        fs::create_directories(File().parent_path());
        WriteValidStore();
        fs::permissions(folder_.Path(), c.folderReadOnly ? readOnly | exec : fs::perms::all);
        fs::permissions(File(), readOnly);
        int toChild[2], toParent[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(toParent), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(toChild[1]);
            close(toParent[0]);
            if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
            auto store = SqlitePreferences::Open(File());
            if (store->Find("Coins") != std::optional<PreferenceValue>(1250)) _exit(1);
            if (!store->IsReadOnly()) _exit(2);
            store->Set("Coins", 1268);
            if (store->Save()) _exit(3);
            char signal = 'r';
            if (write(toParent[1], &signal, 1) != 1 || read(toChild[0], &signal, 1) != 1) _exit(4);
            store->Set("Level", 4);
            if (!store->Save() || store->IsReadOnly()) _exit(5);
            _exit(0);
        }
        close(toChild[0]);
        close(toParent[1]);
        char signal = 0;
        const bool childWaits = read(toParent[0], &signal, 1) == 1;
        fs::permissions(folder_.Path(), fs::perms::all);
        fs::permissions(File(), fs::perms::all);
        if (childWaits) EXPECT_EQ(write(toChild[1], &signal, 1), 1);
        close(toChild[1]);
        close(toParent[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the child failed at that step";
        auto store = SqlitePreferences::Open(File());
        EXPECT_EQ(store->Find("Coins"), PreferenceValue(1268));
        EXPECT_EQ(store->Find("Level"), PreferenceValue(4));
    }
}

// A table written without its primary key (an old or foreign tool) is rebuilt with every key, the later
// of two rows of one key kept, and saving works again.
TEST_F(SqlitePreferencesFile, ATableWithoutItsPrimaryKeyIsRebuiltWithEveryKey) {
    {
        ForeignConnection other(File());
        other.Exec("CREATE TABLE preferences (key TEXT, value)");
        other.Exec("INSERT INTO preferences VALUES ('Coins', 700), ('Level', 5), ('Coins', 750), ('Skins', '0,2')");
    }
    auto store = SqlitePreferences::Open(File());
    EXPECT_EQ(store->Find("Coins"), PreferenceValue(750));
    EXPECT_EQ(store->Find("Level"), PreferenceValue(5));
    EXPECT_EQ(store->Find("Skins"), PreferenceValue(std::string("0,2")));
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
    EXPECT_TRUE(log_.Contains("without its primary key"));
    store->Set("Coins", 768);
    EXPECT_TRUE(store->Save());
    store.reset();
    log_.Clear();
    auto reopened = SqlitePreferences::Open(File());
    EXPECT_EQ(reopened->Find("Coins"), PreferenceValue(768));
    EXPECT_EQ(reopened->Find("Level"), PreferenceValue(5));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 0);
}

// A kill at any instant of a save leaves the file as it was before that save or after it, never a mix.
TEST_F(SqlitePreferencesFile, AKillAtAnyInstantOfASaveLeavesTheStateBeforeOrAfterIt) {
    std::mt19937 random(23);
    int last = 0;
    for (int cycle = 0; cycle < 12; ++cycle) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = SqlitePreferences::Open(File());
            auto found = store->Find("A");
            int n = found ? std::get<int>(*found) : 0;
            for (;;) {
                ++n;
                store->Set("A", n);
                store->Set("B", n);
                store->Set("C", std::to_string(n));
                store->Save();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        auto store = SqlitePreferences::Open(File());
        auto a = store->Find("A");
        if (!a) continue;  // killed before its first save
        const int n = std::get<int>(*a);
        EXPECT_EQ(store->Find("B"), PreferenceValue(n)) << "cycle " << cycle;
        EXPECT_EQ(store->Find("C"), PreferenceValue(std::to_string(n))) << "cycle " << cycle;
        EXPECT_GE(n, last);
        last = n;
    }
    EXPECT_GT(last, 0);
    EXPECT_EQ(log_.Count(LogLevel::Error), 0);
}

// The quit: a held file is waited for a bounded moment; what still cannot be written is named in the log.
TEST_F(SqlitePreferencesFile, TheSaveAtQuitWaitsForAHeldFileAndNamesWhatIsLost) {
    Preferences::SetBackend(SqlitePreferences::Open(File()));
    Preferences::SetInt("Coins", 318);
    auto other = std::make_unique<ForeignConnection>(File());
    other->Exec("BEGIN EXCLUSIVE");
    EXPECT_FALSE(Preferences::Save());
    EXPECT_TRUE(Preferences::LastSaveFailed());
    EXPECT_FALSE(Preferences::SaveBeforeExit(std::chrono::milliseconds(50)));
    EXPECT_TRUE(log_.Contains("they are lost: Coins"));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.reset();
    });
    EXPECT_TRUE(Preferences::SaveBeforeExit(std::chrono::seconds(20)));
    release.join();
    EXPECT_FALSE(Preferences::LastSaveFailed());
    Preferences::SetBackend(nullptr);
    EXPECT_EQ(SqlitePreferences::Open(File())->Find("Coins"), PreferenceValue(318));
}

TEST(PreferencesRetry, AFailedSaveIsTriedAgainOnALaterFrameAtMostOncePerInterval) {
    auto disk = std::make_shared<MemoryPreferencesDisk>();
    Preferences::SetBackend(std::make_unique<MemoryPreferences>(disk));
    disk->failSaves = true;
    Preferences::SetInt("Coins", 18);
    EXPECT_FALSE(Preferences::Save());
    disk->failSaves = false;
    Preferences::RetryFailedSave(Preferences::kRetryInterval * 0.5f);
    EXPECT_EQ(disk->saveCount, 0);
    Preferences::RetryFailedSave(Preferences::kRetryInterval * 1.5f);
    EXPECT_EQ(disk->saveCount, 1);
    EXPECT_EQ(disk->saved.at("Coins"), PreferenceValue(18));
    EXPECT_FALSE(Preferences::LastSaveFailed());
    Preferences::RetryFailedSave(Preferences::kRetryInterval * 9.0f);  // nothing failed: nothing to do
    EXPECT_EQ(disk->saveCount, 1);
    Preferences::SetBackend(nullptr);
}

}  // namespace
