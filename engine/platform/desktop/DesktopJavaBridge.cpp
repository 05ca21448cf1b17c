/*
 * Answers Java reflection-style calls from a small table of fake objects, so vibration code runs
 * without a Java machine. A caller typically reads the current activity, asks it for the vibrator
 * service, optionally builds an effect, then calls vibrate, which appends to the vibration list.
 * Objects travel as numeric ids that stay valid until Release drops them. Failures come back as
 * JavaResult throws carrying Java class names, not as C++ exceptions. The options are read on each
 * call, so changing them through Settings affects the next call.
 */
#include "engine/platform/desktop/DesktopJavaBridge.h"

#include <map>

namespace engine {

namespace {

// Below this level the VibrationEffect class counts as absent, and vibrate accepts only a plain
// duration.
constexpr int kVibrationEffectApi = 26;
// Doubles as the value of the DEFAULT_AMPLITUDE field and as the mark recorded for vibrate(long),
// which names no strength. It is exempt from the 1 to 255 check.
constexpr int kDefaultAmplitude = -1;

enum class Kind { Activity, Vibrator, VibrationEffect };

// The duration and amplitude matter only for a VibrationEffect; the other kinds leave them at
// their defaults.
struct FakeObject {
    Kind kind;
    int64_t milliseconds = 0;
    int amplitude = kDefaultAmplitude;
};

const char* ClassOf(Kind kind) {
    switch (kind) {
        case Kind::Activity: return "android.app.Activity";
        case Kind::Vibrator: return "android.os.SystemVibrator";
        case Kind::VibrationEffect: return "android.os.VibrationEffect$OneShot";
    }
    return "java.lang.Object";
}

// Builds the text for error messages from the argument types, not their values: two arguments give
// "name(type1,type2)", and none give "name()".
std::string Signature(std::string_view method, const std::vector<JavaValue>& args) {
    std::string text = std::string(method) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ',';
        text += args[i].TypeName();
    }
    return text + ")";
}

JavaResult NoSuchMethod(const std::string& className, std::string_view method, const std::vector<JavaValue>& args) {
    return JavaResult::Throw("java.lang.NoSuchMethodError", "no method " + Signature(method, args) + " in class " +
                                                                  className);
}

JavaResult Simulated() { return JavaResult::Throw("java.lang.RuntimeException", "simulated failure"); }

}  // namespace

// Owns every fake object that native code still refers to. Ids count up from 1 and are not reused
// after a release, so a stale id can't reach a newer object.
struct DesktopJavaBridge::Impl {
    std::map<uint64_t, FakeObject> objects;
    uint64_t nextId = 0;

    // Each call adds a separate entry, even for what would be one object in Java. Reading
    // currentActivity twice gives two ids, and both count in LiveObjects until released.
    JavaResult New(JavaBridgeBackend* owner, FakeObject object) {
        uint64_t id = ++nextId;
        Kind kind = object.kind;
        objects.emplace(id, object);
        JavaResult result;
        result.value = JavaObject::Make(id, ClassOf(kind), owner);
        return result;
    }
    // The pointer leads into a std::map, whose entries don't move on insertion, so it stays valid
    // while New adds objects. Releasing that id ends its life.
    FakeObject* Find(const JavaObject& object) {
        auto it = objects.find(object.Id());
        return it == objects.end() ? nullptr : &it->second;
    }
};

DesktopJavaBridge::DesktopJavaBridge(Options options) : options_(options), impl_(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr can only destroy Impl where its full definition is known.
DesktopJavaBridge::~DesktopJavaBridge() = default;

size_t DesktopJavaBridge::LiveObjects() const { return impl_->objects.size(); }

JavaResult DesktopJavaBridge::GetStaticField(const std::string& className, std::string_view field) {
    if (options_.failEverything) return Simulated();
    if (className == "android.os.Build$VERSION") {
        if (field == "SDK_INT") return JavaResult{options_.apiLevel, std::nullopt};
        // At the default API level 33 this gives the text "13".
        if (field == "RELEASE") return JavaResult{std::to_string(options_.apiLevel - 20), std::nullopt};
    } else if (className == kJavaPlayerClass) {
        if (field == "currentActivity") return impl_->New(this, {Kind::Activity});
    } else if (className == "android.os.VibrationEffect") {
        // Checked before the field name, so on an old level even an unknown field reports the
        // missing class, as a failed class load would.
        if (options_.apiLevel < kVibrationEffectApi) {
            return JavaResult::Throw("java.lang.NoClassDefFoundError", "android/os/VibrationEffect");
        }
        if (field == "DEFAULT_AMPLITUDE") return JavaResult{kDefaultAmplitude, std::nullopt};
    } else {
        return JavaResult::Throw("java.lang.NoClassDefFoundError", className);
    }
    // Reached when the class is known but the field isn't; an unknown class has already returned
    // above.
    return JavaResult::Throw("java.lang.NoSuchFieldError", "no static field " + std::string(field) + " in class " +
                                                               className);
}

JavaResult DesktopJavaBridge::CallStatic(const std::string& className, std::string_view method,
                                         const std::vector<JavaValue>& args) {
    if (options_.failEverything) return Simulated();
    if (className != "android.os.VibrationEffect") {
        // These classes exist but offer no static methods here, so the error names the method. For
        // any other class the error is about the class itself.
        if (className == kJavaPlayerClass || className == "android.os.Build$VERSION") {
            return NoSuchMethod(className, method, args);
        }
        return JavaResult::Throw("java.lang.NoClassDefFoundError", className);
    }
    if (options_.apiLevel < kVibrationEffectApi) {
        return JavaResult::Throw("java.lang.NoClassDefFoundError", "android/os/VibrationEffect");
    }
    // The types must match exactly, as in a Java signature lookup. A duration passed as a plain
    // int instead of JavaLong leaves ms null and ends in NoSuchMethodError.
    const JavaLong* ms = args.size() == 2 ? std::get_if<JavaLong>(&args[0].value) : nullptr;
    const int* amplitude = args.size() == 2 ? std::get_if<int>(&args[1].value) : nullptr;
    if (method != "createOneShot" || !ms || !amplitude) return NoSuchMethod(className, method, args);
    if (ms->value <= 0) return JavaResult::Throw("java.lang.IllegalArgumentException", "timing must be positive");
    // The default -1 passes, as do 1 and 255, while 0 and 256 throw.
    if (*amplitude != kDefaultAmplitude && (*amplitude < 1 || *amplitude > 255)) {
        return JavaResult::Throw("java.lang.IllegalArgumentException",
                                 "amplitude must either be DEFAULT_AMPLITUDE, or between 1 and 255 inclusive");
    }
    // The effect only stores its numbers; nothing is recorded until it is handed to vibrate.
    return impl_->New(this, {Kind::VibrationEffect, ms->value, *amplitude});
}

// No fake object has instance fields, so the result is always a throw. The lookup only decides
// whether it blames a released reference or the field.
JavaResult DesktopJavaBridge::GetField(const JavaObject& target, std::string_view field) {
    if (options_.failEverything) return Simulated();
    if (!impl_->Find(target)) return JavaResult::Throw("java.lang.IllegalStateException", "released reference");
    return JavaResult::Throw("java.lang.NoSuchFieldError", "no field " + std::string(field) + " in class " +
                                                               target.ClassName());
}

JavaResult DesktopJavaBridge::CallMethod(const JavaObject& target, std::string_view method,
                                         const std::vector<JavaValue>& args) {
    if (options_.failEverything) return Simulated();
    FakeObject* self = impl_->Find(target);
    if (!self) return JavaResult::Throw("java.lang.IllegalStateException", "released reference");

    if (self->kind == Kind::Activity && method == "getSystemService" && args.size() == 1) {
        const std::string* name = std::get_if<std::string>(&args[0].value);
        if (!name) return NoSuchMethod(target.ClassName(), method, args);
        // The option matters only at this moment. A vibrator obtained earlier keeps working if
        // hasVibrator is later set to false.
        if (*name == "vibrator" && options_.hasVibrator) return impl_->New(this, {Kind::Vibrator});
        return JavaResult{JavaObject{}, std::nullopt};  // Android answers null for a service it lacks
    }
    if (self->kind == Kind::Vibrator) {
        if (method == "hasVibrator" && args.empty()) return JavaResult{true, std::nullopt};
        if (method == "vibrate" && args.size() == 1) {
            if (const JavaLong* ms = std::get_if<JavaLong>(&args[0].value)) {
                // Tested before recording, so a simulated failure leaves the vibration list
                // unchanged.
                if (options_.failVibrate) return Simulated();
                vibrations_.push_back({ms->value, kDefaultAmplitude});
                return {};
            }
            const JavaObject* effectRef = std::get_if<JavaObject>(&args[0].value);
            // Below API 26 an object argument skips this block and reaches NoSuchMethodError at
            // the end, since that overload isn't there yet.
            if (effectRef && options_.apiLevel >= kVibrationEffectApi) {
                FakeObject* effect = effectRef->IsNull() ? nullptr : impl_->Find(*effectRef);
                // A null reference, a released effect and an object of another kind all get the
                // same exception.
                if (!effect || effect->kind != Kind::VibrationEffect) {
                    return JavaResult::Throw("java.lang.NullPointerException", "vibration effect is null");
                }
                if (options_.failVibrate) return Simulated();
                // The numbers are copied, so the record outlives the effect object.
                vibrations_.push_back({effect->milliseconds, effect->amplitude});
                return {};
            }
        }
        if (method == "cancel" && args.empty()) return {};
    }
    return NoSuchMethod(target.ClassName(), method, args);
}

// Erasing an id that is already gone does nothing.
void DesktopJavaBridge::Release(uint64_t id) { impl_->objects.erase(id); }

}  // namespace engine
