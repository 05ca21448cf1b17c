#pragma once
// Calls into the Android Java runtime: classes, static fields and methods, object calls, and Java
// exceptions returned as values (nothing throws into game code). On Android a JNI backend would serve;
// here the desktop backend (desktop/DesktopJavaBridge.h) answers as an Android device with a configurable API level.
//
//   JavaResult sdk = JavaClass("android.os.Build$VERSION").GetStatic("SDK_INT");
//   if (!sdk) Log::Warning("[Haptics] {}", sdk.exception->message);
//   int apiLevel = sdk.AsInt();
//   JavaObject activity = JavaClass(kJavaPlayerClass).GetStatic("currentActivity").AsObject();
//   JavaObject vibrator = activity.Call("getSystemService", {"vibrator"}).AsObject();
//   JavaObject effect = JavaClass("android.os.VibrationEffect")
//                           .CallStatic("createOneShot", {JavaLong{20}, 40}).AsObject();
//   vibrator.Call("vibrate", {effect});
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// The engine's Java-side player class; its static field "currentActivity" is the running activity.
inline constexpr std::string_view kJavaPlayerClass = "org.velmor.engine.PlayerActivity";

class JavaBridgeBackend;
struct JavaValue;
struct JavaResult;

// A reference to a Java object, shared; released in the backend when the last copy goes. A null
// JavaObject stands for Java's null.
class JavaObject {
public:
    JavaObject() = default;
    bool IsNull() const { return !ref_; }
    explicit operator bool() const { return !IsNull(); }
    // The object's Java class ("android.os.Vibrator"); empty for null.
    const std::string& ClassName() const;
    uint64_t Id() const;

    // Calls an instance method; calling on null gives a NullPointerException result. (No default argument:
    // JavaValue is still incomplete here, which clang refuses for a defaulted vector.)
    JavaResult Call(std::string_view method) const;
    JavaResult Call(std::string_view method, std::vector<JavaValue> args) const;
    JavaResult Get(std::string_view field) const;

    // For backends: wraps a backend's object id. Release runs in the backend when the last copy goes.
    static JavaObject Make(uint64_t id, std::string className, JavaBridgeBackend* owner);

private:
    struct Ref;
    std::shared_ptr<const Ref> ref_;
};

// Java's long, kept apart from int because Java overloads tell them apart (vibrate(long)).
struct JavaLong {
    int64_t value = 0;
};

// An argument or a result: void/null, boolean, int, long, float, double, String or an object.
struct JavaValue {
    std::variant<std::monostate, bool, int, JavaLong, float, double, std::string, JavaObject> value;

    JavaValue() = default;
    JavaValue(bool v) : value(v) {}
    JavaValue(int v) : value(v) {}
    JavaValue(JavaLong v) : value(v) {}
    JavaValue(float v) : value(v) {}
    JavaValue(double v) : value(v) {}
    JavaValue(std::string v) : value(std::move(v)) {}
    JavaValue(const char* v) : value(std::string(v)) {}
    JavaValue(JavaObject v) : value(std::move(v)) {}

    // Java-style type signature letter of the value: "V", "Z", "I", "J", "F", "D", "String", or the class name.
    std::string TypeName() const;
};

struct JavaException {
    std::string className;  // "java.lang.NoSuchMethodError"
    std::string message;    // as Throwable.toString() gives it: class name, ": ", the detail
};

// What a call gives: a value, or the exception it threw. Converting the wrong kind gives the default.
struct JavaResult {
    JavaValue value;
    std::optional<JavaException> exception;

    explicit operator bool() const { return !exception.has_value(); }
    bool Threw() const { return exception.has_value(); }
    int AsInt(int fallback = 0) const;
    int64_t AsLong(int64_t fallback = 0) const;
    bool AsBool(bool fallback = false) const;
    std::string AsString() const;
    JavaObject AsObject() const;

    static JavaResult Throw(std::string className, std::string detail);
};

// A Java class by its binary name ("android.os.Build$VERSION").
class JavaClass {
public:
    explicit JavaClass(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    JavaResult GetStatic(std::string_view field) const;
    JavaResult CallStatic(std::string_view method, std::vector<JavaValue> args = {}) const;

private:
    std::string name_;
};

class JavaBridgeBackend {
public:
    virtual ~JavaBridgeBackend() = default;
    virtual JavaResult GetStaticField(const std::string& className, std::string_view field) = 0;
    virtual JavaResult CallStatic(const std::string& className, std::string_view method,
                                  const std::vector<JavaValue>& args) = 0;
    virtual JavaResult GetField(const JavaObject& target, std::string_view field) = 0;
    virtual JavaResult CallMethod(const JavaObject& target, std::string_view method,
                                  const std::vector<JavaValue>& args) = 0;
    virtual void Release(uint64_t id) = 0;
};

class JavaBridge {
public:
    // Without a backend every call throws "java.lang.UnsupportedOperationException: no Java runtime".
    static void SetBackend(std::unique_ptr<JavaBridgeBackend> backend);
    static JavaBridgeBackend* Backend();
    static bool IsAvailable() { return Backend() != nullptr; }
};

}  // namespace engine
