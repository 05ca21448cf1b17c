/*
 * Drives JavaClass, JavaObject and JavaResult against a desktop backend that plays the Java side.
 * A test installs a backend with chosen options, makes calls by class and member name, and reads
 * either the value or the exception carried in the result. The probe then tells what the installed
 * backend recorded, so it must be asked before that backend is replaced. The backend is shared by
 * the whole process, which is why the tests clear it when they finish.
 */
#include <gtest/gtest.h>

#include "engine/platform/JavaBridge.h"
#include "engine/platform/desktop/DesktopJavaBridge.h"
#include "engine/platform/testing/DesktopJavaBridgeProbe.h"

using namespace engine;

namespace {

class DesktopJava : public ::testing::Test {
protected:
    // Replaces the whole backend, so each table row starts with no recorded vibrations; the size
    // check of 1 per API level depends on that.
    void Install(DesktopJavaBridge::Options options) {
        JavaBridge::SetBackend(std::make_unique<DesktopJavaBridge>(options));
    }
    void TearDown() override { JavaBridge::SetBackend(nullptr); }
    DesktopJavaBridgeProbe Bridge() { return DesktopJavaBridgeProbe::Installed(); }

    // The way the game's haptics bind and vibrate: returns the first exception message, or "".
    static std::string VibrateLikeTheGame(int64_t ms, int amplitude) {
        // Each result is tested before it is unwrapped, so the first throw ends the sequence and
        // its message is what the caller gets.
        JavaResult sdk = JavaClass("android.os.Build$VERSION").GetStatic("SDK_INT");
        if (!sdk) return sdk.exception->message;
        JavaResult activity = JavaClass(std::string(kJavaPlayerClass)).GetStatic("currentActivity");
        if (!activity) return activity.exception->message;
        JavaResult service = activity.AsObject().Call("getSystemService", {"vibrator"});
        if (!service) return service.exception->message;
        JavaObject vibrator = service.AsObject();
        // A missing service is not an exception: the call succeeds and yields a null object, which
        // the check on the result lets through.
        if (!vibrator) return "no vibrator";
        JavaResult done;
        if (sdk.AsInt() >= 26) {
            // JavaLong selects Java's long parameter; a plain int there matches no method and
            // gives NoSuchMethodError. The amplitude stays an int.
            JavaResult effect = JavaClass("android.os.VibrationEffect").CallStatic("createOneShot", {JavaLong{ms}, amplitude});
            if (!effect) return effect.exception->message;
            done = vibrator.Call("vibrate", {effect.AsObject()});
        } else {
            done = vibrator.Call("vibrate", {JavaLong{ms}});
        }
        return done ? "" : done.exception->message;
    }
};

TEST_F(DesktopJava, VibrationsFollowTheApiLevel) {
    struct Case {
        int apiLevel;
        int64_t ms;
        int amplitude;
        // From API 26 on the amplitude arrives as asked; below that it is never passed on. In {25,
        // 80, 255, -1} the 255 is dropped and -1 is recorded.
        int recordedAmplitude;
    };
    const Case cases[] = {
        {26, 20, 40, 40},    // one-shot effect with its amplitude
        {33, 80, 255, 255},
        {25, 80, 255, -1},   // vibrate(long): the device's fixed strength
        {21, 40, 120, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apiLevel);
        Install({.apiLevel = c.apiLevel});
        EXPECT_EQ(VibrateLikeTheGame(c.ms, c.amplitude), "");
        ASSERT_EQ(Bridge().Vibrations().size(), 1u);
        EXPECT_EQ(Bridge().Vibrations()[0].milliseconds, c.ms);
        EXPECT_EQ(Bridge().Vibrations()[0].amplitude, c.recordedAmplitude);
        // Counted after the helper has returned a plain string, when its local objects and results
        // are already destroyed.
        EXPECT_EQ(Bridge().LiveObjects(), 0u);  // every reference released once dropped
    }
}

TEST_F(DesktopJava, FailuresComeBackAsJavaExceptions) {
    struct Case {
        const char* name;
        DesktopJavaBridge::Options options;
        const char* message;
    };
    const Case cases[] = {
        {"everything fails", {.failEverything = true}, "java.lang.RuntimeException: simulated failure"},
        {"vibrate fails", {.failVibrate = true}, "java.lang.RuntimeException: simulated failure"},
        {"no vibrator service", {.hasVibrator = false}, "no vibrator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.options);
        EXPECT_EQ(VibrateLikeTheGame(20, 40), c.message);
        EXPECT_TRUE(Bridge().Vibrations().empty());
    }
}

TEST_F(DesktopJava, WrongCallsThrowWhatJavaWouldThrow) {
    Install({.apiLevel = 25});
    struct Case {
        JavaResult result;
        const char* exceptionClass;
    };
    JavaObject nothing;
    // The calls run while this array is being built, so the API 25 backend must be installed
    // before it.
    const Case cases[] = {
        {JavaClass("android.os.VibrationEffect").CallStatic("createOneShot", {JavaLong{20}, 40}),
         "java.lang.NoClassDefFoundError"},  // no such class before API 26
        {JavaClass("com.example.Missing").GetStatic("X"), "java.lang.NoClassDefFoundError"},
        {JavaClass("android.os.Build$VERSION").GetStatic("NOPE"), "java.lang.NoSuchFieldError"},
        {nothing.Call("vibrate", {JavaLong{20}}), "java.lang.NullPointerException"},
    };
    for (const Case& c : cases) {
        // Stops the test here if nothing was thrown, since the next line dereferences the
        // exception.
        ASSERT_TRUE(c.result.Threw());
        EXPECT_EQ(c.result.exception->className, c.exceptionClass);
        EXPECT_EQ(c.result.AsInt(-7), -7);
    }

    // At API 30 the class exists, so the failures below come from the arguments alone. Amplitude 0
    // is refused while -1 is accepted, so the rule is not simply "above zero".
    Install({.apiLevel = 30});
    auto oneShot = [](std::vector<JavaValue> args) {
        return JavaClass("android.os.VibrationEffect").CallStatic("createOneShot", std::move(args));
    };
    EXPECT_EQ(oneShot({20, 40}).exception->className, "java.lang.NoSuchMethodError");  // int where long is due
    EXPECT_EQ(oneShot({JavaLong{20}, 0}).exception->className, "java.lang.IllegalArgumentException");
    EXPECT_EQ(oneShot({JavaLong{0}, 40}).exception->className, "java.lang.IllegalArgumentException");
    EXPECT_TRUE(oneShot({JavaLong{20}, -1}));  // DEFAULT_AMPLITUDE
}

TEST(JavaBridgeWithoutBackend, EveryCallThrowsInsteadOfCrashing) {
    JavaBridge::SetBackend(nullptr);
    EXPECT_FALSE(JavaBridge::IsAvailable());
    JavaResult sdk = JavaClass("android.os.Build$VERSION").GetStatic("SDK_INT");
    ASSERT_TRUE(sdk.Threw());
    EXPECT_EQ(sdk.exception->className, "java.lang.UnsupportedOperationException");
    EXPECT_EQ(sdk.AsInt(), 0);

    // A reference kept past its backend is inert.
    JavaBridge::SetBackend(std::make_unique<DesktopJavaBridge>());
    JavaObject activity = JavaClass(std::string(kJavaPlayerClass)).GetStatic("currentActivity").AsObject();
    // The new backend is of the same kind as the old one, so the call below must throw because its
    // reference came from the replaced backend, not because none is installed.
    JavaBridge::SetBackend(std::make_unique<DesktopJavaBridge>());
    EXPECT_TRUE(activity.Call("getSystemService", {"vibrator"}).Threw());
    JavaBridge::SetBackend(nullptr);
}

}  // namespace
