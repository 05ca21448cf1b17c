#pragma once
// Scripted plays of the real game executable: taps and swipes at the pixels of the 540 x 960 window, timed from
// the moment each level starts, written out as a --replay file; and what such a run leaves to check: the
// game's "[LevelManager]" lines (levels started, won, lost, continued) and the save store in its data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "GameRun.h"
#include "SaveController.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Texture.h"

namespace Velmor::Quenderholt::e2e {

// A point of the window in pixels, origin bottom-left (as replay files count).
struct Pixel {
    float x, y;
};

// Where the controls are drawn in the 540 x 960 window.
namespace at {
constexpr Pixel kPlay{270, 170};
constexpr Pixel kNext{270, 330};       // the win screen's Next, and its claim on a Gold Rail win
constexpr Pixel kClaim{270, 330};
constexpr Pixel kNoThanks{270, 250};
constexpr Pixel kWinTrains{270, 243};  // the win screen's way to the station, once paid
constexpr Pixel kAdClose{270, 430};    // the test interstitial's CLOSE: a tap with nothing under it when none shows
constexpr Pixel kGetReward{270, 480};  // the test rewarded ad's GET REWARD
constexpr Pixel kContinue{270, 320};   // the crash screen's continue, and its restart once the count is out
constexpr Pixel kRestart{270, 320};
constexpr Pixel kBuy{270, 263};
constexpr Pixel kStationBack{270, 153};
// The station's slots of the first page, three to a row from the top left.
constexpr Pixel Slot(int i) { return {135.0f + 135.0f * static_cast<float>(i % 3), 630.0f - 110.0f * static_cast<float>(i / 3)}; }
}  // namespace at

// A swipe's direction on the screen; the train reads it against its own heading.
enum class Way { Up, Down, Left, Right };

struct Step {
    double at;  // seconds after the level started
    bool swipe;
    Pixel where;
    Way way;
};
inline Step Tap(double at, Pixel where) { return {at, false, where, Way::Up}; }
inline Step Swipe(double at, Way way) { return {at, true, {270, 480}, way}; }

// What a player does on one level, from the time the game's log says the level started.
struct Stage {
    const char* level;
    double startsAt;
    std::vector<Step> steps;
};

inline std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The replay file's text: a tap lasts 50 ms, a swipe runs 160 pixels in 100 ms.
inline std::string ReplayText(const std::vector<Stage>& stages) {
    std::ostringstream out;
    char line[96];
    for (const Stage& stage : stages) {
        out << "# " << stage.level << "\n";
        for (const Step& s : stage.steps) {
            const double t = stage.startsAt + s.at;
            float dx = 0, dy = 0;
            if (s.swipe) {
                dx = s.way == Way::Right ? 160.0f : s.way == Way::Left ? -160.0f : 0.0f;
                dy = s.way == Way::Up ? 160.0f : s.way == Way::Down ? -160.0f : 0.0f;
            }
            std::snprintf(line, sizeof line, "%.3f press %g %g\n", t, s.where.x, s.where.y);
            out << line;
            if (s.swipe) {
                std::snprintf(line, sizeof line, "%.3f move %g %g\n", t + 0.05, s.where.x + dx / 2, s.where.y + dy / 2);
                out << line;
            }
            std::snprintf(line, sizeof line, "%.3f release %g %g\n", t + (s.swipe ? 0.1 : 0.05), s.where.x + dx,
                          s.where.y + dy);
            out << line;
        }
    }
    return out.str();
}

// One "[LevelManager]" line of a run.
struct LevelEvent {
    std::string what;  // started, won, lost, continued
    std::string level;
    double at = 0;
    int number = -1, skin = -1;     // started
    int passengers = -1, goal = -1;  // won, lost, continued
};

inline std::vector<LevelEvent> LevelEvents(const std::string& output) {
    static constexpr std::string_view kHead = "[LevelManager] Level '";
    std::vector<LevelEvent> events;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t head = line.find(kHead);
        if (head == std::string::npos) continue;
        const size_t nameStart = head + kHead.size(), nameEnd = line.find("' ", nameStart);
        if (nameEnd == std::string::npos) continue;
        LevelEvent e;
        e.level = line.substr(nameStart, nameEnd - nameStart);
        const char* rest = line.c_str() + nameEnd + 2;
        char what[16] = {};
        if (std::sscanf(rest, "(number %d) started at %lf s, the train in skin %d.", &e.number, &e.at, &e.skin) == 3) {
            e.what = "started";
        } else if (std::sscanf(rest, "%15s with %d of %d at %lf s.", what, &e.passengers, &e.goal, &e.at) == 4) {
            e.what = what;
        } else {
            continue;
        }
        events.push_back(e);
    }
    return events;
}

// "started Level_01", "won Level_03 18/18" and the like, one an event, for failure messages and sequence checks.
inline std::vector<std::string> Story(const std::vector<LevelEvent>& events) {
    std::vector<std::string> story;
    for (const LevelEvent& e : events) {
        std::string s = e.what + " " + e.level;
        if (e.passengers >= 0) s += " " + std::to_string(e.passengers) + "/" + std::to_string(e.goal);
        story.push_back(s);
    }
    return story;
}

// Every stage's level started when the script expects it (a changed level or screen moves these: the log of
// the failing run gives the new times).
inline void ExpectStagesStartOnTime(const std::vector<Stage>& stages, const std::vector<LevelEvent>& events) {
    size_t next = 0;
    for (const Stage& stage : stages) {
        while (next < events.size() && events[next].what != "started") ++next;
        ASSERT_LT(next, events.size()) << stage.level << " never started";
        EXPECT_EQ(events[next].level, stage.level);
        EXPECT_NEAR(events[next].at, stage.startsAt, 0.3) << stage.level << " started at another time: re-time its stage";
        ++next;
    }
}

// The save store a run left in its data folder, under the keys the game writes.
class SavedValues {
public:
    static constexpr const char* kPrefix = "Quenderholt_";
    explicit SavedValues(const std::filesystem::path& dataDir) {
        auto store = engine::SqlitePreferences::Open(dataDir / "preferences.db");
        for (std::string_view key : SaveController::SaveKeyNames) {
            if (auto v = store->Find(std::string(kPrefix) + std::string(key))) values_[std::string(key)] = *v;
        }
    }
    // Seeds a store before the game's first run.
    static void Write(const std::filesystem::path& dataDir, const std::map<std::string, int>& values) {
        auto store = engine::SqlitePreferences::Open(dataDir / "preferences.db");
        for (const auto& [key, value] : values) store->Set(std::string(kPrefix) + key, value);
        ASSERT_TRUE(store->Save());
    }
    std::optional<int> Int(const std::string& key) const {
        auto it = values_.find(key);
        if (it == values_.end() || !std::holds_alternative<int>(it->second)) return std::nullopt;
        return std::get<int>(it->second);
    }
    std::optional<std::string> Text(const std::string& key) const {
        auto it = values_.find(key);
        if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
        return std::get<std::string>(it->second);
    }
    bool operator==(const SavedValues& other) const { return values_ == other.values_; }
    std::string Describe() const {
        std::string s;
        for (const auto& [key, value] : values_) {
            s += key + "=" + (std::holds_alternative<int>(value) ? std::to_string(std::get<int>(value)) : std::get<std::string>(value)) + " ";
        }
        return s;
    }

private:
    std::map<std::string, engine::PreferenceValue> values_;
};

// A run of the game on a data folder with a local internet check, fed the stages' replay.
class ReplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Named by the process too: builds of other checkouts may run the same test at the same time.
        root_ = std::filesystem::temp_directory_path() /
                ("quenderholt-replay-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-" + std::to_string(getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        server_.SetRoute("/generate_204", {204, "", "", false});
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path Folder(const std::string& name) const {
        std::filesystem::create_directories(root_ / name);
        return root_ / name;
    }
    // Runs `seconds` of game time (1/60 s frames) on `dataDir` with the stages' replay; a screenshot of the
    // last frame goes to `screenshot` when one is named.
    testing_support::RunResult Run(const std::filesystem::path& dataDir, const std::vector<Stage>& stages, double seconds,
                                   const std::string& screenshot = "", int seed = 7) const {
        const std::filesystem::path replay = dataDir.parent_path() / (dataDir.filename().string() + ".replay");
        std::ofstream(replay) << ReplayText(stages);
        std::string arguments = "--headless --seed " + std::to_string(seed) + " --frames " +
                                std::to_string(static_cast<int>(std::lround(seconds * 60.0))) + " --ping-url " +
                                server_.Url("/generate_204") + " --data-dir '" + dataDir.string() + "'";
        if (!stages.empty()) arguments += " --replay '" + replay.string() + "'";
        if (!screenshot.empty()) arguments += " --screenshot '" + screenshot + "'";
        return testing_support::RunGame(arguments);
    }
    // How the next run of the game on `dataDir` starts: its first "started" line.
    LevelEvent NextRunStart(const std::filesystem::path& dataDir) const {
        const testing_support::RunResult r = Run(dataDir, {}, 4.0);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const std::vector<LevelEvent> events = LevelEvents(r.output);
        if (events.empty()) {
            ADD_FAILURE() << "no level started\n" << r.output;
            return {};
        }
        return events[0];
    }
    // Whether the colour at a pixel of a screenshot is near the one given.
    static ::testing::AssertionResult ColourNear(const engine::Texture& shot, Pixel p, float r, float g, float b) {
        const engine::Color c = shot.GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
        if (std::fabs(c.r - r) < 0.08f && std::fabs(c.g - g) < 0.08f && std::fabs(c.b - b) < 0.08f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << c.r << ", " << c.g << ", " << c.b << ") at " << p.x << ", " << p.y;
    }

    std::filesystem::path root_;
    testing_support::LocalHttpServer server_;
};

}  // namespace Velmor::Quenderholt::e2e
