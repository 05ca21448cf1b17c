#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/JavaBridge.h"

namespace engine {

// Stands in for an Android phone on the desktop and in tests: Build$VERSION.SDK_INT, the player activity,
// getSystemService("vibrator"), VibrationEffect.createOneShot (API 26 and up) and Vibrator.vibrate, which
// records each vibration. Anything else throws NoSuchMethodError / NoSuchFieldError / ClassNotFoundException.
class DesktopJavaBridge final : public JavaBridgeBackend {
public:
    struct Options {
        int apiLevel = 33;
        bool hasVibrator = true;     // false: getSystemService("vibrator") gives null
        bool failEverything = false; // every call throws a RuntimeException
        bool failVibrate = false;    // vibrate(...) throws a RuntimeException
    };
    struct Vibration {
        int64_t milliseconds = 0;
        int amplitude = -1;  // -1: the device's fixed strength (vibrate(long), or DEFAULT_AMPLITUDE)
    };

    DesktopJavaBridge() : DesktopJavaBridge(Options{}) {}
    explicit DesktopJavaBridge(Options options);
    ~DesktopJavaBridge() override;

    JavaResult GetStaticField(const std::string& className, std::string_view field) override;
    JavaResult CallStatic(const std::string& className, std::string_view method,
                          const std::vector<JavaValue>& args) override;
    JavaResult GetField(const JavaObject& target, std::string_view field) override;
    JavaResult CallMethod(const JavaObject& target, std::string_view method,
                          const std::vector<JavaValue>& args) override;
    void Release(uint64_t id) override;

private:
    // Tests read what the stand-in recorded and change its options through it (testing/DesktopJavaBridgeProbe.h).
    friend class DesktopJavaBridgeProbe;
    // Java objects currently referenced from native code (leak checks).
    size_t LiveObjects() const;

    struct Impl;
    Options options_;
    std::vector<Vibration> vibrations_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
