#pragma once
// Plain, warning and error log lines, to stderr and to any sink a test installs.
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    template <class... Args>
    static void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Warning(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }

    static void Write(LogLevel level, std::string_view message);

    // Sinks receive every line; AddSink returns a token for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int token);
    // Lines still go to sinks, but not to stderr (tests keep their output readable).
    static void SetStderrEnabled(bool enabled);
};

// A value from outside the game (a file's text, a URL, a command-line argument, a stored key) made safe to
// quote in a log line: control characters are shown escaped ("\n", "\x1b"), so a value cannot start a
// line of its own, and a value longer than `maxBytes` is cut with "..." and its full length.
//
//   Log::Error("[Assets] unknown type '{}'", SafeForLog(type));
inline constexpr size_t kLogValueMaxBytes = 200;
std::string SafeForLog(std::string_view value, size_t maxBytes = kLogValueMaxBytes);

// Captures log lines for the lifetime of the object (tests).
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return lines_; }
    int Count(LogLevel level) const;
    // Number of lines containing the text (any level).
    int CountContaining(std::string_view text) const;
    bool Contains(std::string_view text) const { return CountContaining(text) > 0; }
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    int token_ = 0;
    bool quiet_ = true;
};

}  // namespace engine
