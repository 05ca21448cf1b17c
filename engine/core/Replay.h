#pragma once
// Timed pointer events fed to Input, so that a scripted play runs headless and reproducibly.
//
// File format, one event a line ('#' starts a comment); time in seconds since start, position in pixels
// (origin bottom-left):
//   0.50 press 270 300
//   0.60 move  270 420
//   0.70 release 270 480
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine {

struct ReplayEvent {
    enum class Kind { Press, Move, Release } kind;
    double time;
    Vector2 position;
};

class ReplayModule final : public Module {
public:
    explicit ReplayModule(std::vector<ReplayEvent> events);
    // The largest replay file read: hours of recorded play.
    static constexpr uintmax_t kMaxFileBytes = 16u << 20;

    // Parses a replay file; errors name the line and leave `events` with what was read. A path that is not a
    // regular file, or a file above kMaxFileBytes, is refused unread.
    static bool Parse(const std::filesystem::path& file, std::vector<ReplayEvent>& events, std::string& error);
    static bool ParseText(const std::string& text, std::vector<ReplayEvent>& events, std::string& error);

    void OnFrameBegin() override;
    bool Finished() const { return next_ >= events_.size(); }

private:
    std::vector<ReplayEvent> events_;
    size_t next_ = 0;
};

}  // namespace engine
