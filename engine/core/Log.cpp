#include "engine/core/Log.h"

#include <cstdio>
#include <vector>

namespace engine {
namespace {
struct SinkEntry {
    int token;
    Log::Sink sink;
};
std::vector<SinkEntry>& Sinks() {
    static std::vector<SinkEntry> sinks;
    return sinks;
}
int& NextToken() {
    static int next = 1;
    return next;
}
int& StderrMuted() {
    static int muted = 0;
    return muted;
}
const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
        default: return "";
    }
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    if (StderrMuted() == 0) {
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
    }
    // A sink may remove itself while being called: iterate over a copy.
    auto sinks = Sinks();
    for (auto& entry : sinks) entry.sink(level, message);
}

int Log::AddSink(Sink sink) {
    int token = NextToken()++;
    Sinks().push_back({token, std::move(sink)});
    return token;
}

void Log::RemoveSink(int token) {
    auto& sinks = Sinks();
    std::erase_if(sinks, [token](const SinkEntry& e) { return e.token == token; });
}

void Log::SetStderrEnabled(bool enabled) { StderrMuted() += enabled ? -1 : 1; }

LogCapture::LogCapture(bool quiet) : quiet_(quiet) {
    token_ = Log::AddSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
    if (quiet_) Log::SetStderrEnabled(false);
}

LogCapture::~LogCapture() {
    Log::RemoveSink(token_);
    if (quiet_) Log::SetStderrEnabled(true);
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (auto& l : lines_) n += l.level == level;
    return n;
}

int LogCapture::CountContaining(std::string_view text) const {
    int n = 0;
    for (auto& l : lines_) n += l.text.find(text) != std::string::npos;
    return n;
}

}  // namespace engine
