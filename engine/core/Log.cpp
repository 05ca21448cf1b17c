/*
 * Sends each message to stderr, unless muted, and then to the registered sinks in the order they
 * were added. The sink list, the token counter and the mute count are process-wide. A capture is a
 * sink that stores lines for as long as it lives and can mute stderr for that time. Text with
 * control characters or of unbounded length is made printable by a separate helper, which callers
 * apply themselves before writing.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace engine {
namespace {
struct SinkEntry {
    int token;
    Log::Sink sink;
};
// Built on first use, so static initializers in other files can already log or add sinks.
std::vector<SinkEntry>& Sinks() {
    static std::vector<SinkEntry> sinks;
    return sinks;
}
int& NextToken() {
    static int next = 1;
    return next;
}
// A count, not a flag: with two quiet captures alive it is 2, and stderr returns only when both
// are gone.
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
    // The sink holds `this`, so the destructor must remove it before the lines are destroyed.
    token_ = Log::AddSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
    if (quiet_) Log::SetStderrEnabled(false);
}

LogCapture::~LogCapture() {
    Log::RemoveSink(token_);
    if (quiet_) Log::SetStderrEnabled(true);
}

namespace {
void AppendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += fmt::format("\\x{:02x}", c); break;
    }
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }
}  // namespace

std::string SafeForLog(std::string_view value, size_t maxBytes) {
    std::string out;
    out.reserve(std::min(value.size(), maxBytes) + 16);
    size_t i = 0;
    for (; i < value.size(); ++i) {
        auto c = static_cast<unsigned char>(value[i]);
        // Must equal what AppendEscaped adds, so an escape is never split. With maxBytes 4,
        // "ab\ncd" fills the limit at the newline and gives "ab\n... (5 bytes)", newline escaped;
        // the suffix is not counted.
        size_t width = IsControl(c) ? (c == '\n' || c == '\r' || c == '\t' ? 2 : 4) : 1;
        if (out.size() + width > maxBytes) break;
        if (IsControl(c)) AppendEscaped(out, c);
        else out += static_cast<char>(c);
    }
    if (i == value.size()) return out;
    // Never cut inside a UTF-8 character: drop the bytes of a partly copied one (they were copied as is).
    while (i > 0 && IsContinuationByte(value[i])) {
        out.pop_back();
        --i;
    }
    out += fmt::format("... ({} bytes)", value.size());
    return out;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (auto& l : lines_) n += l.level == level;
    return n;
}

// Counts lines, not occurrences; an empty text matches every line.
int LogCapture::CountContaining(std::string_view text) const {
    int n = 0;
    for (auto& l : lines_) n += l.text.find(text) != std::string::npos;
    return n;
}

}  // namespace engine
