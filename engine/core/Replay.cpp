#include "engine/core/Replay.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

ReplayModule::ReplayModule(std::vector<ReplayEvent> events) : events_(std::move(events)) {
    // OnFrameBegin stops at the first event still in the future, so the list must be in time
    // order. The sort is stable: a press and a release with the same time keep the order they were
    // given in.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ReplayEvent& a, const ReplayEvent& b) { return a.time < b.time; });
}

bool ReplayModule::ParseText(const std::string& text, std::vector<ReplayEvent>& events, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::string kind;
        double time;
        float x, y;
        if (!(fields >> time)) {
            // No number was read: a line that is blank, or blank once its '#' comment is cut off,
            // is skipped, and anything else is an error. '\r' counts as blank because Parse reads
            // in binary mode, which keeps it.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            error = "line " + std::to_string(lineNumber) + ": expected '<time> press|move|release <x> <y>'";
            return false;
        }
        if (!(fields >> kind >> x >> y)) {
            error = "line " + std::to_string(lineNumber) + ": expected '<time> press|move|release <x> <y>'";
            return false;
        }
        ReplayEvent e{ReplayEvent::Kind::Press, time, {x, y}};
        if (kind == "press") e.kind = ReplayEvent::Kind::Press;
        else if (kind == "move") e.kind = ReplayEvent::Kind::Move;
        else if (kind == "release") e.kind = ReplayEvent::Kind::Release;
        else {
            error = "line " + std::to_string(lineNumber) + ": unknown event '" + SafeForLog(kind) + "'";
            return false;
        }
        events.push_back(e);
    }
    return true;
}

bool ReplayModule::Parse(const std::filesystem::path& file, std::vector<ReplayEvent>& events, std::string& error) {
    // A device or a folder would be read for ever or as nothing: only a plain file of sane size is a replay.
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "cannot be read";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "is not a regular file";
        return false;
    }
    auto size = std::filesystem::file_size(file, ec);
    if (!ec && size > kMaxFileBytes) {
        error = fmt::format("is {} bytes, more than the {} a replay may have", size, kMaxFileBytes);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) {
        error = "cannot be read";
        return false;
    }
    // The file may grow while it is read: never take more than the limit.
    std::string text;
    char chunk[65536];
    while (text.size() <= kMaxFileBytes && in.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
        error = fmt::format("is more than the {} bytes a replay may have", kMaxFileBytes);
        return false;
    }
    // A read that failed part-way (a file of the kernel that refuses reading, a disk error) is not an
    // empty or shortened replay.
    if (in.bad()) {
        error = "cannot be read whole";
        return false;
    }
    return ParseText(text, events, error);
}

void ReplayModule::OnFrameBegin() {
    // An event reaches Input in the first frame whose time has passed it.
    double now = Time::unscaledTime();
    // One frame may take several events. The 1e-9 absorbs rounding in the clock: at now =
    // 0.4999999999 an event set for 0.5 is due, not a frame late.
    while (next_ < events_.size() && events_[next_].time <= now + 1e-9) {
        const ReplayEvent& e = events_[next_++];
        switch (e.kind) {
            case ReplayEvent::Kind::Press: Input::InjectPress(e.position); break;
            case ReplayEvent::Kind::Move: Input::InjectMove(e.position); break;
            case ReplayEvent::Kind::Release: Input::InjectRelease(e.position); break;
        }
    }
}

}  // namespace engine
