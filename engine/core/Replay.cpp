#include "engine/core/Replay.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/Input.h"
#include "engine/core/Time.h"

namespace engine {

ReplayModule::ReplayModule(std::vector<ReplayEvent> events) : events_(std::move(events)) {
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
            error = "line " + std::to_string(lineNumber) + ": unknown event '" + kind + "'";
            return false;
        }
        events.push_back(e);
    }
    return true;
}

bool ReplayModule::Parse(const std::filesystem::path& file, std::vector<ReplayEvent>& events, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return ParseText(buffer.str(), events, error);
}

void ReplayModule::OnFrameBegin() {
    // An event reaches Input in the first frame whose time has passed it.
    double now = Time::unscaledTime();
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
