#include "engine/platform/JavaBridge.h"

#include <map>

namespace engine {

namespace {
std::unique_ptr<JavaBridgeBackend>& Current() {
    static std::unique_ptr<JavaBridgeBackend> backend;
    return backend;
}

JavaResult NoRuntime() {
    return JavaResult::Throw("java.lang.UnsupportedOperationException", "no Java runtime on this platform");
}
}  // namespace

// ---- objects and values ----

struct JavaObject::Ref {
    uint64_t id = 0;
    std::string className;
    JavaBridgeBackend* owner = nullptr;
    ~Ref() {
        // A reference that outlived its backend has nothing left to release.
        if (owner && Current().get() == owner) owner->Release(id);
    }
};

JavaObject JavaObject::Make(uint64_t id, std::string className, JavaBridgeBackend* owner) {
    JavaObject object;
    auto ref = std::make_shared<Ref>();
    ref->id = id;
    ref->className = std::move(className);
    ref->owner = owner;
    object.ref_ = std::move(ref);
    return object;
}

const std::string& JavaObject::ClassName() const {
    static const std::string kNull;
    return ref_ ? ref_->className : kNull;
}

uint64_t JavaObject::Id() const { return ref_ ? ref_->id : 0; }

JavaResult JavaObject::Call(std::string_view method) const { return Call(method, {}); }

JavaResult JavaObject::Call(std::string_view method, std::vector<JavaValue> args) const {
    if (IsNull()) {
        return JavaResult::Throw("java.lang.NullPointerException",
                                 "Attempt to invoke method '" + std::string(method) + "' on a null object reference");
    }
    JavaBridgeBackend* backend = Current().get();
    if (!backend) return NoRuntime();
    if (backend != ref_->owner) return JavaResult::Throw("java.lang.IllegalStateException", "stale object reference");
    return backend->CallMethod(*this, method, args);
}

JavaResult JavaObject::Get(std::string_view field) const {
    if (IsNull()) {
        return JavaResult::Throw("java.lang.NullPointerException",
                                 "Attempt to read field '" + std::string(field) + "' on a null object reference");
    }
    JavaBridgeBackend* backend = Current().get();
    if (!backend) return NoRuntime();
    if (backend != ref_->owner) return JavaResult::Throw("java.lang.IllegalStateException", "stale object reference");
    return backend->GetField(*this, field);
}

std::string JavaValue::TypeName() const {
    struct Namer {
        std::string operator()(std::monostate) const { return "V"; }
        std::string operator()(bool) const { return "Z"; }
        std::string operator()(int) const { return "I"; }
        std::string operator()(JavaLong) const { return "J"; }
        std::string operator()(float) const { return "F"; }
        std::string operator()(double) const { return "D"; }
        std::string operator()(const std::string&) const { return "String"; }
        std::string operator()(const JavaObject& o) const { return o.IsNull() ? "null" : o.ClassName(); }
    };
    return std::visit(Namer{}, value);
}

int JavaResult::AsInt(int fallback) const {
    if (const int* v = std::get_if<int>(&value.value)) return *v;
    return fallback;
}

int64_t JavaResult::AsLong(int64_t fallback) const {
    if (const JavaLong* v = std::get_if<JavaLong>(&value.value)) return v->value;
    if (const int* v = std::get_if<int>(&value.value)) return *v;
    return fallback;
}

bool JavaResult::AsBool(bool fallback) const {
    if (const bool* v = std::get_if<bool>(&value.value)) return *v;
    return fallback;
}

std::string JavaResult::AsString() const {
    if (const std::string* v = std::get_if<std::string>(&value.value)) return *v;
    return {};
}

JavaObject JavaResult::AsObject() const {
    if (const JavaObject* v = std::get_if<JavaObject>(&value.value)) return *v;
    return {};
}

JavaResult JavaResult::Throw(std::string className, std::string detail) {
    JavaResult result;
    std::string message = detail.empty() ? className : className + ": " + detail;
    result.exception = JavaException{std::move(className), std::move(message)};
    return result;
}

JavaResult JavaClass::GetStatic(std::string_view field) const {
    JavaBridgeBackend* backend = Current().get();
    return backend ? backend->GetStaticField(name_, field) : NoRuntime();
}

JavaResult JavaClass::CallStatic(std::string_view method, std::vector<JavaValue> args) const {
    JavaBridgeBackend* backend = Current().get();
    return backend ? backend->CallStatic(name_, method, args) : NoRuntime();
}

void JavaBridge::SetBackend(std::unique_ptr<JavaBridgeBackend> backend) { Current() = std::move(backend); }
JavaBridgeBackend* JavaBridge::Backend() { return Current().get(); }
DesktopJavaBridge* JavaBridge::Desktop() { return dynamic_cast<DesktopJavaBridge*>(Current().get()); }

// ---- the desktop stand-in for an Android phone ----

namespace {

constexpr int kVibrationEffectApi = 26;
constexpr int kDefaultAmplitude = -1;

enum class Kind { Activity, Vibrator, VibrationEffect };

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

struct DesktopJavaBridge::Impl {
    std::map<uint64_t, FakeObject> objects;
    uint64_t nextId = 0;

    JavaResult New(JavaBridgeBackend* owner, FakeObject object) {
        uint64_t id = ++nextId;
        Kind kind = object.kind;
        objects.emplace(id, object);
        JavaResult result;
        result.value = JavaObject::Make(id, ClassOf(kind), owner);
        return result;
    }
    FakeObject* Find(const JavaObject& object) {
        auto it = objects.find(object.Id());
        return it == objects.end() ? nullptr : &it->second;
    }
};

DesktopJavaBridge::DesktopJavaBridge(Options options) : options_(options), impl_(std::make_unique<Impl>()) {}
DesktopJavaBridge::~DesktopJavaBridge() = default;

size_t DesktopJavaBridge::LiveObjects() const { return impl_->objects.size(); }

JavaResult DesktopJavaBridge::GetStaticField(const std::string& className, std::string_view field) {
    if (options_.failEverything) return Simulated();
    if (className == "android.os.Build$VERSION") {
        if (field == "SDK_INT") return JavaResult{options_.apiLevel, std::nullopt};
        if (field == "RELEASE") return JavaResult{std::to_string(options_.apiLevel - 20), std::nullopt};
    } else if (className == kJavaPlayerClass) {
        if (field == "currentActivity") return impl_->New(this, {Kind::Activity});
    } else if (className == "android.os.VibrationEffect") {
        if (options_.apiLevel < kVibrationEffectApi) {
            return JavaResult::Throw("java.lang.NoClassDefFoundError", "android/os/VibrationEffect");
        }
        if (field == "DEFAULT_AMPLITUDE") return JavaResult{kDefaultAmplitude, std::nullopt};
    } else {
        return JavaResult::Throw("java.lang.NoClassDefFoundError", className);
    }
    return JavaResult::Throw("java.lang.NoSuchFieldError", "no static field " + std::string(field) + " in class " +
                                                               className);
}

JavaResult DesktopJavaBridge::CallStatic(const std::string& className, std::string_view method,
                                         const std::vector<JavaValue>& args) {
    if (options_.failEverything) return Simulated();
    if (className != "android.os.VibrationEffect") {
        if (className == kJavaPlayerClass || className == "android.os.Build$VERSION") {
            return NoSuchMethod(className, method, args);
        }
        return JavaResult::Throw("java.lang.NoClassDefFoundError", className);
    }
    if (options_.apiLevel < kVibrationEffectApi) {
        return JavaResult::Throw("java.lang.NoClassDefFoundError", "android/os/VibrationEffect");
    }
    const JavaLong* ms = args.size() == 2 ? std::get_if<JavaLong>(&args[0].value) : nullptr;
    const int* amplitude = args.size() == 2 ? std::get_if<int>(&args[1].value) : nullptr;
    if (method != "createOneShot" || !ms || !amplitude) return NoSuchMethod(className, method, args);
    if (ms->value <= 0) return JavaResult::Throw("java.lang.IllegalArgumentException", "timing must be positive");
    if (*amplitude != kDefaultAmplitude && (*amplitude < 1 || *amplitude > 255)) {
        return JavaResult::Throw("java.lang.IllegalArgumentException",
                                 "amplitude must either be DEFAULT_AMPLITUDE, or between 1 and 255 inclusive");
    }
    return impl_->New(this, {Kind::VibrationEffect, ms->value, *amplitude});
}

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
        if (*name == "vibrator" && options_.hasVibrator) return impl_->New(this, {Kind::Vibrator});
        return JavaResult{JavaObject{}, std::nullopt};  // Android answers null for a service it lacks
    }
    if (self->kind == Kind::Vibrator) {
        if (method == "hasVibrator" && args.empty()) return JavaResult{true, std::nullopt};
        if (method == "vibrate" && args.size() == 1) {
            if (const JavaLong* ms = std::get_if<JavaLong>(&args[0].value)) {
                if (options_.failVibrate) return Simulated();
                vibrations_.push_back({ms->value, kDefaultAmplitude});
                return {};
            }
            const JavaObject* effectRef = std::get_if<JavaObject>(&args[0].value);
            if (effectRef && options_.apiLevel >= kVibrationEffectApi) {
                FakeObject* effect = effectRef->IsNull() ? nullptr : impl_->Find(*effectRef);
                if (!effect || effect->kind != Kind::VibrationEffect) {
                    return JavaResult::Throw("java.lang.NullPointerException", "vibration effect is null");
                }
                if (options_.failVibrate) return Simulated();
                vibrations_.push_back({effect->milliseconds, effect->amplitude});
                return {};
            }
        }
        if (method == "cancel" && args.empty()) return {};
    }
    return NoSuchMethod(target.ClassName(), method, args);
}

void DesktopJavaBridge::Release(uint64_t id) { impl_->objects.erase(id); }

}  // namespace engine
